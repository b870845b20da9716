// The audio statements: WAV and MP3 clips, PLAY (MML), SOUND, BEEP, the music bank's songs and
// the instruments. Each evaluates its operands in a fixed order and calls the audio bus; nothing
// plays here. Without an audio bus the statements that would play report "Audio not available",
// and the ones that only stop something do nothing.
#include "veltocore/audio/audio_bus.hpp"
#include "veltocore/audio/base_note.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

constexpr std::string_view kNoAudioHint =
    "Check that a sound device is connected and switched on, and not in use by another program";
constexpr std::string_view kHandleHint =
    "Load it first with LOADWAV / LOADMP3, or check that the handle name matches what you passed "
    "at load time.";

// The bus, or null once "Audio not available" is reported.
AudioBus* audio_or_report(std::string_view keyword, Interpreter& interpreter) {
    AudioBus* bus = interpreter.audio_bus();
    if (!bus) interpreter.report_runtime_error(keyword, "Audio not available", kNoAudioHint);
    return bus;
}

// A successful status reports nothing. A failed one becomes a runtime error with the status's own
// text and no hint.
void report_failure(std::string_view keyword, const Status& status, Interpreter& interpreter) {
    if (!status) interpreter.report_runtime_error(keyword, status.error());
}

// Uses the value's display text, so a handle or path need not be a string in the program.
std::string text_of(const ast::Expr& expression, Interpreter& interpreter) {
    return evaluate_expression(expression, interpreter).display();
}

double number_of(const ast::Expr& expression, Interpreter& interpreter) {
    return evaluate_expression(expression, interpreter).to_f64();
}

float float_of(const ast::Expr& expression, Interpreter& interpreter) {
    return static_cast<float>(number_of(expression, interpreter));
}

std::int64_t integer_of(const ast::Expr& expression, Interpreter& interpreter) {
    return evaluate_expression(expression, interpreter).to_i64();
}

// An operand left out counts as false.
bool flag_of(const ast::OptExpr& expression, Interpreter& interpreter) {
    return expression && evaluate_expression(*expression, interpreter).is_truthy();
}

// The default is returned as it is; nothing is evaluated for an operand left out.
float float_or(const ast::OptExpr& expression, float absent, Interpreter& interpreter) {
    return expression ? float_of(*expression, interpreter) : absent;
}

// A negative value becomes 0; larger ones keep their low 32 bits, as the command carries them.
std::uint32_t unsigned_of(const ast::Expr& expression, Interpreter& interpreter) {
    // For example, -5 gives 0 and 4294967301 (2^32 + 5) gives 5.
    const std::int64_t value = integer_of(expression, interpreter);
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

// A loaded clip that a statement plays: its bus and handle.
struct Clip {
    // Not owned. It is never null in a Clip that loaded_clip returns, so callers use it unchecked.
    AudioBus* bus = nullptr;
    std::string handle;
};

// The audio check, the handle and its check, in that order; nothing once one was reported.
std::optional<Clip> loaded_clip(std::string_view keyword, const ast::Expr& handle_expression,
                                Interpreter& interpreter) {
    // Comes before the handle is evaluated, so without a bus any side effects of the handle
    // expression do not happen.
    AudioBus* bus = audio_or_report(keyword, interpreter);
    if (!bus) return std::nullopt;
    std::string handle = text_of(handle_expression, interpreter);
    // The handle is moved only on this path, so the error below still has its text.
    if (bus->is_sound_loaded(handle)) return Clip{bus, std::move(handle)};
    interpreter.report_runtime_error(keyword, "sound \"" + handle + "\" not loaded", kHandleHint);
    return std::nullopt;
}

std::string_view direction_of(bool fade_out) {
    return fade_out ? "out" : "in";
}

// Changes the letters A to Z only, whatever the locale: 'R' (82) becomes 82 - 65 + 97 = 114, 'r'.
// Other bytes, such as those of UTF-8 characters, stay as they are.
std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Shared by LOADWAV and LOADMP3, which differ here only in the keyword that errors carry; the bus
// gets the same call for both.
void load(std::string_view keyword, const ast::Expr& file, const ast::Expr& handle,
          Interpreter& interpreter) {
    AudioBus* bus = audio_or_report(keyword, interpreter);
    if (!bus) return;
    // The file is evaluated before the handle. Both are evaluated before the bus is asked to load,
    // so a program can rely on that order.
    const std::string path = text_of(file, interpreter);
    const std::string name = text_of(handle, interpreter);
    report_failure(keyword, bus->load_sound(path, name), interpreter);
}

// The stops that do nothing without a bus: their operands are not evaluated then.
template <typename Operation>
void stop(std::string_view keyword, Interpreter& interpreter, Operation operation) {
    // Asks the interpreter directly instead of through audio_or_report, which is what keeps a
    // missing bus silent. The operation must evaluate its operands inside its own body, or they
    // would run without a bus too.
    if (AudioBus* bus = interpreter.audio_bus())
        report_failure(keyword, operation(*bus), interpreter);
}

// Keeps a handle left out (nullopt) apart from one that evaluates to an empty string.
std::optional<std::string> optional_text(const ast::OptExpr& expression, Interpreter& interpreter) {
    if (!expression) return std::nullopt;
    return text_of(*expression, interpreter);
}

}  // namespace

