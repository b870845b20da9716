// The video statements: LOADVIDEO, PLAYVIDEO, PAUSEVIDEO, RESUMEVIDEO, STOPVIDEO, SEEKVIDEO
// and WAITVIDEO. Each evaluates its operands, then calls the interpreter's video bus; without a
// bus (the networked run) it reports that video playback is not available.
#include <optional>
#include <string>
#include <string_view>

#include "veltocore/input/input_state.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/video/video_bus.hpp"

namespace velto::core {
namespace {

// The hint for PLAYVIDEO. LOADVIDEO passes a longer one of its own and the other statements give
// none. It views a literal, so it stays valid for as long as a report may need it.
constexpr std::string_view kNoEngine = "No VeltoVideo engine is connected.";

std::string display_of(const ast::Expr& expression, Interpreter& interpreter) {
    std::string text;
    evaluate_expression(expression, interpreter).fmt_display(text);
    return text;
}

// The bus, or the "not available" report.
VideoBus* bus_or_report(std::string_view keyword, Interpreter& interpreter,
                        std::optional<std::string_view> hint = std::nullopt) {
    // A null return means the error has already been reported, so callers just return and must not
    // report again.
    VideoBus* bus = interpreter.video_bus();
    if (!bus) interpreter.report_runtime_error(keyword, "Video playback is not available", hint);
    return bus;
}

// Does nothing on success, which lets callers pass the result of a bus call straight in. A failure
// reads like: Failed to stop video 'intro': followed by the bus's own error text.
void report_failure(std::string_view keyword, std::string_view what, const std::string& name,
                    const Status& status, Interpreter& interpreter) {
    if (status) return;
    interpreter.report_runtime_error(keyword,
                                     std::string(what) + " '" + name + "': " + status.error());
}

// The statements that name a video and nothing else.
template <typename Call>
void simple(std::string_view keyword, std::string_view what, const ast::Expr& name_expr,
            Interpreter& interpreter, Call call) {
    // The name is evaluated before the bus is looked up, so side effects and errors of the operand
    // happen even when no video can be played. The handlers with more operands keep the same
    // order.
    const std::string name = display_of(name_expr, interpreter);
    VideoBus* bus = bus_or_report(keyword, interpreter);
    if (!bus) return;
    report_failure(keyword, what, name, call(*bus, name), interpreter);
}

}  // namespace

void execute(const ast::LoadVideo& load, const ast::Statement&, Interpreter& interpreter) {
    const std::string name = display_of(load.name, interpreter);
    const std::string path = display_of(load.path, interpreter);
    VideoBus* bus = bus_or_report(
        "LOADVIDEO", interpreter,
        "No VeltoVideo engine is connected. Video requires a video service to be configured.");
    if (!bus) return;
    // The loaded video's details are not used; only success matters. The error names the path
    // rather than the video's name, since the path is what the user has to check.
    Result<LoadedVideo> loaded = bus->load_video(name, path);
    if (loaded) return;
    interpreter.report_runtime_error(
        "LOADVIDEO", "Failed to load video '" + path + "': " + loaded.error(),
        "Check that the video file exists and is in a supported format (MP4, WebM)");
}

void execute(const ast::PlayVideo& play, const ast::Statement&, Interpreter& interpreter) {
    const std::string name = display_of(play.name, interpreter);
    std::int64_t layer = 0;
    // Without a layer operand the video plays on layer 0. The value is later cut to its low 32
    // bits, so 4294967297 would arrive as layer 1.
    if (play.layer) layer = evaluate_expression(*play.layer, interpreter).to_i64();
    VideoBus* bus = bus_or_report("PLAYVIDEO", interpreter, kNoEngine);
    if (!bus) return;
    // The screen size is read at the moment of the call and handed over with it, so the bus does
    // not have to ask for it.
    const InputState& input = input_state();
    report_failure("PLAYVIDEO", "Failed to play video", name,
                   bus->play(name, static_cast<std::int32_t>(layer), play.loop, play.mute,
                             static_cast<std::int32_t>(input.screen_width()),
                             static_cast<std::int32_t>(input.screen_height())),
                   interpreter);
}

void execute(const ast::PauseVideo& pause, const ast::Statement&, Interpreter& interpreter) {
    simple("PAUSEVIDEO", "Failed to pause video", pause.name, interpreter,
           [](VideoBus& bus, const std::string& name) { return bus.pause(name); });
}

void execute(const ast::ResumeVideo& resume, const ast::Statement&, Interpreter& interpreter) {
    simple("RESUMEVIDEO", "Failed to resume video", resume.name, interpreter,
           [](VideoBus& bus, const std::string& name) { return bus.resume(name); });
}

void execute(const ast::StopVideo& stop, const ast::Statement&, Interpreter& interpreter) {
    simple("STOPVIDEO", "Failed to stop video", stop.name, interpreter,
           [](VideoBus& bus, const std::string& name) { return bus.stop(name); });
}

void execute(const ast::SeekVideo& seek, const ast::Statement&, Interpreter& interpreter) {
    const std::string name = display_of(seek.name, interpreter);
    // The position is in seconds and may have a fraction. It goes to the bus unchanged, with no
    // range check on this side.
    const double seconds = evaluate_expression(seek.position, interpreter).to_f64();
    VideoBus* bus = bus_or_report("SEEKVIDEO", interpreter);
    if (!bus) return;
    report_failure("SEEKVIDEO", "Failed to seek video", name, bus->seek(name, seconds),
                   interpreter);
}

// Blocks the program's statement until the bus's wait returns. The bus gets a callback that sleeps
// briefly and says whether the program still runs. It captures the interpreter by reference, which
// holds because the callback is used during this call; the bus must not keep it afterwards.
void execute(const ast::WaitVideo& wait, const ast::Statement&, Interpreter& interpreter) {
    simple("WAITVIDEO", "Error waiting for video", wait.name, interpreter,
           [&](VideoBus& bus, const std::string& name) {
               // The wait also ends when the program stops (window closed, an error elsewhere).
               return bus.wait(name, [&] { return interpreter.sleep_unless_stopped(5.0); });
           });
}

}  // namespace velto::core
