// The engine's creation, its lazily made parts, and the commands that are not about clips or
// music: notes, the synthesizer, MML, SOUND and BEEP, instruments, volume, queries and Shutdown.
#include <algorithm>
#include <cctype>

#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/engine/note_text.hpp"

namespace velto::audio {

namespace ap = audioproto;
namespace ev = audioproto::event;

namespace {

constexpr int kFrequency = 44100;
// A clip needs a free channel to play, so this is also the limit on sounds playing at once.
constexpr int kMixChannels = 32;

ev::Error error_of(std::string message) {
    return ev::Error{std::move(message)};
}

}  // namespace

// Opens the device before the engine exists, so an engine never holds a backend that failed to
// open. On failure the backend is destroyed as this call ends.
Result<std::unique_ptr<MixerAudioEngine>> MixerAudioEngine::create(
    std::unique_ptr<AudioBackend> backend, std::shared_ptr<AudioClock> clock) {
    if (Status opened = backend->open(kFrequency, kMixChannels); !opened)
        return std::move(opened).take_error();
    return std::unique_ptr<MixerAudioEngine>(
        new MixerAudioEngine(std::move(backend), std::move(clock)));
}

// The time is read through the member clock_, since the parameter has been moved from by then.
// Members are initialized in the order of their declaration, so clock_ has to be declared before
// last_update_.
MixerAudioEngine::MixerAudioEngine(std::unique_ptr<AudioBackend> backend,
                                   std::shared_ptr<AudioClock> clock)
    : backend_(std::move(backend)), clock_(std::move(clock)), last_update_(clock_->now()) {}

MixerAudioEngine::~MixerAudioEngine() {
    // Players and timers end before the synthesizer they play on, and all of it before the
    // backend that hosts its callback.
    note_player_.reset();
    if (timer_) timer_->stop();
    synth_.reset();
}

AudioEngine::Outcome MixerAudioEngine::handle_command(AudioCommand command) {
    Outcome outcome;
    // Cleared for each command, because PlayMml sets it from inside its handler and it must not
    // carry over to the next outcome.
    reply_follows_ = false;
    outcome.reply = execute_command(std::move(command));
    outcome.reply_follows = reply_follows_;
    // Lets a new fade or a finished sound take effect in the same call. After Shutdown playing_ is
    // empty, so this makes no call on the closed backend.
    outcome.events = update();
    return outcome;
}

std::optional<AudioEvent> MixerAudioEngine::execute_command(AudioCommand command) {
    // The variant's type picks the run overload. Each handler gets the command by reference, so it
    // may move the fields out of it.
    return std::visit([this](auto& kind) { return run(kind); }, command.as_variant());
}

std::optional<AudioEvent> MixerAudioEngine::take_following_reply() {
    // The player is asked only while a foreground PLAY is pending. Clearing the flag below makes
    // sure that each one is answered at most once.
    if (!foreground_playing_ || !note_player_ || !note_player_->take_foreground_finished())
        return std::nullopt;
    foreground_playing_ = false;
    return ev::MmlComplete{};
}

// ---- parts made on first need

Result<Synthesizer*> MixerAudioEngine::ensure_synthesizer() {
    // Made once and then reused. A failure stores nothing, so the next command that needs the
    // synthesizer tries again, and bank_, samples_ and timer_ are still null until one succeeds.
    if (!synth_) {
        Result<std::unique_ptr<Synthesizer>> made = Synthesizer::create(*backend_);
        if (!made) return std::move(made).take_error();
        synth_ = std::move(made).value();
        bank_ = synth_->bank();
        samples_ = synth_->samples();
        // The callback owns its copy of the sender and does not refer to the engine. The same
        // timer serves PlayNote and the note player.
        timer_ = std::make_shared<NoteOffTimer>(
            clock_, [sender = synth_->sender()](std::uint8_t channel, std::uint8_t note) {
                sender.note_off(channel, note);
            });
    }
    return synth_.get();
}

Result<NotePlayer*> MixerAudioEngine::ensure_note_player() {
    if (!note_player_) {
        Result<Synthesizer*> synth = ensure_synthesizer();
        if (!synth) return std::move(synth).take_error();
        note_player_ = std::make_unique<NotePlayer>(synth.value()->sender(), clock_, timer_);
    }
    return note_player_.get();
}

Result<MusicManager*> MixerAudioEngine::ensure_music_manager() {
    if (!music_) {
        if (Result<Synthesizer*> synth = ensure_synthesizer(); !synth)
            return std::move(synth).take_error();
        if (!bank_) return make_error("Instrument bank not initialized");
        music_ = std::make_unique<MusicManager>(bank_, samples_);
    }
    return music_.get();
}

// ---- volume and queries

std::optional<AudioEvent> MixerAudioEngine::run(ap::StopAll&) {
    stop_every_sound();
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::PauseAll&) {
    backend_->pause_all();
    // Notes come from the synthesizer, which adds its output after the channels are mixed, so
    // pausing the channels does not hold the note player back.
    if (note_player_) note_player_->set_paused(true);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::ResumeAll&) {
    backend_->resume_all();
    if (note_player_) note_player_->set_paused(false);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::SetMasterVolume& command) {
    // NaN and negative values fail the comparison and become 0. Clips started later are scaled by
    // this: a volume of 0.5 under a master of 0.8 plays at 0.4.
    master_volume_ = command.volume > 0 ? std::min(command.volume, 1.0f) : 0.0f;
    backend_->set_volume_all(master_volume_);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::QueryPlaying& command) {
    const auto found = playing_.find(command.name);
    // A record can outlive its sound until the next update, so the backend is asked as well.
    const bool playing = found != playing_.end() && backend_->is_playing(found->second.channel);
    return ev::PlayingState{std::move(command.name), playing};
}

// ---- notes

std::optional<AudioEvent> MixerAudioEngine::run(ap::PlayNote& command) {
    Result<Synthesizer*> synth = ensure_synthesizer();
    if (!synth) return error_of(synth.error());
    const std::optional<std::uint8_t> note = note_from_text(command.note);
    if (!note) return error_of("Invalid note: " + command.note);
    synth.value()->note_on(command.channel, *note, command.velocity, command.instrument);
    // A duration of 0 schedules no note-off, and the note is left to an explicit stop. The timer
    // exists here because ensure_synthesizer has succeeded.
    if (command.duration_ms != 0)
        timer_->schedule(std::chrono::milliseconds(command.duration_ms), command.channel, *note);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::StopNote& command) {
    // Without a synthesizer no note can be sounding, so none is made just to silence it. The note
    // text is then not checked either.
    if (!synth_) return std::nullopt;
    const std::optional<std::uint8_t> note = note_from_text(command.note);
    if (!note) return error_of("Invalid note: " + command.note);
    synth_->note_off(command.channel, *note);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::AllNotesOff& command) {
    if (synth_) synth_->all_notes_off(command.channel);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::StopAllNotes&) {
    if (synth_) synth_->stop_all();
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::SetSynthVolume& command) {
    if (synth_) synth_->set_volume(command.volume);
    return std::nullopt;
}

// ---- MML, SOUND and BEEP

std::optional<AudioEvent> MixerAudioEngine::run(ap::PlayMml& command) {
    Result<NotePlayer*> player = ensure_note_player();
    if (!player) return error_of(player.error());
    // Only starts the string and returns, so the host loop keeps turning. The two flags below make
    // the outcome say that a reply follows, and take_following_reply later gives MmlComplete. If
    // no player could be made, the error above is the reply and nothing is left pending.
    player.value()->start_foreground(command.mml);
    foreground_playing_ = true;
    reply_follows_ = true;
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::PlayMmlBackground& command) {
    Result<NotePlayer*> player = ensure_note_player();
    if (!player) return error_of(player.error());
    player.value()->play_mml_background(command.mml);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::StopMml&) {
    // foreground_playing_ is left as it is, so a pending MmlComplete still waits for the player to
    // report the end.
    if (note_player_) note_player_->stop();
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::QueryMmlPlaying&) {
    return ev::MmlPlayingState{note_player_ && note_player_->is_playing()};
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::PlaySound& command) {
    Result<NotePlayer*> player = ensure_note_player();
    if (!player) return error_of(player.error());
    player.value()->play_sound(command.frequency, command.duration_ticks);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::Beep&) {
    Result<NotePlayer*> player = ensure_note_player();
    if (!player) return error_of(player.error());
    player.value()->beep();
    return std::nullopt;
}

// ---- instruments

std::optional<AudioEvent> MixerAudioEngine::run(ap::LoadInstrument& command) {
    // Parsed before the synthesizer is needed, so a bad definition changes nothing and does not
    // cause one to be made.
    Result<InstrumentDefinition> definition = parse_instrument_definition(command.definition);
    if (!definition) return error_of("Invalid instrument definition: " + definition.error());
    Result<Synthesizer*> synth = ensure_synthesizer();
    if (!synth) return error_of(synth.error());
    synth.value()->load_instrument(command.number, std::move(definition).value());
    return prerender_music();
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::LoadInstrumentBank& command) {
    (void)ensure_synthesizer();
    // The result of ensure_synthesizer is ignored above because a null bank_ tells of the failure
    // here.
    if (!bank_) return error_of("No instrument bank available");
    // Read before the bank is locked, so the audio thread never waits for the parse.
    Result<InstrumentBankFile> file = InstrumentBank::read_bank_json(command.json);
    if (!file) return error_of(file.error());
    {
        std::unique_lock lock(bank_->mutex);
        bank_->bank.apply_bank_file(std::move(file).value());
    }
    // Runs after the inner scope has released the bank, and its result becomes the reply.
    return prerender_music();
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::SetInstrumentWav& command) {
    (void)ensure_synthesizer();
    if (bank_) {
        std::unique_lock lock(bank_->mutex);
        // An empty handle removes the layer's sample. Otherwise the binding stores the handle as
        // given; nothing here checks that a sample of that name is loaded.
        if (!command.wav_handle.empty()) {
            std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
            if (command.loop) loop.emplace(command.loop->loop_start, command.loop->loop_end);
            bank_->bank.bind_sample(command.instrument, command.layer,
                                    SampleBinding{command.wav_handle, loop, command.base_note});
        } else {
            bank_->bank.unbind_sample(command.instrument, command.layer);
        }
    }
    return prerender_music();
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::SetInstrumentMode& command) {
    std::string mode = command.mode;
    // Makes the mode independent of case, so "Retro" selects retro. The parameter is unsigned char
    // because tolower is undefined for negative values other than EOF.
    std::transform(mode.begin(), mode.end(), mode.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    (void)ensure_synthesizer();
    // Any other mode is ignored without an error and the current one stays.
    if (bank_ && (mode == "modern" || mode == "retro")) {
        std::unique_lock lock(bank_->mutex);
        bank_->bank.set_retro(mode == "retro");
    }
    return std::nullopt;
}

// ---- nothing to do

std::optional<AudioEvent> MixerAudioEngine::run(ap::SetMusicTrackState&) {
    return std::nullopt;  // muting and soloing tracks is not supported
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::Initialize&) {
    // The device was opened in create, before an engine could receive this command.
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::Shutdown&) {
    // The order matters: channels fall silent first, then the player and timer stop while the
    // synthesizer they send to still exists, and the backend closes last because it hosts the
    // synthesizer's callback.
    backend_->halt_all();
    playing_.clear();
    retired_.clear();  // the backend frees every chunk as it closes
    if (music_ && synth_) synth_->stop_all();
    if (note_player_) note_player_->stop();
    if (timer_) timer_->stop();
    if (synth_) synth_->shutdown();
    backend_->close();
    return std::nullopt;
}

}  // namespace velto::audio