void execute(const ast::LoadWav& statement, const ast::Statement&, Interpreter& interpreter) {
    load("LOADWAV", statement.file, statement.handle, interpreter);
}

void execute(const ast::LoadMp3& statement, const ast::Statement&, Interpreter& interpreter) {
    load("LOADMP3", statement.file, statement.handle, interpreter);
}

// Evaluates the handle, loop, volume, x and y in that order. The handle is checked first, so a
// clip that is not loaded leaves the other operands unevaluated.
void execute(const ast::PlayWav& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "PLAYWAV";
    std::optional<Clip> clip = loaded_clip(kKeyword, statement.handle, interpreter);
    if (!clip) return;
    const bool looping = flag_of(statement.loop, interpreter);
    // Volume is 1.0 when left out. It is passed on without a range check here.
    const float volume = float_or(statement.volume, 1.0f, interpreter);
    float x = 0;
    float y = 0;
    // Without AT the position stays 0, 0.
    if (statement.at) {
        x = float_of(statement.at->first, interpreter);
        y = float_of(statement.at->second, interpreter);
    }
    report_failure(kKeyword, clip->bus->play_wav(std::move(clip->handle), looping, volume, x, y),
                   interpreter);
}

// Follows the same order as PLAYWAV, with the cues last. A statement without cues passes an empty
// list.
void execute(const ast::PlayMp3& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "PLAYMP3";
    std::optional<Clip> clip = loaded_clip(kKeyword, statement.handle, interpreter);
    if (!clip) return;
    const bool looping = flag_of(statement.loop, interpreter);
    const float volume = float_or(statement.volume, 1.0f, interpreter);
    std::vector<float> cues;
    cues.reserve(statement.cues.size());
    // Cues keep the order in which the statement lists them; they are neither sorted nor checked
    // here.
    for (const ast::Expr& cue : statement.cues) cues.push_back(float_of(cue, interpreter));
    report_failure(kKeyword,
                   clip->bus->play_mp3(std::move(clip->handle), looping, volume, std::move(cues)),
                   interpreter);
}

// The clip must be loaded, and the duration is evaluated only once that is known. The direction
// reaches the bus as the word "in" or "out".
void execute(const ast::FadeMp3& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "FADEMP3";
    std::optional<Clip> clip = loaded_clip(kKeyword, statement.handle, interpreter);
    if (!clip) return;
    const float duration = float_of(statement.duration, interpreter);
    report_failure(kKeyword,
                   clip->bus->fade_mp3(std::move(clip->handle),
                                       std::string(direction_of(statement.fade_out)), duration),
                   interpreter);
}

