// The audio bus's operations: first use, sound files, the cache protocol of loads, and the
// plain sends behind the statements.
#include "veltocore/audio/audio_bus.hpp"

#include <utility>

#include "veltobase/log.hpp"
#include "veltobase/unicode_case.hpp"
#include "veltobase/utf8.hpp"
#include "veltocache/base64.hpp"
#include "veltocache/content_key.hpp"

namespace velto::core {

namespace ap = audioproto;
namespace aev = audioproto::event;

namespace {

// The text after the last "." of the final path component, when that component has a "." past
// its first character; lower-cased. Empty otherwise.
std::string lowered_extension(std::string_view path) {
    // A dot in a folder name must not count, so the search runs on the last component alone:
    // "v1.2/jump" has no extension, and "a.b/Jump.WAV" gives "wav".
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Searching from the second character makes ".wav" a name without extension. An empty name
    // also ends here, because a search from beyond the end gives npos.
    if (name.find('.', 1) == std::string_view::npos) return {};
    const std::string_view extension = name.substr(name.find_last_of('.') + 1);
    // Text that is not UTF-8 is not lower-cased; it becomes the empty extension, which matches no
    // row of kSoundTypes.
    if (!is_valid_utf8(extension)) return {};
    return unicode::to_lower(extension);
}

struct SoundType {
    std::string_view extension;
    std::string_view mime;
    ap::AudioFormat format;
};

constexpr SoundType kSoundTypes[] = {
    {"wav", "audio/wav", ap::AudioFormat::Wav},
    {"mp3", "audio/mpeg", ap::AudioFormat::Mp3},
    {"ogg", "audio/ogg", ap::AudioFormat::Ogg},
    {"flac", "audio/flac", ap::AudioFormat::Flac},
};

std::string unexpected(std::string_view request, const ap::AudioEvent& event) {
    return "Unexpected response to " + std::string(request) + ": " + ap::render_event(event);
}

}  // namespace

AudioBus::AudioBus(AudioChannelHandle sink, std::shared_ptr<FileAccess> files)
    : sink_(std::move(sink)), files_(std::move(files)) {
    // Seeding the keys lets a first load of bytes that the process already knows go out as a key
    // alone; if the engine answers CacheMiss, load_audio_data sends the bytes after all.
    for (std::string& key : cache::AssetCache::process_wide().keys())
        sent_keys_.insert(std::move(key));
}

// ---- first use

Status AudioBus::ensure_initialized() {
    if (initialized_.load()) return ok_status();
    VELTO_TRY(sink_->send(ap::Initialize{}));
    // Set after the send, so that a failed Initialize is tried again by the next operation, and
    // before the bank preload, because preload_bank_sample_wavs and load_sound call
    // ensure_initialized themselves and would otherwise recurse without end.
    initialized_.store(true);
    load_default_instrument_bank();
    return ok_status();
}

void AudioBus::load_default_instrument_bank() {
    if (!files_->exists(kDefaultInstrumentBank)) return;
    if (Status loaded = preload_bank_sample_wavs(kDefaultInstrumentBank); !loaded)
        log::warning("[AudioBus]", "Failed to load instruments.vbi: " + loaded.error());
}

// Plain operations go through here, so whichever comes first triggers the setup; when the setup
// fails, the command is not sent and the error is returned.
Status AudioBus::send_after_setup(ap::AudioCommand command) {
    VELTO_TRY(ensure_initialized());
    return sink_->send(std::move(command));
}

// ---- tones and MML

Status AudioBus::play_sound(double frequency, double duration_ticks) {
    return send_after_setup(ap::PlaySound{frequency, duration_ticks});
}

Status AudioBus::beep() {
    return send_after_setup(ap::Beep{});
}

Status AudioBus::play_mml(std::string mml) {
    VELTO_TRY(ensure_initialized());
    Result<ap::AudioEvent> answer = sink_->send_blocking(ap::PlayMml{std::move(mml)});
    if (!answer) return std::move(answer).take_error();
    if (std::holds_alternative<aev::MmlComplete>(*answer)) return ok_status();
    if (const auto* error = std::get_if<aev::Error>(&*answer)) return make_error(error->message);
    return make_error(unexpected("PlayMml", *answer));
}

Status AudioBus::play_mml_background(std::string mml) {
    return send_after_setup(ap::PlayMmlBackground{std::move(mml)});
}

Status AudioBus::stop_play() {
    return send_after_setup(ap::StopMml{});
}

// ---- clips

Result<SoundData> AudioBus::read_sound_file(std::string_view path) {
    Result<Bytes> bytes = files_->read_bytes(path);
    if (!bytes)
        return make_error("Failed to read audio file '" + std::string(path) +
                          "': " + bytes.error());
    const std::string extension = lowered_extension(path);
    for (const SoundType& type : kSoundTypes) {
        if (type.extension != extension) continue;
        std::string url = "data:";
        url += type.mime;
        url += ";base64,";
        url += cache::base64_encode(*bytes);
        return SoundData{std::move(url), type.format};
    }
    return make_error("Unsupported audio format: " + extension);
}

// The setup runs here because load_audio_data does not run it itself.
Status AudioBus::load_sound(std::string_view path, std::string_view handle) {
    VELTO_TRY(ensure_initialized());
    Result<SoundData> sound = read_sound_file(path);
    if (!sound) return std::move(sound).take_error();
    return load_audio_data(handle, std::move(sound->url), sound->format);
}

// Bytes whose content key is in sent_keys_ are first offered as a key with no data, others with
// their data. A CacheMiss answer leads to one more request that carries the URL. The handle and
// key are recorded only after SoundLoaded, so a failed load changes neither set.
Status AudioBus::load_audio_data(std::string_view handle, std::string url, ap::AudioFormat format) {
    const std::optional<std::string> key = cache::content_key_of_data_url(url);
    const bool known = key && sent_keys_.contains(*key);
    ap::LoadAudioData request{std::string(handle), std::nullopt, key, format};
    // Copied, not moved, because the retry below may still need the URL; request is likewise
    // passed by copy to the first send.
    if (!known) request.data = url;
    Result<ap::AudioEvent> answer = sink_->send_blocking(request);
    if (!answer) return std::move(answer).take_error();
    // The answer must name this handle. A SoundLoaded for another one passes the checks below and
    // ends as an unexpected response.
    if (const auto* loaded = std::get_if<aev::SoundLoaded>(&*answer);
        loaded && loaded->name == handle) {
        remember_loaded(handle, key);
        return ok_status();
    }
    if (const auto* failed = std::get_if<aev::SoundLoadError>(&*answer))
        return make_error(failed->message);
    if (const auto* error = std::get_if<aev::Error>(&*answer)) return make_error(error->message);
    if (!std::holds_alternative<aev::CacheMiss>(*answer))
        return make_error(unexpected("LoadAudioData", *answer));

    // The engine no longer holds the bytes: one resend with them.
    request.data = std::move(url);
    // There is no loop: a second CacheMiss falls through to the unexpected-response error.
    Result<ap::AudioEvent> retry = sink_->send_blocking(std::move(request));
    if (!retry) return std::move(retry).take_error();
    if (std::holds_alternative<aev::SoundLoaded>(*retry)) {
        remember_loaded(handle, key);
        return ok_status();
    }
    if (const auto* failed = std::get_if<aev::SoundLoadError>(&*retry))
        return make_error(failed->message);
    if (const auto* error = std::get_if<aev::Error>(&*retry)) return make_error(error->message);
    return make_error(unexpected("LoadAudioData retry", *retry));
}

// loaded_mutex_ guards only loaded_sounds_, so the key goes in before the lock is taken. Loading a
// handle again leaves that set as it was.
void AudioBus::remember_loaded(std::string_view handle, const std::optional<std::string>& key) {
    if (key) sent_keys_.insert(*key);
    std::lock_guard lock(loaded_mutex_);
    loaded_sounds_.emplace(handle);
}

// The inner block ends the lock before the send. The content key stays in sent_keys_, so loading
// the same bytes later can again start with the key alone.
Status AudioBus::unload_sound(std::string handle) {
    VELTO_TRY(ensure_initialized());
    {
        std::lock_guard lock(loaded_mutex_);
        if (auto found = loaded_sounds_.find(handle); found != loaded_sounds_.end())
            loaded_sounds_.erase(found);
    }
    return sink_->send(ap::UnloadSound{std::move(handle)});
}

bool AudioBus::is_sound_loaded(std::string_view handle) const {
    std::lock_guard lock(loaded_mutex_);
    return loaded_sounds_.find(handle) != loaded_sounds_.end();
}

Status AudioBus::play_wav(std::string handle, bool looping, float volume, float pan_x,
                          float pan_y) {
    // The command's fields do not follow the parameter order: looping comes last here, and volume
    // comes before looping in play_mp3. Swapped floats would compile unnoticed.
    return send_after_setup(ap::PlayWav{std::move(handle), volume, pan_x, pan_y, looping});
}

Status AudioBus::play_mp3(std::string handle, bool looping, float volume, std::vector<float> cues) {
    return send_after_setup(ap::PlayMp3{std::move(handle), volume, looping, std::move(cues)});
}

Status AudioBus::stop_wav(std::optional<std::string> handle) {
    return send_after_setup(ap::StopWav{std::move(handle)});
}

Status AudioBus::stop_mp3(std::optional<std::string> handle) {
    return send_after_setup(ap::StopMp3{std::move(handle)});
}

Status AudioBus::fade_mp3(std::string handle, std::string direction, float duration_secs) {
    return send_after_setup(ap::FadeMp3{std::move(handle), std::move(direction), duration_secs});
}

// ---- the music bank's songs

Status AudioBus::play_music(std::string song, std::optional<bool> loop_override) {
    return send_after_setup(ap::PlayMusic{std::move(song), 0, loop_override});
}

Status AudioBus::stop_music() {
    return send_after_setup(ap::StopMusic{});
}

Status AudioBus::pause_music() {
    return send_after_setup(ap::PauseMusic{});
}

Status AudioBus::resume_music() {
    return send_after_setup(ap::ResumeMusic{});
}

Status AudioBus::fade_music(std::string song, std::string direction, float duration_secs) {
    return send_after_setup(ap::FadeMusic{std::move(song), std::move(direction), duration_secs});
}

// The template's body stands in this source file, so callers with new Answer kinds belong here
// too. The request text serves the error message alone; an Error event gives its own message, and
// another kind becomes an unexpected response.
template <typename Answer>
Result<Answer> AudioBus::ask_after_setup(ap::AudioCommand command, std::string_view request) {
    VELTO_TRY(ensure_initialized());
    Result<ap::AudioEvent> answer = sink_->send_blocking(std::move(command));
    if (!answer) return std::move(answer).take_error();
    if (const auto* wanted = std::get_if<Answer>(&*answer)) return *wanted;
    if (const auto* error = std::get_if<aev::Error>(&*answer)) return make_error(error->message);
    return make_error(unexpected(request, *answer));
}

Result<bool> AudioBus::music_playing() {
    Result<aev::MusicPlayingState> state =
        ask_after_setup<aev::MusicPlayingState>(ap::QueryMusicPlaying{}, "QueryMusicPlaying");
    if (!state) return std::move(state).take_error();
    return state->playing;
}

Result<std::uint32_t> AudioBus::music_position() {
    Result<aev::MusicPosition> position =
        ask_after_setup<aev::MusicPosition>(ap::QueryMusicPosition{}, "QueryMusicPosition");
    if (!position) return std::move(position).take_error();
    return position->position_ticks;
}

Result<std::uint32_t> AudioBus::music_length(std::string song) {
    Result<aev::MusicLength> length = ask_after_setup<aev::MusicLength>(
        ap::QueryMusicLength{std::move(song)}, "QueryMusicLength");
    if (!length) return std::move(length).take_error();
    return length->length_ticks;
}

// ---- instruments

Status AudioBus::set_instrument_mode(std::string mode) {
    return send_after_setup(ap::SetInstrumentMode{std::move(mode)});
}

Status AudioBus::set_instrument_wav(std::uint32_t instrument, std::optional<std::uint32_t> layer,
                                    std::string handle, std::uint8_t base_note,
                                    std::optional<ap::LoopPoints> loop) {
    return send_after_setup(
        ap::SetInstrumentWav{instrument, std::move(handle), layer, base_note, loop});
}

Status AudioBus::stop_all() {
    // Without this check the first stop would run the setup, sending Initialize and preloading the
    // bank just to stop nothing. After it, the three results are dropped so that one failed send
    // does not keep the others from being tried.
    if (!initialized_.load()) return ok_status();
    (void)stop_wav(std::nullopt);
    (void)stop_mp3(std::nullopt);
    (void)stop_play();
    return ok_status();
}

}  // namespace velto::core
