// The music bank file (music.vbm): songs as arrangements of patterns, each pattern a set of
// MML tracks with a channel, an instrument and a volume, read strictly from JSON.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::audio {

struct TrackDefinition {
    std::uint8_t channel = 0;  // counted from 1; 0 stays 0
    std::uint32_t instrument = 0;
    std::uint8_t volume = 0;  // the MML volume is volume / 7
    double pan = 0;           // kept; no effect
    std::string notes;        // MML
    std::optional<std::string> name;
    bool repeat = false;  // kept; no effect
};

struct PatternDefinition {
    std::optional<std::uint32_t> length;  // kept; a pattern lasts as long as its longest track
    std::vector<TrackDefinition> tracks;
};

struct ArrangementStep {
    std::string pattern;
    std::uint32_t repeat = 1;       // 0 counts as 1
    std::vector<std::string> with;  // further patterns played at the same time
};

struct SongDefinition {
    std::string name;
    std::uint32_t tempo = 120;
    bool loop = false;
    std::array<std::uint32_t, 2> time_signature{4, 4};  // kept; no effect
    std::map<std::string, PatternDefinition> patterns;
    std::vector<ArrangementStep> arrangement;
};

struct MusicBank {
    std::map<std::string, SongDefinition> songs;  // key: the name programs play it by
};

// Strict reading; the error is the reader's fault description with its line and column.
[[nodiscard]] Result<MusicBank> parse_music_bank(std::string_view json);

}  // namespace velto::audio
