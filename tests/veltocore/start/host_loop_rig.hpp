// A host loop on real channels with scripted engines and terminal: a "program" runs on the
// interpreter thread and talks to the loop through the interpreter ends, as an interpreter does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "veltocore/start/game_start.hpp"
#include "veltocore/start/host_loop.hpp"

namespace velto::core::testing {

namespace ev = gfxproto::event;

class FakeConsole final : public Console {
  public:
    void write(std::string_view text, bool flush) override {
        out.append(text);
        if (flush) flushed_at.push_back(out.size());
    }
    Result<std::optional<std::string>> read_line() override {
        if (read_error) return make_error(*read_error);
        if (lines.empty()) return std::optional<std::string>{};
        std::string line = lines.front();
        lines.pop_front();
        return std::optional<std::string>(std::move(line));
    }

    std::string out;
    std::vector<std::size_t> flushed_at;  // output length at each flush
    std::deque<std::string> lines;        // what standard input holds, line breaks included
    std::optional<std::string> read_error;
};

// Records what the loop asks of the engine; replies and window events are scripted.
class FakeGraphicsEngine final : public GraphicsEngine {
  public:
    std::vector<GfxEvent> poll_events() override {
        std::lock_guard lock(mutex);
        if (batches.empty()) return {};
        std::vector<GfxEvent> batch = std::move(batches.front());
        batches.pop_front();
        return batch;
    }
    Outcome handle_command(GfxCommand command) override {
        std::lock_guard lock(mutex);
        Outcome outcome;
        if (reply_for) outcome = reply_for(command);
        executed.push_back(std::move(command));
        return outcome;
    }
    void render_frame() override { ++rendered; }
    std::uint32_t frame_depth() const override { return depth; }
    void present() override { ++presented; }
    void collect_pixel_reads() override {}
    std::vector<GfxEvent> take_pending_events() override { return {}; }
    bool confirm_exit_dialog() override {
        ++exit_questions;
        return confirm_exit;
    }
    std::optional<LoginCredentials> show_login_dialog() override { return login; }
    void profiler_begin_frame() override {}
    void profiler_end_frame() override {}
    std::string take_profile_report() override { return {}; }

    // Commands of one kind that the engine executed, in order.
    template <typename T>
    std::vector<T> executed_of() {
        std::lock_guard lock(mutex);
        std::vector<T> out;
        for (const GfxCommand& command : executed)
            if (const auto* c = std::get_if<T>(&command)) out.push_back(*c);
        return out;
    }

    std::mutex mutex;
    std::deque<std::vector<GfxEvent>> batches;
    std::function<Outcome(const GfxCommand&)> reply_for;
    std::vector<GfxCommand> executed;
    std::uint32_t depth = 0;
    int rendered = 0;
    int presented = 0;
    int exit_questions = 0;
    bool confirm_exit = false;
    std::optional<LoginCredentials> login;
};

class FakeAudioEngine final : public AudioEngine {
  public:
    Outcome handle_command(AudioCommand command) override {
        std::lock_guard lock(mutex);
        Outcome outcome;
        if (reply_for) outcome = reply_for(command);
        executed.push_back(std::move(command));
        return outcome;
    }
    std::vector<AudioEvent> update() override { return {}; }
    std::optional<AudioEvent> take_following_reply() override {
        std::lock_guard lock(mutex);
        std::optional<AudioEvent> reply = std::move(following);
        following.reset();
        return reply;
    }

    std::mutex mutex;
    std::function<Outcome(const AudioCommand&)> reply_for;
    std::vector<AudioCommand> executed;
    std::optional<AudioEvent> following;  // what take_following_reply hands out next
};

class FakePurchaseSender final : public PurchaseSender {
  public:
    bool send(IapCommand command) override {
        std::lock_guard lock(mutex);
        sent.push_back(std::move(command));
        return true;
    }
    std::mutex mutex;
    std::vector<IapCommand> sent;
};

// The answer of a blocking request that the test expects to be answered.
template <typename Event>
Event answered(Result<Event> reply) {
    EXPECT_TRUE(reply.ok()) << reply.error();
    return reply.ok() ? std::move(reply).value() : Event{};
}

// The interpreter ends as a program sees them.
struct ProgramEnds {
    std::shared_ptr<gfxproto::GfxChannel> graphics;
    std::shared_ptr<audioproto::AudioChannel> audio;
    std::shared_ptr<system::SystemChannel> system;
    std::shared_ptr<std::atomic<bool>> stop;

    // Waits until the host sets the stop flag (at most a few seconds).
    bool wait_for_stop() const {
        for (int i = 0; i < 5000 && !stop->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return stop->load();
    }
};

class LoopRig {
  public:
    LoopRig() : channels_(RunChannels::create()) {}

    // Runs the host loop until the program (on the interpreter thread) has ended and the loop
    // has finished it.
    HostLoopEnd run(std::function<void(ProgramEnds&)> program) {
        ProgramEnds ends{channels_.graphics.interpreter, channels_.audio.interpreter,
                         channels_.system.interpreter, stop};
        Result<PlayerThread> thread = PlayerThread::start(
            "test program", [ends, program = std::move(program)]() mutable { program(ends); });
        EXPECT_TRUE(thread.ok());
        return host_loop(HostLoopParts{.graphics = channels_.graphics.host,
                                       .audio = channels_.audio.host,
                                       .system = channels_.system.host,
                                       .engine_slot = engine_slot,
                                       .audio_engine = audio_engine,
                                       .interpreter_thread = std::move(thread).value(),
                                       .stop = stop,
                                       .window_size = window_size,
                                       .fullscreen = fullscreen,
                                       .escape_exit = escape_exit,
                                       .purchases = purchases,
                                       .remote = remote,
                                       .create_graphics_engine = create_graphics_engine,
                                       .console = &console});
    }

    // Puts a fake engine in the slot, as if the first window existed already.
    FakeGraphicsEngine& with_engine() {
        auto engine = std::make_unique<FakeGraphicsEngine>();
        FakeGraphicsEngine& ref = *engine;
        engine_slot = std::move(engine);
        return ref;
    }

    // Events that reached the interpreter side of the graphics channel.
    std::vector<GfxEvent> queued_events() {
        std::vector<GfxEvent> out;
        while (true) {
            Result<std::optional<GfxEvent>> event =
                channels_.graphics.interpreter->try_recv_event();
            if (!event || !event.value()) return out;
            out.push_back(std::move(*event.value()));
        }
    }

    std::unique_ptr<GraphicsEngine> engine_slot;
    AudioEngine* audio_engine = nullptr;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    WindowSize window_size;
    bool fullscreen = false;
    bool escape_exit = true;
    std::shared_ptr<PurchaseSender> purchases;
    RemoteForward remote;
    std::function<Result<std::unique_ptr<GraphicsEngine>>()> create_graphics_engine;
    FakeConsole console;

  private:
    RunChannels channels_;
};

}  // namespace velto::core::testing
