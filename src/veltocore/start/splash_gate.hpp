// The gate between the splash interpreter and the run's channels. The splash runs on the same
// channels as the game after it, and threads of the splash (its runtime tick, timers, BASIC
// threads, or a splash thread that did not end in time) may still send after the splash has
// ended. Each of the splash's interpreter ends passes through one gate: while it is open a call
// goes on to the real end; once the hand-over has closed it, every call fails at once and
// nothing more reaches the channels, so what the hand-over drains is all the splash ever left.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "veltobase/message_channel.hpp"
#include "veltocore/start/game_interpreter.hpp"

namespace velto::core {

class SplashGate {
  public:
    // Counts one call that passes the gate; false once the gate is closed.
    bool enter();
    void leave();

    // Refuses every later call. Calls already past the gate may be waiting on the channels (a
    // full graphics queue, a reply); `drain` releases them by dropping what the channels hold.
    // It runs every `step` until no call is left inside, for at most `limit`. True when none
    // is left.
    bool close(const std::function<void()>& drain, std::chrono::milliseconds limit,
               std::chrono::milliseconds step);

    [[nodiscard]] bool open() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool open_ = true;
    std::size_t inside_ = 0;
};

inline constexpr std::string_view kSplashGateClosed = "the splash has ended";

// One interpreter end behind the gate.
template <typename Command, typename Event>
class GatedChannel final : public MessageChannel<Command, Event> {
  public:
    GatedChannel(std::shared_ptr<SplashGate> gate,
                 std::shared_ptr<MessageChannel<Command, Event>> inner)
        : gate_(std::move(gate)), inner_(std::move(inner)) {}

    Status send(Command command) override {
        return through([&] { return inner_->send(std::move(command)); });
    }
    Result<Event> send_blocking(Command command) override {
        return through([&] { return inner_->send_blocking(std::move(command)); });
    }
    Result<std::optional<Event>> try_recv_event() override {
        return through([&] { return inner_->try_recv_event(); });
    }
    Result<Event> recv_event() override {
        return through([&] { return inner_->recv_event(); });
    }

  private:
    template <typename Call>
    auto through(Call call) -> decltype(call()) {
        if (!gate_->enter()) return make_error(std::string(kSplashGateClosed));
        struct Leave {
            SplashGate& gate;
            ~Leave() { gate.leave(); }
        } leave{*gate_};
        return call();
    }

    std::shared_ptr<SplashGate> gate_;
    std::shared_ptr<MessageChannel<Command, Event>> inner_;
};

// The interpreter ends of the splash: the run's ends, each behind the same gate.
[[nodiscard]] InterpreterEnds gated_ends(const std::shared_ptr<SplashGate>& gate,
                                         const InterpreterEnds& ends);

}  // namespace velto::core
