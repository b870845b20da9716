// The audio bus: the interpreter's only road to the audio engine, shared by every context of a
// run (timers, threads, event handlers).
//
// Each operation turns its arguments into one AudioCommand and sends it on the audio channel,
// either without waiting or as a blocking request (loads and foreground PLAY). Besides sending,
// the bus announces itself once (`Initialize`, then the game's instruments.vbi samples and bank),
// reads sound files into `data:` URLs typed by their extension, sends clip bytes only while the
// engine is not known to hold them (content keys, one retry on CacheMiss), and remembers which
// handles it loaded so that the statements can refuse to play one that never was.
//
// Every operation is safe from several threads; no lock is held while a command is sent or a
// request waits. Failures are texts for the calling statement to report.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/result.hpp"
#include "veltocache/asset_cache.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

using AudioChannelHandle = std::shared_ptr<audioproto::AudioMessageChannel>;

// The default instrument bank of a game folder, preloaded at the bus's first use.
inline constexpr std::string_view kDefaultInstrumentBank = "instruments.vbi";

// A sound file ready to travel: its bytes as a Base64 `data:` URL and their format.
struct SoundData {
    std::string url;
    audioproto::AudioFormat format = audioproto::AudioFormat::Wav;
};

class AudioBus {
  public:
    // Starts from the content keys that the process-wide asset cache holds now; sends nothing.
    AudioBus(AudioChannelHandle sink, std::shared_ptr<FileAccess> files);

    // ---- first use
    [[nodiscard]] bool is_initialized() const { return initialized_.load(); }
    // Sends Initialize once, then preloads the default bank. A failed send leaves the bus fresh.
    Status ensure_initialized();
    // Preloads instruments.vbi when the game has one; a failure is logged, never returned.
    void load_default_instrument_bank();
    // Loads and binds the samples a bank names, then sends the bank itself (bank_preload.cpp).
    Status preload_bank_sample_wavs(std::string_view bank_path);

    // ---- tones and MML
    Status play_sound(double frequency, double duration_ticks);
    Status beep();
    // Waits until the engine has played the whole sequence.
    Status play_mml(std::string mml);
    Status play_mml_background(std::string mml);
    Status stop_play();

    // ---- clips
    [[nodiscard]] Result<SoundData> read_sound_file(std::string_view path);
    Status load_sound(std::string_view path, std::string_view handle);
    // Sends the URL's bytes under the handle, or only their key when the engine holds them.
    Status load_audio_data(std::string_view handle, std::string url,
                           audioproto::AudioFormat format);
    // Forgets the handle (even when the send then fails) and sends UnloadSound.
    Status unload_sound(std::string handle);
    [[nodiscard]] bool is_sound_loaded(std::string_view handle) const;
    Status play_wav(std::string handle, bool looping, float volume, float pan_x, float pan_y);
    Status play_mp3(std::string handle, bool looping, float volume, std::vector<float> cues);
    // No handle: every WAV (MP3) clip.
    Status stop_wav(std::optional<std::string> handle);
    Status stop_mp3(std::optional<std::string> handle);
    Status fade_mp3(std::string handle, std::string direction, float duration_secs);

    // ---- the music bank's songs
    Status play_music(std::string song, std::optional<bool> loop_override);
    Status stop_music();
    Status pause_music();
    Status resume_music();
    Status fade_music(std::string song, std::string direction, float duration_secs);
    // The song that plays now, as the engine answers: whether one plays, its position and a
    // song's length, in ticks of 125 ms (0 for a song the bank does not have).
    [[nodiscard]] Result<bool> music_playing();
    [[nodiscard]] Result<std::uint32_t> music_position();
    [[nodiscard]] Result<std::uint32_t> music_length(std::string song);

    // ---- instruments
    Status set_instrument_mode(std::string mode);
    Status set_instrument_wav(std::uint32_t instrument, std::optional<std::uint32_t> layer,
                              std::string handle, std::uint8_t base_note,
                              std::optional<audioproto::LoopPoints> loop);

    // Stops every clip and the MML player; does nothing before first use. Always succeeds.
    Status stop_all();

    // The next event the engine raised on its own (clip ends, MP3 cues), for the runtime tick.
    Result<std::optional<audioproto::AudioEvent>> try_recv_event() {
        return sink_->try_recv_event();
    }

  private:
    // The first-use step, then a send without waiting.
    Status send_after_setup(audioproto::AudioCommand command);
    // The first-use step, then a request whose answer must be of kind `Answer`.
    template <typename Answer>
    Result<Answer> ask_after_setup(audioproto::AudioCommand command, std::string_view request);
    void remember_loaded(std::string_view handle, const std::optional<std::string>& key);

    struct HandleHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    AudioChannelHandle sink_;
    std::shared_ptr<FileAccess> files_;
    cache::AssetCache sent_keys_;
    mutable std::mutex loaded_mutex_;
    std::unordered_set<std::string, HandleHash, std::equal_to<>> loaded_sounds_;
    std::atomic<bool> initialized_{false};
};

}  // namespace velto::core
