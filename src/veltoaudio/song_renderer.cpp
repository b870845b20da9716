/*
 * Turns a compiled song into a list of notes with absolute millisecond times, plays that list
 * through a pool of voices and wraps the mixed samples in a WAVE header. The renderer relies on
 * the notes being sorted by start time. It advances in stretches during which no note starts or
 * ends. The bank's lock is held only while an instrument is copied out, so the sound itself is
 * computed without it.
 */
#include "veltoaudio/song_renderer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <optional>

#include "veltoaudio/mml.hpp"
#include "veltoaudio/synth/dsp_math.hpp"
#include "veltoaudio/synth/note_setup.hpp"
#include "veltoaudio/synth/voice.hpp"

namespace velto::audio {
namespace {

// At most 64, because sounding_ keeps one bit for each voice in a 64-bit word.
constexpr std::size_t kVoices = 64;
constexpr std::uint32_t kTailMs = 500;
constexpr double kMsPerFrame = 1000.0 / 44100.0;
constexpr double kMasterGain = 0.8;
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;  // the RIFF size field holds D + 36

struct RenderNote {
    double velocity;
    std::uint32_t start_ms;
    std::uint32_t end_ms;
    std::uint32_t instrument;
    std::uint8_t channel;
    std::uint8_t note;
};

// Records no voice index: the note-off looks its voice up again by channel and note, since the
// voice may have been taken over meanwhile.
struct ActiveNote {
    std::uint32_t end_ms;
    std::uint8_t channel;
    std::uint8_t note;
};

struct Collected {
    std::vector<RenderNote> notes;
    std::uint32_t max_end = 0;  // where the last event of any track ends, rests included
};

// Parses each event with a fresh MmlState, so nothing set in one event carries into the next.
// Notes come out in event order, not in time order, which is why the caller sorts them.
Result<Collected> collect_notes(const CompiledSong& song) {
    Collected out;
    for (const SongEvent& event : song.events) {
        MmlState state;
        std::uint32_t t = event.start_ms;
        for (const MmlEvent& e : parse_mml(state, *event.mml)) {
            if (const auto* n = std::get_if<mml::Note>(&e)) {
                out.notes.push_back(
                    {n->volume, t, add_ms(t, n->gate), n->instrument, event.channel, n->note});
            } else if (const auto* c = std::get_if<mml::Chord>(&e)) {
                for (const mml::ChordNote& cn : c->notes)
                    out.notes.push_back(
                        {cn.volume, t, add_ms(t, c->gate), cn.instrument, event.channel, cn.note});
            }
            // Time moves on by the event's duration, not by the gate: a note at 1000 ms with
            // duration 500 and gate 400 ends at 1400, and the next event starts at 1500.
            t = add_ms(t, event_duration(e));
            if (out.notes.size() > kMaxRenderedNotes)
                return make_error("Song has more than " + std::to_string(kMaxRenderedNotes) +
                                  " notes, more than can be rendered");
        }
        out.max_end = std::max(out.max_end, t);
    }
    return out;
}

// Milliseconds to frames, truncated toward zero.
std::uint64_t frames_of(std::uint32_t ms) {
    return saturating_index(static_cast<double>(ms) / 1000.0 * 44100.0);
}

// The f32 narrowing and 16-bit conversion of one mixed channel value.
std::int16_t to_sample(double mixed) {
    // A mixed value of 1.0 becomes 0.8 after the gain, about 0.7256 after soft_clip and 23775 as a
    // sample.
    const float narrowed = static_cast<float>(soft_clip(mixed * kMasterGain));
    // NaN passes through soft_clip and would pass the clamps too, and converting it to an integer
    // is undefined.
    if (std::isnan(narrowed)) return 0;
    const float scaled =
        std::clamp(std::clamp(narrowed, -1.0f, 1.0f) * 32767.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(scaled);
}

// Serves for one run: next_ only moves forward. Expects notes sorted by start_ms, and the manager
// must outlive it.
class Renderer {
  public:
    Renderer(const MusicManager& manager, std::vector<RenderNote> notes)
        : manager_(manager), notes_(std::move(notes)) {}

    std::vector<std::int16_t> run(std::uint64_t frame_count) {
        std::vector<std::int16_t> out;
        out.reserve(2 * frame_count);
        std::vector<double> left;
        std::vector<double> right;
        std::uint64_t i = 0;
        while (i < frame_count) {
            const std::uint32_t now = ms_at(i);
            // Note-offs come before the starts of the same frame, so a repeated note releases the
            // old voice and not the one just started.
            if (now >= earliest_end_) note_offs(now);
            while (next_ < notes_.size() && notes_[next_].start_ms <= now) {
                const RenderNote& n = notes_[next_++];
                start(n);
                active_.push_back({n.end_ms, n.channel, n.note});
                earliest_end_ = std::min(earliest_end_, n.end_ms);
            }
            // Up to the next frame at which a note starts or ends, the voices play on their own:
            // each renders that stretch at once, added into the mix in index order as before.
            std::uint64_t end = frame_count;
            if (next_ < notes_.size()) end = std::min(end, first_frame_at(notes_[next_].start_ms));
            if (earliest_end_ != kNever) end = std::min(end, first_frame_at(earliest_end_));
            // A note whose gate is zero puts the boundary at or before frame i; at least one frame
            // is rendered so that the loop advances.
            end = std::max(end, i + 1);
            const std::size_t n = static_cast<std::size_t>(end - i);
            left.assign(n, 0.0);
            right.assign(n, 0.0);
            // Walks a copy of the bits, lowest first, so clearing a bit of sounding_ inside the
            // loop does not disturb it. The fixed order matters because floating-point sums depend
            // on it.
            for (std::uint64_t mask = sounding_; mask != 0; mask &= mask - 1) {
                const int v = std::countr_zero(mask);
                voices_[v].render_add(left.data(), right.data(), n);
                if (voices_[v].state() == VoiceState::Free) sounding_ &= ~(std::uint64_t{1} << v);
            }
            for (std::size_t k = 0; k < n; ++k) {
                out.push_back(to_sample(left[k]));
                out.push_back(to_sample(right[k]));
            }
            i = end;
        }
        for (Voice& voice : voices_) voice.reset();
        return out;
    }

  private:
    static constexpr std::uint32_t kNever = 0xFFFFFFFFu;

    // The whole millisecond at frame i.
    static std::uint32_t ms_at(std::uint64_t i) {
        return static_cast<std::uint32_t>(
            std::clamp(static_cast<double>(i) * kMsPerFrame, 0.0, 4294967295.0));
    }
    // The first frame whose millisecond reaches t.
    static std::uint64_t first_frame_at(std::uint32_t t) {
        // The division is only an estimate; the loops below step it until it agrees with ms_at.
        // For 1 ms it gives 44, but ms_at(44) is 0, so the result is 45.
        auto j = static_cast<std::uint64_t>(static_cast<double>(t) / kMsPerFrame);
        while (j > 0 && ms_at(j - 1) >= t) --j;
        while (ms_at(j) < t) ++j;
        return j;
    }

    // Releases the voices of the notes that have ended and closes the gaps in active_ in place;
    // kept never passes the entry being read. The earliest remaining end is found anew, or kNever
    // when no note is left.
    void note_offs(std::uint32_t now) {
        std::uint32_t earliest = kNever;
        std::size_t kept = 0;
        for (const ActiveNote& entry : active_) {
            if (entry.end_ms > now) {
                active_[kept++] = entry;
                earliest = std::min(earliest, entry.end_ms);
                continue;
            }
            for (Voice& voice : voices_) {
                if (voice.state() == VoiceState::Playing && voice.channel() == entry.channel &&
                    voice.note() == entry.note) {
                    voice.release();
                    // One note-off releases one voice, so the same note sounding twice on a
                    // channel needs both of its ends.
                    break;
                }
            }
        }
        active_.resize(kept);
        earliest_end_ = earliest;
    }

    std::optional<std::size_t> first_in(VoiceState state) const {
        for (std::size_t v = 0; v < kVoices; ++v)
            if (voices_[v].state() == state) return v;
        return std::nullopt;
    }

    void start(const RenderNote& n) {
        std::optional<InstrumentDefinition> definition;
        std::vector<std::optional<SampleSlot>> slots;
        {
            std::shared_lock lock(manager_.bank()->mutex);
            const InstrumentBank& bank = manager_.bank()->bank;
            const InstrumentDefinition* found = bank.find_instrument(n.instrument);
            if (!found) return;
            // Copied, because the pointer leads into the bank, which may change once the lock is
            // gone.
            definition = *found;
            if (manager_.samples())
                slots = sample_slots(bank, *manager_.samples(), n.instrument,
                                     definition->layers.size());
        }
        std::size_t v;
        if (const auto free = first_in(VoiceState::Free)) {
            v = *free;
        } else {
            // With no free voice, the lowest releasing one is taken, and voice 0 when all 64 are
            // playing.
            v = first_in(VoiceState::Releasing).value_or(0);
            voices_[v].fast_release();
        }
        // Gives each layer a slot, empty where there is no sample store.
        slots.resize(definition->layers.size());
        start_voice(voices_[v], *definition, slots, n.channel, n.note, n.velocity);
        sounding_ |= std::uint64_t{1} << v;
    }

    const MusicManager& manager_;
    std::vector<RenderNote> notes_;
    std::size_t next_ = 0;
    std::vector<ActiveNote> active_;
    std::uint32_t earliest_end_ = kNever;
    std::array<Voice, kVoices> voices_{};
    std::uint64_t sounding_ = 0;  // voices that are not free
};

// Low byte first, as RIFF wants: 44100 is 0xAC44 and is written as 44 AC.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
// The array of five admits four-letter literals only; the terminating zero is not written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

// The 32-bit size holds because render_song_wav has already refused anything above kMaxDataBytes.
std::vector<std::uint8_t> wave_image(const std::vector<std::int16_t>& samples) {
    const auto data_bytes = static_cast<std::uint32_t>(2 * samples.size());
    std::vector<std::uint8_t> out;
    out.reserve(44 + std::size_t{data_bytes});
    put_tag(out, "RIFF");
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // header and the data.
    put32(out, data_bytes + 36);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // integer PCM
    put16(out, 2);  // channels
    put32(out, 44100);
    put32(out, 44100 * 4);
    put16(out, 4);  // bytes per frame
    put16(out, 16);
    put_tag(out, "data");
    put32(out, data_bytes);
    out.resize(44 + std::size_t{data_bytes});
    std::uint8_t* at = out.data() + 44;
    for (const std::int16_t s : samples) {
        const auto v = static_cast<std::uint16_t>(s);
        *at++ = static_cast<std::uint8_t>(v);
        *at++ = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> render_song_wav(const MusicManager& manager, std::string_view key,
                                                  bool loop) {
    const CompiledSong* song = manager.find_song(key);
    if (!song) return make_error("Song '" + std::string(key) + "' not found");
    if (!song->complete || song->length_ms > kMaxRenderedSongMs)
        return make_error("Song is longer than " + std::to_string(kMaxRenderedSongMs / 60000) +
                          " minutes, the longest that is rendered");

    auto collected = collect_notes(*song);
    if (!collected.ok()) return std::move(collected).take_error();
    std::vector<RenderNote>& notes = collected->notes;
    if (notes.empty()) return make_error("Song has no notes");
    // Stable, so notes starting together keep their collected order and get the same voices on
    // each rendering.
    std::stable_sort(notes.begin(), notes.end(), [](const RenderNote& a, const RenderNote& b) {
        return a.start_ms < b.start_ms;
    });

    // A trailing rest counts only when looping: with the last note ending at 1400 ms and a rest up
    // to 2000, the loop lasts 2000 and the one-shot 1400, each before the tail.
    std::uint32_t length = collected->max_end;
    if (!loop) {
        length = 0;
        for (const RenderNote& n : notes) length = std::max(length, n.end_ms);
    }
    const std::uint64_t frame_count = frames_of(add_ms(length, kTailMs));
    if (frame_count * 4 > kMaxDataBytes) return make_error("Song is too long for a WAVE file");

    std::vector<std::int16_t> samples = Renderer(manager, std::move(notes)).run(frame_count);

    if (loop) {
        // Index of the first sample past the loop point. It is even, so left is folded onto left.
        // A 1000 ms song has j = 88200 and h = 132300, and its last 44100 samples are added to the
        // start.
        const std::uint64_t j = 2 * frames_of(length);
        const std::uint64_t h = samples.size();
        if (j > 0 && j < h) {
            // A song shorter than the tail takes only as many tail samples as it has itself; the
            // rest is dropped.
            for (std::uint64_t k = 0; k < std::min(j, h - j); ++k)
                samples[k] = static_cast<std::int16_t>(
                    std::clamp<int>(samples[k] + samples[j + k], -32768, 32767));
            samples.resize(j);
        }
    }
    return wave_image(samples);
}

}  // namespace velto::audio
