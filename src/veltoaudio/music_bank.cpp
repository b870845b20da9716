/*
 * Maps the JSON text of a music bank onto its structs. Each describe_json pairs JSON keys with
 * members and gives the defaults, and parse_music_bank reads a whole MusicBank through them: songs
 * hold patterns and an arrangement, and patterns hold tracks.
 */
#include "veltoaudio/music_bank.hpp"

#include "veltobase/json_record.hpp"

namespace velto::audio {

using json::defaulted;
using json::optional;
using json::required;

auto describe_json(json::For<TrackDefinition>) {
    using T = TrackDefinition;
    // A track without "pan" gets 0.0 and one without "repeat" plays as not repeating. "name" is
    // optional and has no default value.
    return json::record("TrackDefinition", required("channel", &T::channel),
                        required("instrument", &T::instrument), required("volume", &T::volume),
                        defaulted("pan", &T::pan, 0.0), required("notes", &T::notes),
                        optional("name", &T::name), defaulted("repeat", &T::repeat, false));
}

auto describe_json(json::For<PatternDefinition>) {
    using P = PatternDefinition;
    return json::record("PatternDefinition", optional("length", &P::length),
                        required("tracks", &P::tracks));
}

auto describe_json(json::For<ArrangementStep>) {
    using A = ArrangementStep;
    // A step needs only its pattern: it then has a repeat of 1 and an empty "with" list.
    return json::record("ArrangementStep", required("pattern", &A::pattern),
                        defaulted("repeat", &A::repeat, 1),
                        defaulted("with", &A::with, std::vector<std::string>{}));
}

auto describe_json(json::For<SongDefinition>) {
    using S = SongDefinition;
    // The default tempo of 120 matches that of MmlState. JSON keys may differ from member names,
    // as "timeSignature" does.
    return json::record(
        "SongDefinition", required("name", &S::name), defaulted("tempo", &S::tempo, 120),
        defaulted("loop", &S::loop, false),
        defaulted("timeSignature", &S::time_signature, std::array<std::uint32_t, 2>{4, 4}),
        required("patterns", &S::patterns), required("arrangement", &S::arrangement));
}

auto describe_json(json::For<MusicBank>) {
    return json::record("MusicBank", required("songs", &MusicBank::songs));
}

// Steps are not matched against the song's patterns here; LoadMusicBank warns about the missing
// ones after loading.
Result<MusicBank> parse_music_bank(std::string_view text) {
    return json::read<MusicBank>(text);
}

}  // namespace velto::audio
