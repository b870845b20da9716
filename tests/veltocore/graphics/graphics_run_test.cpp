// Whole runs through the game start with a scripted graphics engine behind the host loop: what
// the program reads of screen sizes and input, and a long drawing loop in frames.
#include <gtest/gtest.h>

#include "../files/temp_folder.hpp"
#include "../start/host_loop_rig.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core::testing {
namespace {

namespace fs = std::filesystem;

// A game folder of its own; the current directory (which the run changes) comes back after.
class GameFolder {
  public:
    GameFolder() : previous_(fs::current_path()) {}
    ~GameFolder() {
        std::error_code ec;
        fs::current_path(previous_, ec);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    void write(const std::string& name, const std::string& text) {
        write_file(folder_ / name, text);
    }
    std::string read(const std::string& name) const { return read_file(folder_ / name); }

    // Runs the game; gives what it wrote on standard error.
    std::string run(const PlayerServices& services) {
        GameRunOptions options;
        options.console = &console;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run_game(folder_.path().string(), options, services), 0);
        return ::testing::internal::GetCapturedStderr();
    }

    FakeConsole console;

  private:
    fs::path previous_;  // restored before the folder goes
    TempFolder folder_;
};

// What every run with an engine logs: the engine is made for the default screen.
constexpr std::string_view kEngineMade = "[native] Creating GpuRenderer...\n";

// What the scripted engine was asked, kept beyond the run (the engine itself goes with it).
struct EngineLog {
    std::mutex mutex;
    std::vector<GfxCommand> executed;
    template <typename T>
    std::vector<T> of() {
        std::lock_guard lock(mutex);
        std::vector<T> out;
        for (const GfxCommand& command : executed)
            if (const auto* c = std::get_if<T>(&command)) out.push_back(*c);
        return out;
    }
};

// An engine answering windows with `ready`, loads with ResourceLoaded and the rest with Ack;
// its first poll gives `events`.
PlayerServices scripted_engine(std::shared_ptr<EngineLog> log, ev::Ready ready,
                               std::vector<GfxEvent> events = {}) {
    PlayerServices services;
    services.create_graphics_engine = [log, ready,
                                       events]() -> Result<std::unique_ptr<GraphicsEngine>> {
        auto engine = std::make_unique<FakeGraphicsEngine>();
        if (!events.empty()) engine->batches.push_back(events);
        engine->reply_for = [log, ready](const GfxCommand& command) {
            {
                std::lock_guard lock(log->mutex);
                log->executed.push_back(command);
            }
            GraphicsEngine::Outcome outcome;
            if (std::holds_alternative<gfxproto::CreateWindow>(command) ||
                std::holds_alternative<gfxproto::CreateTextWindow>(command))
                outcome.reply = ready;
            else if (const auto* font = std::get_if<gfxproto::LoadFont>(&command))
                outcome.reply = ev::ResourceLoaded{font->name};
            else
                outcome.reply = ev::Ack{};
            return outcome;
        };
        return std::unique_ptr<GraphicsEngine>(std::move(engine));
    };
    services.create_audio_engine = []() -> Result<std::unique_ptr<AudioEngine>> {
        return std::unique_ptr<AudioEngine>(std::make_unique<FakeAudioEngine>());
    };
    return services;
}

class GraphicsRun : public ::testing::Test {
  protected:
    GraphicsRun() { clear(); }
    ~GraphicsRun() override { clear(); }
    static void clear() {
        reset_input_state();
        input_state().set_screen_size(0, 0);
    }
};

TEST_F(GraphicsRun, ScreenSizesReachTheProgramsBuiltins) {
    struct Case {
        const char* label;
        const char* source;
        ev::Ready ready;
        std::string saved;
    };
    const char* kSave = "SAVETEXT \"out.txt\", STR$(SCREENWIDTH) + \"x\" + STR$(SCREENHEIGHT)\n";
    const std::vector<Case> cases{
        {"default screen", "", ev::Ready{}, "640x480"},
        {"default screen sized by the engine", "", ev::Ready{1024, 768}, "1024x768"},
        {"SCREEN mode", "SCREEN 13\n", ev::Ready{}, "320x200"},
        {"SCREEN at the engine's size", "SCREEN 13\n", ev::Ready{800, 600}, "800x600"},
        {"SCREEN TEXT keeps the size", "SCREEN TEXT 80, 25\n", ev::Ready{1, 1}, "1x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        clear();
        GameFolder game;
        game.write("main.bas", std::string(c.source) + kSave);
        auto log = std::make_shared<EngineLog>();
        EXPECT_EQ(game.run(scripted_engine(log, c.ready)), kEngineMade);
        EXPECT_EQ(game.read("out.txt"), c.saved);
    }
}

TEST_F(GraphicsRun, InputBuiltinsReadWhatTheEngineReported) {
    GameFolder game;
    game.write("main.bas",
               "DO WHILE MOUSEX <> 12\n  YIELD\nLOOP\n"
               "SAVETEXT \"out.txt\", STR$(MOUSEX) + \",\" + STR$(MOUSEY) + \",\" + "
               "STR$(ISMOBILE())\n");
    auto log = std::make_shared<EngineLog>();
    const std::string err = game.run(
        scripted_engine(log, ev::Ready{std::nullopt, std::nullopt, true}, {ev::MouseMove{12, 34}}));
    EXPECT_EQ(err, kEngineMade);
    // The default screen does not read the mobile flag; only a window request does.
    EXPECT_EQ(game.read("out.txt"), "12,34,0");
}

TEST_F(GraphicsRun, AScreenTellsTheProgramTheDeviceIsMobile) {
    GameFolder game;
    game.write("main.bas", "SCREEN 13\nSAVETEXT \"out.txt\", STR$(ISMOBILE())\n");
    auto log = std::make_shared<EngineLog>();
    EXPECT_EQ(game.run(scripted_engine(log, ev::Ready{std::nullopt, std::nullopt, true})),
              kEngineMade);
    EXPECT_EQ(game.read("out.txt"), "1");
}

// 150,000 turns of four statements each, far beyond the budget of statements without a yield.
TEST_F(GraphicsRun, ALongLoopDrawingInFramesNeverMeetsTheStatementBudget) {
    GameFolder game;
    game.write("main.bas",
               "FOR i = 1 TO 150000\n  BEGIN FRAME\n  PSET (i MOD 640, 1), 4\n  END FRAME\n"
               "NEXT i\nSAVETEXT \"out.txt\", \"done\"\n");
    auto log = std::make_shared<EngineLog>();
    EXPECT_EQ(game.run(scripted_engine(log, ev::Ready{})), kEngineMade);
    EXPECT_EQ(game.read("out.txt"), "done");
    EXPECT_EQ(log->of<gfxproto::Pset>().size(), 150000u);
    EXPECT_EQ(log->of<gfxproto::BeginFrame>().size(), 150000u);
}

TEST_F(GraphicsRun, TheEngineGetsTheWindowThePaletteFileAndTheDrawing) {
    GameFolder game;
    game.write("default.vbp", R"j({"colors": ["#FFFFFF"]})j");
    game.write("main.bas", "PSET (1, 2), 3\nGPRINT \"hi\"\n");
    auto log = std::make_shared<EngineLog>();
    EXPECT_EQ(game.run(scripted_engine(log, ev::Ready{})), kEngineMade);
    const auto windows = log->of<gfxproto::CreateWindow>();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "VeltoBASIC");
    EXPECT_EQ(log->of<gfxproto::SetPalette>(),
              (std::vector<gfxproto::SetPalette>{{0, 255, 255, 255, 255}}));
    EXPECT_EQ(log->of<gfxproto::Pset>(), (std::vector<gfxproto::Pset>{{1, 2, 3, 0}}));
    ASSERT_EQ(log->of<gfxproto::Print>().size(), 1u);
    EXPECT_EQ(game.console.out, "");  // with an engine, text goes to the window
}

}  // namespace
}  // namespace velto::core::testing
