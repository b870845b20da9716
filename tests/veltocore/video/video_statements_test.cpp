/*
 * Exercises the BASIC video statements from source text down to the commands that reach a video
 * channel, with a recording fake in place of a real engine. Tests run a program through the
 * interpreter or call a VideoBus directly, then check the recorded commands, the pending events or
 * the reported errors. Replies and events are scripted by filling the fake's queues before the
 * call that consumes them, so the order of the pushes is part of the scenario.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "../eval/source_fixture.hpp"
#include "veltocore/files/sandbox_file_access.hpp"
#include "veltocore/video/video_bus.hpp"

namespace velto::core::test {
namespace {

// Records every command; answers a load with VideoLoaded, or with a scripted reply; hands out
// the events the test queues.
class RecordingVideoChannel final : public VideoMessageChannel {
  public:
    Status send(VideoCommand command) override {
        std::lock_guard lock(mutex_);
        commands.push_back(std::move(command));
        return ok_status();
    }
    Result<VideoEvent> send_blocking(VideoCommand command) override {
        std::lock_guard lock(mutex_);
        requests.push_back(command);
        if (!replies.empty()) {
            VideoEvent reply = std::move(replies.front());
            replies.pop_front();
            return reply;
        }
        // Reached only when no reply is scripted. std::get throws std::bad_variant_access for a
        // command other than LoadVideo, so another kind of blocking request needs a reply queued
        // first.
        const auto& load = std::get<video::LoadVideo>(command.as_variant());
        return VideoEvent(video::VideoLoaded{load.name, 4, 4, 1.0, 10.0, false});
    }
    Result<std::optional<VideoEvent>> try_recv_event() override {
        std::lock_guard lock(mutex_);
        // An empty queue is a successful result holding no event, distinct from an error.
        if (events.empty()) return std::optional<VideoEvent>{};
        VideoEvent event = std::move(events.front());
        events.pop_front();
        return std::optional<VideoEvent>(std::move(event));
    }
    // Fails at once instead of blocking, so code that turned to the blocking receive would show up
    // as an error, not as a hung test.
    Result<VideoEvent> recv_event() override { return make_error("not used"); }

    std::mutex mutex_;
    std::vector<VideoCommand> commands;
    std::vector<VideoCommand> requests;
    std::deque<VideoEvent> replies;
    std::deque<VideoEvent> events;
};

class VideoStatements : public SourceTest {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("velto-video-st-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // intro.mp4 and copy.webm hold the same bytes under different names, which the
        // once-per-content test depends on; noext has no extension to derive a type from.
        for (const auto& [name, text] : {std::pair{"intro.mp4", "first"},
                                         {"copy.webm", "first"},
                                         {"other.mkv", "second"},
                                         {"noext", "third"}})
            std::ofstream(folder / name) << text;
        game_directory = folder.string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Must come before run() in a test that needs video. It replaces any earlier interpreter but
    // hands over the same channel, so recordings accumulate.
    Interpreter& with_video() {
        InterpreterOptions options;
        options.system = sink;
        options.game_directory = game_directory;
        options.video_channel = videos;
        interpreter = Interpreter::create(std::move(options));
        return *interpreter;
    }

    std::vector<std::string> loads() {
        std::vector<std::string> out;
        for (const auto& request : videos->requests) {
            const auto& load = std::get<video::LoadVideo>(request.as_variant());
            std::string data = "none";
            // Cuts the data URL before its first comma, dropping the payload and leaving for
            // example data:video/mp4;base64. Without a comma, find gives npos and the whole string
            // stays.
            if (load.data) data = load.data->substr(0, load.data->find(','));
            out.push_back(load.name + " " + load.path.value_or("") + " " + data);
        }
        return out;
    }

    std::filesystem::path folder;
    std::shared_ptr<RecordingVideoChannel> videos = std::make_shared<RecordingVideoChannel>();
};

TEST_F(VideoStatements, LoadSendsTheDataOncePerContentWithTheExtensionsMimeType) {
    with_video();
    // The second load repeats the bytes of the first, so it goes out with its path alone although
    // name and extension differ. Its numeric name arrives as the text "3". The file without an
    // extension has new content and is sent as video/mp4.
    run(R"(LOADVIDEO "intro.mp4", "intro"
LOADVIDEO "copy.webm", 3
LOADVIDEO "other.mkv", "o"
LOADVIDEO "noext", "n")");
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(loads(),
              (std::vector<std::string>{"intro intro.mp4 data:video/mp4;base64", "3 copy.webm none",
                                        "o other.mkv data:video/x-matroska;base64",
                                        "n noext data:video/mp4;base64"}));
}

TEST_F(VideoStatements, AFailedLoadSendsTheDataAgainAndReportsWithItsHint) {
    videos->replies.push_back(video::VideoLoadError{"a", "Video file too small"});
    videos->replies.push_back(video::Ready{});
    VideoBus bus(videos, std::make_shared<SandboxFileAccess>(folder));
    EXPECT_EQ(bus.load_video("a", "intro.mp4").error(), "Video file too small");
    EXPECT_EQ(bus.load_video("a", "intro.mp4").error(), "Unexpected response to LoadVideo: Ready");
    EXPECT_TRUE(bus.load_video("a", "missing.mp4")
                    .error()
                    .starts_with("Failed to read video file 'missing.mp4': "));
    // Two requests for three loads: the missing file fails before anything is sent. Both requests
    // carry the data, because a load that failed must not count its content as delivered.
    EXPECT_EQ(loads(), (std::vector<std::string>{"a intro.mp4 data:video/mp4;base64",
                                                 "a intro.mp4 data:video/mp4;base64"}));

    videos->replies.push_back(video::VideoLoadError{"a", "Video file too small"});
    with_video();
    run(R"(LOADVIDEO "intro.mp4", "a")");
    ASSERT_EQ(sink->reports().size(), 1u);
    EXPECT_EQ(messages()[0], "Failed to load video 'intro.mp4': Video file too small");
    EXPECT_EQ(sink->reports()[0].hint,
              "Check that the video file exists and is in a supported format (MP4, WebM)");
}

TEST_F(VideoStatements, OperandsAreEvaluatedInOrderAndSentAsCommands) {
    with_video();
    // T appends its letter to ORDER$ and returns 2, so the string "nlab" shows that the name is
    // evaluated before the layer or the time. The same 2 becomes the layer, and 2 + 0.5 the seek
    // position 2.5.
    run(R"(FUNCTION T(S$)
  ORDER$ = ORDER$ + S$
  T = 2
END FUNCTION
ORDER$ = ""
PLAYVIDEO "v" + STR$(T("n")), T("l") LOOP MUTE
PLAYVIDEO 7
SEEKVIDEO "s" + STR$(T("a")), T("b") + 0.5
PAUSEVIDEO "p"
RESUMEVIDEO "r"
STOPVIDEO "x")");
    EXPECT_EQ(global("ORDER$"), "nlab");
    ASSERT_EQ(videos->commands.size(), 6u);
    const auto& play = std::get<video::Play>(videos->commands[0].as_variant());
    EXPECT_EQ(play.layer, 2);
    EXPECT_TRUE(play.loop && play.mute);
    const auto& plain = std::get<video::Play>(videos->commands[1].as_variant());
    EXPECT_EQ(plain.name, "7");
    EXPECT_EQ(plain.layer, 0);
    EXPECT_FALSE(plain.loop || plain.mute);
    EXPECT_EQ(std::get<video::Seek>(videos->commands[2].as_variant()).seconds, 2.5);
    EXPECT_EQ(videos->commands[3], VideoCommand(video::Pause{"p"}));
    EXPECT_EQ(videos->commands[4], VideoCommand(video::Resume{"r"}));
    EXPECT_EQ(videos->commands[5], VideoCommand(video::Stop{"x"}));
}

TEST_F(VideoStatements, WaitTakesItsOwnEventAndKeepsTheOthersInOrder) {
    videos->events.push_back(video::VideoFinished{"b"});
    videos->events.push_back(video::VideoError{"c", "broken"});
    videos->events.push_back(video::VideoFinished{"a"});
    videos->events.push_back(video::VideoFinished{"b"});
    VideoBus bus(videos, std::make_shared<SandboxFileAccess>(folder));
    const auto no_pause = [] { return true; };
    // Waiting for "a" takes three events from the channel and sets aside the finish of "b" and the
    // error of "c", hence 2 pending. The first wait for "b" uses the stored finish, the second
    // reads the last one from the channel, and only the error of "c" remains.
    EXPECT_TRUE(bus.wait("a", no_pause).ok());
    EXPECT_EQ(bus.pending_count(), 2u);
    EXPECT_TRUE(bus.wait("b", no_pause).ok());
    EXPECT_TRUE(bus.wait("b", no_pause).ok());
    EXPECT_EQ(bus.pending_count(), 1u);

    // The finishes arrive in the opposite order to the statements: the first wait has to keep "b"
    // for the second, or WAITVIDEO "b" would find no event left.
    videos->events.push_back(video::VideoFinished{"b"});
    videos->events.push_back(video::VideoFinished{"a"});
    with_video();
    run(R"(WAITVIDEO "a"
WAITVIDEO "b")");
    EXPECT_TRUE(sink->reports().empty());
    EXPECT_EQ(interpreter->video_bus()->pending_count(), 0u);
}

TEST_F(VideoStatements, WaitReportsItsVideosError) {
    videos->events.push_back(video::VideoError{"c", "broken"});
    with_video();
    run(R"(WAITVIDEO "c")");
    ASSERT_EQ(messages(), (std::vector<std::string>{"Error waiting for video 'c': broken"}));
}

TEST_F(VideoStatements, WaitEndsWhenTheProgramStops) {
    with_video();
    // No event is queued, so only the stop request can end the wait. The delay gives the statement
    // time to start waiting, and the join keeps the thread from outliving the objects it captured
    // by reference.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        interpreter->request_stop();
    });
    run(R"(WAITVIDEO "never")");
    stopper.join();
    EXPECT_TRUE(sink->reports().empty());
}

TEST_F(VideoStatements, WithoutABusEveryStatementIsNotAvailable) {
    // std::nullopt means that the report must carry no hint at all. The message is the same for
    // each row; the hint differs by statement.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {R"(LOADVIDEO "a.mp4", "a")",
         "No VeltoVideo engine is connected. Video requires a video service to be configured."},
        {R"(PLAYVIDEO "a", 1)", "No VeltoVideo engine is connected."},
        {R"(WAITVIDEO "a")", std::nullopt},
        {R"(SEEKVIDEO "a", 1)", std::nullopt},
    };
    for (const auto& [source, hint] : cases) {
        // A fresh sink for each row keeps the count at one report, and dropping the interpreter
        // keeps the previous row's instance from being used again.
        sink = std::make_shared<RecordingSystemSink>();
        interpreter.reset();
        run(source);
        ASSERT_EQ(sink->reports().size(), 1u) << source;
        EXPECT_EQ(sink->reports()[0].message, "Video playback is not available");
        EXPECT_EQ(sink->reports()[0].hint, hint) << source;
    }
}

}  // namespace
}  // namespace velto::core::test
