/*
 * Turns a song's arrangement into a flat list of timed track starts and keeps the results in a
 * table under upper-cased keys. Loading parses the whole bank first, then compiles its songs one
 * after another against a shared event budget. Compiling reduces each pattern to MML texts and a
 * length, then walks the steps with a running offset in milliseconds. The lookups all go through
 * find_song, which folds the key the same way as loading does.
 */
#include "veltoaudio/music_manager.hpp"

#include <algorithm>

#include "veltoaudio/mml.hpp"
#include "veltobase/unicode_case.hpp"

namespace velto::audio {
namespace {

struct CompiledTrack {
    std::uint8_t channel;
    std::shared_ptr<const std::string> mml;
};

// A pattern's tracks with their headers, and the length of its longest track.
struct CompiledPattern {
    std::vector<CompiledTrack> tracks;
    std::uint32_t length = 0;
};

// The sum uses add_ms, so a very long track stops at the largest value and does not wrap to a
// short one.
std::uint32_t track_length_ms(const std::vector<MmlEvent>& events) {
    std::uint32_t total = 0;
    for (const MmlEvent& event : events) total = add_ms(total, event_duration(event));
    return total;
}

CompiledPattern compile_pattern(const SongDefinition& song, const PatternDefinition& pattern) {
    CompiledPattern out;
    for (const TrackDefinition& track : pattern.tracks) {
        // The header puts the song's settings in front of the notes, so notes that set their own
        // tempo, instrument or volume still override it. Tempo 120, instrument 5 and volume 100
        // give "T120 I5 V14 ", since 100 / 7 is 14.
        auto text = std::make_shared<std::string>(
            "T" + std::to_string(song.tempo) + " I" + std::to_string(track.instrument) + " V" +
            std::to_string(track.volume / 7) + " " + track.notes);
        MmlState state;
        // Measured on the text with its header, because the tempo decides how long the notes last.
        out.length = std::max(out.length, track_length_ms(parse_mml(state, *text)));
        // Channel 1 becomes 0 and channel 2 becomes 1; a 0 is kept, since subtracting from it
        // would wrap to 255.
        out.tracks.push_back({static_cast<std::uint8_t>(track.channel == 0 ? 0 : track.channel - 1),
                              std::move(text)});
    }
    return out;
}

}  // namespace

CompiledSong compile_song(SongDefinition song, std::size_t& event_budget) {
    CompiledSong out;
    // Every step naming a pattern compiles it the same way, so each is compiled once.
    std::map<std::string_view, CompiledPattern> compiled;
    auto pattern = [&](const std::string& name) -> const CompiledPattern* {
        const auto found = song.patterns.find(name);
        if (found == song.patterns.end()) {
            if (std::find(out.missing_patterns.begin(), out.missing_patterns.end(), name) ==
                out.missing_patterns.end())
                out.missing_patterns.push_back(name);
            return nullptr;
        }
        // The key is a view of the name inside song.patterns, so song must not be moved or changed
        // while compiled is in use. Map nodes do not move, which keeps the returned pointers good
        // as more patterns are added.
        auto [it, fresh] = compiled.try_emplace(found->first);
        if (fresh) it->second = compile_pattern(song, found->second);
        return &it->second;
    };

    std::uint32_t offset = 0;
    std::vector<const CompiledPattern*> group;
    for (const ArrangementStep& step : song.arrangement) {
        // 64 bits wide, so that the product of remaining repeats and group length below cannot
        // overflow.
        const std::uint64_t count = step.repeat == 0 ? 1 : step.repeat;
        group.clear();
        std::uint32_t group_length = 0;
        std::size_t group_tracks = 0;
        // Index 0 is the step's own pattern, the later ones are its companions; the longest of
        // them sets when the next repetition starts.
        for (std::size_t i = 0; i <= step.with.size(); ++i) {
            const CompiledPattern* p = pattern(i == 0 ? step.pattern : step.with[i - 1]);
            if (!p) continue;
            group.push_back(p);
            group_length = std::max(group_length, p->length);
            group_tracks += p->tracks.size();
        }
        if (group_tracks == 0) continue;  // however often it repeats, it adds nothing
        for (std::uint64_t rep = 0; rep < count; ++rep) {
            // Checked before each repetition, so a group is expanded whole or not at all. A group
            // of 2 tracks lasting 2000 ms, repeated 3 times, starts at 0, 2000 and 4000 and takes
            // 6 from the budget. Groups of length 0 never move the offset, but the budget still
            // ends their loop.
            if (out.complete && (offset > kMaxRenderedSongMs || group_tracks > event_budget))
                out.complete = false;
            if (!out.complete) {
                // The rest only lengthens the song; its events would never be rendered.
                offset = add_ms(offset, (count - rep) * std::uint64_t{group_length});
                break;
            }
            for (const CompiledPattern* p : group)
                for (const CompiledTrack& track : p->tracks)
                    out.events.push_back({offset, track.channel, track.mml});
            event_budget -= group_tracks;
            offset = add_ms(offset, group_length);
        }
    }
    out.length_ms = offset;
    // Moved last, because the steps and patterns are read up to here.
    out.definition = std::move(song);
    return out;
}

MusicManager::MusicManager(std::shared_ptr<SharedInstrumentBank> bank,
                           std::shared_ptr<SampleStore> samples)
    : bank_(std::move(bank)), samples_(std::move(samples)) {}

Result<std::vector<std::string>> MusicManager::load_bank(std::string_view json) {
    auto bank = parse_music_bank(json);
    if (!bank.ok()) return make_error("Failed to parse music bank: " + bank.error());
    std::size_t budget = kMaxEventsPerLoad;
    std::vector<std::string> keys;
    // One budget serves all songs, so an early large song can leave later ones incomplete. Keys
    // differing only in case meet in one entry, where the later song wins.
    for (auto& [key, song] : bank->songs) {
        keys.push_back(unicode::to_upper(key));
        songs_.insert_or_assign(keys.back(), compile_song(std::move(song), budget));
    }
    return keys;
}

// A later load of the same key overwrites the song behind the returned pointer.
const CompiledSong* MusicManager::find_song(std::string_view key) const {
    const auto found = songs_.find(unicode::to_upper(key));
    return found == songs_.end() ? nullptr : &found->second;
}

bool MusicManager::song_loops(std::string_view key) const {
    const CompiledSong* song = find_song(key);
    return song && song->definition.loop;
}

std::optional<std::uint32_t> MusicManager::song_length_ms(std::string_view key) const {
    const CompiledSong* song = find_song(key);
    if (!song) return std::nullopt;
    return song->length_ms;
}

std::vector<std::string> MusicManager::song_keys() const {
    std::vector<std::string> keys;
    keys.reserve(songs_.size());
    for (const auto& [key, song] : songs_) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace velto::audio
