// The audio family: LIPSYNC, the mouth shapes of a sound file as timed objects, and the three
// music queries, which ask the audio engine about the song that plays: MUSICPLAYING() 1 or 0,
// MUSICPOSITION() its play time and MUSICLENGTH(song) a song's length, both in ticks of 125 ms.
// Without an audio bus, or when the engine cannot answer, they give 0.

#include "veltocore/audio/lipsync.hpp"
#include "veltocore/builtins/arg_text.hpp"
#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {
namespace {

constexpr float kDefaultSensitivity = 0.5f;

template <typename T>
Value number_or_zero(const Result<T>& answer) {
    return Value::from_int(answer ? static_cast<std::int64_t>(answer.value()) : 0);
}

Value musicplaying_fn(Interpreter& interpreter, std::vector<Value>&&) {
    AudioBus* bus = interpreter.audio_bus();
    return number_or_zero(bus ? bus->music_playing() : Result<bool>(false));
}

Value musicposition_fn(Interpreter& interpreter, std::vector<Value>&&) {
    AudioBus* bus = interpreter.audio_bus();
    return number_or_zero(bus ? bus->music_position() : Result<std::uint32_t>(0u));
}

Value musiclength_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    std::string song{ArgText(args[0]).view()};
    AudioBus* bus = interpreter.audio_bus();
    return number_or_zero(bus ? bus->music_length(std::move(song)) : Result<std::uint32_t>(0u));
}

// A number clamped to 0 .. 1 (NaN counting as 0); any other kind of value the default.
float sensitivity_of(const std::vector<Value>& args) {
    if (args.size() < 2) return kDefaultSensitivity;
    const Value& given = args[1];
    if (!given.is_float() && !given.is_integer()) return kDefaultSensitivity;
    const double s = given.is_float() ? given.as_float() : static_cast<double>(given.as_int());
    if (!(s > 0)) return 0.0f;
    return s >= 1 ? 1.0f : static_cast<float>(s);
}

Value empty_array() {
    return Value::from_array(ArrayRef::make(Array::from_values({})));
}

Value lipsync_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.empty()) {
        interpreter.report_runtime_error("LIPSYNC", "Missing required path argument",
                                         "Usage: LIPSYNC(path$) or LIPSYNC(path$, sensitivity)");
        return empty_array();
    }
    const float sensitivity = sensitivity_of(args);
    auto bytes = interpreter.file_access().read_bytes(ArgText(args[0]));
    if (!bytes) {
        interpreter.report_runtime_error("LIPSYNC", "Failed to read audio file: " + bytes.error(),
                                         "Provide a path to a WAV or MP3 file");
        return empty_array();
    }
    Result<Value> shapes = analyze_lipsync(*bytes, sensitivity);
    if (!shapes) {
        interpreter.report_runtime_error("LIPSYNC", shapes.error(), "Supported formats: WAV, MP3");
        return empty_array();
    }
    return std::move(shapes).value();
}

constexpr BuiltinBinding kAudioBodies[] = {
    {"MUSICPLAYING", musicplaying_fn},
    {"MUSICPOSITION", musicposition_fn},
    {"MUSICLENGTH", musiclength_fn},
    {"LIPSYNC", lipsync_fn},
};

}  // namespace

std::span<const BuiltinBinding> audio_builtin_bodies() {
    return kAudioBodies;
}

}  // namespace velto::core
