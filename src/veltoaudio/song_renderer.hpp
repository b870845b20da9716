// Offline rendering of a music-bank song into a WAVE image in memory (44100 Hz, 16-bit stereo),
// through a private pool of 64 voices with the shared instruments and samples. A one-shot
// rendering ends 500 ms after the last note-off; a looping one is as long as the song and folds
// the 500 ms beyond its end back onto its start, so it repeats without a gap. The same song
// renders to the same bytes as long as the bank and the samples are unchanged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "veltoaudio/music_manager.hpp"
#include "veltobase/result.hpp"

namespace velto::audio {

// The most notes one song may hold for rendering.
inline constexpr std::size_t kMaxRenderedNotes = 1000000;

// Errors: "Song '<key>' not found", "Song has no notes", and the refusals of songs longer than
// kMaxRenderedSongMs or with more than kMaxRenderedNotes notes.
[[nodiscard]] Result<std::vector<std::uint8_t>> render_song_wav(const MusicManager& manager,
                                                                std::string_view key, bool loop);

}  // namespace velto::audio