void execute(const ast::StopWav& statement, const ast::Statement&, Interpreter& interpreter) {
    // The handle is evaluated inside the lambda, so stop() skips it when there is no bus.
    stop("STOPWAV", interpreter,
         [&](AudioBus& bus) { return bus.stop_wav(optional_text(statement.handle, interpreter)); });
}

void execute(const ast::StopMp3& statement, const ast::Statement&, Interpreter& interpreter) {
    stop("STOPMP3", interpreter,
         [&](AudioBus& bus) { return bus.stop_mp3(optional_text(statement.handle, interpreter)); });
}

// FREE WAV and FREE MP3 stop the clip first; a failed stop leaves it loaded.
void execute_free_sound(const ast::Free& statement, Interpreter& interpreter) {
    const bool wav = statement.kind == ast::FreeKind::Wav;
    const std::string_view keyword = wav ? "FREE WAV" : "FREE MP3";
    // Unlike the other stops, a missing bus is reported here. The handle is not checked with
    // loaded_clip either, so what happens to an unknown one is up to the bus and comes back as a
    // status.
    AudioBus* bus = audio_or_report(keyword, interpreter);
    if (!bus) return;
    std::string handle = text_of(statement.target, interpreter);
    // The handle is passed without a move because the unload below still needs it.
    const Status stopped = wav ? bus->stop_wav(handle) : bus->stop_mp3(handle);
    if (!stopped) {
        // Returning here means one error at most is reported, and the unload is not tried.
        report_failure(keyword, stopped, interpreter);
        return;
    }
    report_failure(keyword, bus->unload_sound(std::move(handle)), interpreter);
}

void execute(const ast::Play& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "PLAY";
    AudioBus* bus = audio_or_report(kKeyword, interpreter);
    if (!bus) return;
    // The MML text is not examined here; an error in it can surface only through the status the
    // bus returns.
    std::string mml = text_of(statement.mml, interpreter);
    report_failure(kKeyword,
                   statement.background ? bus->play_mml_background(std::move(mml))
                                        : bus->play_mml(std::move(mml)),
                   interpreter);
}

void execute(const ast::Sound& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "SOUND";
    AudioBus* bus = audio_or_report(kKeyword, interpreter);
    if (!bus) return;
    // Frequency comes before duration. Both stay doubles, unlike the volumes and fade times, which
    // are narrowed to float.
    const double frequency = number_of(statement.frequency, interpreter);
    const double duration = number_of(statement.duration, interpreter);
    report_failure(kKeyword, bus->play_sound(frequency, duration), interpreter);
}

void execute(const ast::Beep&, const ast::Statement&, Interpreter& interpreter) {
    // Uses the reporting check, so BEEP without a bus is an error, whereas STOP PLAY is silent.
    if (AudioBus* bus = audio_or_report("BEEP", interpreter))
        report_failure("BEEP", bus->beep(), interpreter);
}

void execute(const ast::StopPlay&, const ast::Statement&, Interpreter& interpreter) {
    stop("STOP PLAY", interpreter, [](AudioBus& bus) { return bus.stop_play(); });
}

void execute(const ast::PlayMusic& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "PLAYMUSIC";
    AudioBus* bus = audio_or_report(kKeyword, interpreter);
    if (!bus) return;
    // The loop flag is part of the parsed statement, not an expression, so only the song is
    // evaluated. It is not looked up first, as a clip handle would be.
    report_failure(kKeyword, bus->play_music(text_of(statement.song, interpreter), statement.loop),
                   interpreter);
}

void execute(const ast::StopMusic&, const ast::Statement&, Interpreter& interpreter) {
    stop("STOPMUSIC", interpreter, [](AudioBus& bus) { return bus.stop_music(); });
}

