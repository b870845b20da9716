// The song table of the audio engine: music banks are read and every song compiled into timed
// MML tracks with its length; the song renderer and the music commands look songs up by key,
// without regard to letter case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltoaudio/music_bank.hpp"
#include "veltoaudio/synth/instrument_bank.hpp"
#include "veltoaudio/synth/sample_store.hpp"

namespace velto::audio {

// The longest song that is rendered, in milliseconds (10 minutes). A bank of a few bytes can
// describe songs of days; those load, but are refused when they are to be rendered.
inline constexpr std::uint32_t kMaxRenderedSongMs = 600000;
// The most track occurrences one bank load expands, over all its songs; songs beyond it are
// kept incomplete and refused when rendered.
inline constexpr std::size_t kMaxEventsPerLoad = std::size_t{1} << 18;

// One track occurrence: its MML text (shared between the repetitions of its pattern) and when
// it starts.
struct SongEvent {
    std::uint32_t start_ms = 0;
    std::uint8_t channel = 0;  // 0-based
    std::shared_ptr<const std::string> mml;
};

struct CompiledSong {
    SongDefinition definition;
    std::vector<SongEvent> events;  // arrangement order
    std::uint32_t length_ms = 0;    // saturating at 4294967295
    // False when expansion stopped early: past the rendering limit or over the event budget.
    bool complete = true;
    // Patterns the arrangement names that the song does not define, each once, in the order met;
    // their steps play without them.
    std::vector<std::string> missing_patterns;
};

// Compiles a song, expanding at most `event_budget` track occurrences (reduced by those used).
[[nodiscard]] CompiledSong compile_song(SongDefinition song, std::size_t& event_budget);

class MusicManager {
  public:
    // The renderer plays songs with the bank's instruments and, when there is a store, its
    // samples.
    MusicManager(std::shared_ptr<SharedInstrumentBank> bank, std::shared_ptr<SampleStore> samples);

    // Reads a bank and adds its songs, replacing those of the same key; their keys, in the
    // bank's order. On failure ("Failed to parse music bank: " and the reader's fault) the table
    // is unchanged.
    [[nodiscard]] Result<std::vector<std::string>> load_bank(std::string_view json);

    [[nodiscard]] const CompiledSong* find_song(std::string_view key) const;
    [[nodiscard]] bool has_song(std::string_view key) const { return find_song(key) != nullptr; }
    // The song's own loop setting; false for an unknown key.
    [[nodiscard]] bool song_loops(std::string_view key) const;
    [[nodiscard]] std::optional<std::uint32_t> song_length_ms(std::string_view key) const;
    // Every key, sorted.
    [[nodiscard]] std::vector<std::string> song_keys() const;

    [[nodiscard]] const std::shared_ptr<SharedInstrumentBank>& bank() const { return bank_; }
    [[nodiscard]] const std::shared_ptr<SampleStore>& samples() const { return samples_; }

  private:
    std::shared_ptr<SharedInstrumentBank> bank_;
    std::shared_ptr<SampleStore> samples_;
    std::unordered_map<std::string, CompiledSong> songs_;  // upper-cased keys
};

}  // namespace velto::audio
