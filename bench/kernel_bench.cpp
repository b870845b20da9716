// Runs a Velto BASIC game folder inside this process: preprocess, parse and build its entry
// file, run it on a fresh interpreter to its end, and write what its PRINT statements printed
// to standard output. A stand-in host answers the graphics requests, so no window is needed.
//
//   kernel_bench [--tree-walker | --no-frame-code] <game folder>
//
// --tree-walker runs every loop body on the tree walker, without its register code, for
// comparing the two; --no-frame-code leaves only routines of IF and RETURN statements to it.
//
// bench/compare.sh times it like the other runtimes, and uses the player itself instead when
// the player runs a game headless with PRINT on standard output.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/start/game_source.hpp"
#include "veltogfx_protocol/gfx_channel.hpp"

namespace {

using namespace velto;

// Prints the texts of PRINT commands and acknowledges every blocking request until stopped.
class StandInHost {
  public:
    explicit StandInHost(gfxproto::GfxHost host) : host_(std::move(host)) {
        thread_ = std::thread([this] {
            while (!done_.load()) {
                if (!drain()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            (void)drain();
        });
    }
    ~StandInHost() {
        done_.store(true);
        thread_.join();
        std::fflush(stdout);
    }
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

  private:
    bool drain() {
        bool any = false;
        for (gfxproto::GfxCommand& command : host_.drain_commands()) {
            any = true;
            if (const auto* print = std::get_if<gfxproto::Print>(&command)) {
                std::fwrite(print->text.data(), 1, print->text.size(), stdout);
                if (!print->no_newline) std::fputc('\n', stdout);
            }
        }
        for (auto& request : host_.drain_requests()) {
            any = true;
            auto [command, respond] = gfxproto::split_gfx_request(std::move(request));
            (void)respond(gfxproto::GfxEvent(gfxproto::event::Ack{}));
        }
        return any;
    }

    gfxproto::GfxHost host_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace velto::core;
    const bool tree_walker = argc == 3 && std::string_view(argv[1]) == "--tree-walker";
    const bool no_frame_code = argc == 3 && std::string_view(argv[1]) == "--no-frame-code";
    if (argc != 2 && !tree_walker && !no_frame_code) {
        std::cerr << "usage: kernel_bench [--tree-walker | --no-frame-code] <game folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[argc - 1];
    Result<std::filesystem::path> entered = enter_game_folder(folder);
    if (!entered) {
        std::cerr << entered.error() << "\n";
        return 1;
    }
    Result<std::string> entry = find_entry_file(*entered);
    if (!entry) {
        std::cerr << entry.error() << "\n";
        return 1;
    }
    auto mark = std::chrono::steady_clock::now();
    Result<ast::Program> program = load_program(*entry, mark);
    if (!program) {
        std::cerr << program.error() << "\n";
        return 1;
    }
    auto ends = gfxproto::GfxChannel::create();
    auto sink = std::make_shared<RecordingSystemSink>();
    InterpreterOptions options;
    options.system = sink;
    options.game_directory = entered->string();
    options.graphics_channel = ends.interpreter;
    options.code_paths.body_code = !tree_walker;
    options.code_paths.frame_code = !no_frame_code;
    std::shared_ptr<Interpreter> interpreter = Interpreter::create(std::move(options));
    {
        StandInHost host(std::move(ends.host));
        run_program(*program, *interpreter);
    }
    for (const ErrorReport& report : sink->reports())
        std::cerr << "runtime error at line " << report.line << ": " << report.message << "\n";
    return sink->reports().empty() ? 0 : 1;
}