void execute(const ast::PauseMusic&, const ast::Statement&, Interpreter& interpreter) {
    stop("PAUSEMUSIC", interpreter, [](AudioBus& bus) { return bus.pause_music(); });
}

void execute(const ast::ResumeMusic&, const ast::Statement&, Interpreter& interpreter) {
    stop("RESUMEMUSIC", interpreter, [](AudioBus& bus) { return bus.resume_music(); });
}

// Differs from FADEMP3 in that the song is not checked before the duration is evaluated; a problem
// with it can show only in the status of the bus.
void execute(const ast::FadeMusic& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "FADEMUSIC";
    AudioBus* bus = audio_or_report(kKeyword, interpreter);
    if (!bus) return;
    std::string song = text_of(statement.song, interpreter);
    const float duration = float_of(statement.duration, interpreter);
    report_failure(
        kKeyword,
        bus->fade_music(std::move(song), std::string(direction_of(statement.fade_out)), duration),
        interpreter);
}

// Evaluates the instrument, layer, handle, base pitch and loop points in that order. Operands left
// out are skipped, and the bus is called once, after all of them are known.
void execute(const ast::SetInstrumentWav& statement, const ast::Statement&,
             Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "SETINSTRUMENTWAV";
    AudioBus* bus = audio_or_report(kKeyword, interpreter);
    if (!bus) return;
    const std::int64_t instrument = integer_of(statement.instrument, interpreter);
    // Checked on the 64-bit value, before the cast below: -1 would otherwise become 4294967295. 0
    // and 255 pass, 256 is reported, and after a report none of the remaining operands is
    // evaluated.
    if (instrument < 0 || instrument > 255) {
        interpreter.report_runtime_error(
            kKeyword,
            "instrument number must be 0\u2013255 (got " + std::to_string(instrument) + ")",
            "Use the same instrument numbers as your PLAY/MML statements (e.g. @5 \u2192 5).");
        return;
    }
    // Stays empty when no layer is given, which differs from layer 0. A negative layer becomes 0.
    std::optional<std::uint32_t> layer;
    if (statement.layer) layer = unsigned_of(*statement.layer, interpreter);
    std::string handle = text_of(statement.handle, interpreter);
    std::uint8_t base_note = kDefaultBaseNote;
    // Passes the value itself rather than its text or number, so base_note_of sees the type the
    // program gave.
    if (statement.base_pitch)
        base_note = base_note_of(evaluate_expression(*statement.base_pitch, interpreter));
    std::optional<audioproto::LoopPoints> loop;
    if (statement.loop) {
        // The first loop point is evaluated before the second. A negative one becomes 0, as in
        // unsigned_of.
        const std::uint32_t start = unsigned_of(statement.loop->first, interpreter);
        loop = audioproto::LoopPoints{start, unsigned_of(statement.loop->second, interpreter)};
    }
    report_failure(kKeyword,
                   bus->set_instrument_wav(static_cast<std::uint32_t>(instrument), layer,
                                           std::move(handle), base_note, loop),
                   interpreter);
}

void execute(const ast::InstrumentMode& statement, const ast::Statement&,
             Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "INSTRUMENTMODE";
    AudioBus* bus = audio_or_report(kKeyword, interpreter);
    if (!bus) return;
    // Lowered before the comparison, so "Retro" is accepted and reaches the bus as "retro". The
    // error for an unknown mode quotes the lowered text too: "LoFi" is shown as 'lofi'.
    std::string mode = ascii_lower(text_of(statement.mode, interpreter));
    if (mode != "modern" && mode != "retro") {
        interpreter.report_runtime_error(kKeyword, "unknown mode '" + mode + "'",
                                         "Expected \"modern\" or \"retro\".");
        return;
    }
    report_failure(kKeyword, bus->set_instrument_mode(std::move(mode)), interpreter);
}

}  // namespace velto::core
