/*
 * Derives timed mouth shapes from a sound. analyze_lipsync decodes the bytes,
 * classify_lipsync_frames gives one cue per overlapping frame, smooth_lipsync_cues removes short
 * flickers and keeps only the changes, and lipsync_frames_to_objects makes the resulting array. A
 * frame that is too quiet or has too little energy between 300 and 3500 Hz gets 'X'; for the
 * others shape_of picks a letter from band energies, two spectral peaks and the zero-crossing
 * rate.
 */
#include "veltocore/audio/lipsync.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>

#include "veltocore/audio/audio_file_decoder.hpp"

namespace velto::core {
namespace {

// Must stay a power of two: the bit reversal and the doubling stages of Fft depend on it. For real
// input the spectrum above kFrame / 2 only mirrors the lower half, so kBins stops there.
constexpr std::size_t kFrame = 1024;
constexpr std::size_t kHop = 512;
constexpr std::size_t kBins = kFrame / 2;
constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

// An in-place radix-2 FFT of 1024 points without normalisation, with its twiddle factors and
// bit-reversal table made once per analysis.
class Fft {
  public:
    Fft() : twiddles_(kFrame / 2), reversed_(kFrame) {
        for (std::size_t k = 0; k < kFrame / 2; ++k) {
            const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / kFrame;
            twiddles_[k] = {static_cast<float>(std::cos(angle)),
                            static_cast<float>(std::sin(angle))};
        }
        for (std::size_t i = 0; i < kFrame; ++i) {
            std::size_t r = 0;
            // Reverses the ten index bits: 1 becomes 512, and 3 becomes 768.
            for (std::size_t bit = 1, from = i; bit < kFrame; bit <<= 1, from >>= 1)
                r = r << 1 | (from & 1);
            reversed_[i] = r;
        }
    }

    void run(std::vector<std::complex<float>>& x) const {
        // The i < reversed_[i] test swaps each pair once; a second swap would undo the first.
        for (std::size_t i = 0; i < kFrame; ++i)
            if (i < reversed_[i]) std::swap(x[i], x[reversed_[i]]);
        for (std::size_t half = 1; half < kFrame; half <<= 1) {
            const std::size_t step = kFrame / (2 * half);
            for (std::size_t start = 0; start < kFrame; start += 2 * half) {
                for (std::size_t k = 0; k < half; ++k) {
                    const std::complex<float> t = twiddles_[k * step] * x[start + k + half];
                    x[start + k + half] = x[start + k] - t;
                    x[start + k] += t;
                }
            }
        }
    }

  private:
    std::vector<std::complex<float>> twiddles_;
    std::vector<std::size_t> reversed_;
};

// A bin index from a frequency, saturated at 0 and at the largest index type.
std::size_t bin_of(float value) {
    // Written as a negation so that NaN also gives 0; converting NaN or a too large float to an
    // integer is undefined.
    if (!(value > 0)) return 0;
    if (value >= static_cast<float>(std::numeric_limits<std::size_t>::max()))
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(value);
}

struct BinRange {
    std::size_t first;
    std::size_t end;
};

// A bin is sample_rate / 1024 wide. At 44100 Hz that is about 43.07 Hz, so 300 to 900 covers bins
// 6 to 20. Clamping the end can leave an empty range: at 8000 Hz the 4000 to 10000 band has first
// and end both at 512, and band_energy and peak_frequency then give 0.
BinRange bins_between(float sample_rate, float low, float high) {
    const float width = sample_rate / (2.0f * static_cast<float>(kBins));
    return {bin_of(std::floor(low / width)), std::min(kBins, bin_of(std::ceil(high / width)))};
}

float band_energy(const std::vector<float>& magnitudes, float sample_rate, float low, float high) {
    const BinRange r = bins_between(sample_rate, low, high);
    float sum = 0.0f;
    for (std::size_t i = r.first; i < r.end; ++i) sum += magnitudes[i] * magnitudes[i];
    return r.first < r.end ? std::sqrt(sum) : 0.0f;
}

// The frequency of the strongest bin of the band; the band's first bin when none is above 0.
float peak_frequency(const std::vector<float>& magnitudes, float sample_rate, float low,
                     float high) {
    const BinRange r = bins_between(sample_rate, low, high);
    if (r.first >= r.end) return 0.0f;
    std::size_t peak = r.first;
    float strongest = 0.0f;
    for (std::size_t i = r.first; i < r.end; ++i) {
        if (magnitudes[i] > strongest) {
            strongest = magnitudes[i];
            peak = i;
        }
    }
    return static_cast<float>(peak) * (sample_rate / (2.0f * static_cast<float>(kBins)));
}

char shape_of(const float* frame, const std::vector<float>& magnitudes, float sample_rate) {
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < kFrame; ++i)
        crossings += (frame[i - 1] >= 0.0f) != (frame[i] >= 0.0f) ? 1 : 0;
    const float zcr = static_cast<float>(crossings) / static_cast<float>(kFrame - 1);
    const float low = band_energy(magnitudes, sample_rate, 300, 900);
    const float mid = band_energy(magnitudes, sample_rate, 900, 2500);
    const float high = band_energy(magnitudes, sample_rate, 4000, 10000);
    const float vlow = band_energy(magnitudes, sample_rate, 80, 300);
    const float total = low + mid + high + vlow + kEpsilon;
    const float hr = high / total;
    const float mr = mid / total;
    const float f1 = peak_frequency(magnitudes, sample_rate, 300, 900);
    const float f2 = peak_frequency(magnitudes, sample_rate, 900, 2500);
    // The first match wins, so the order matters. With hr below both limits, f1 = 580 and f2 =
    // 1100 give 'A' if the low band holds more than a quarter of the total, otherwise 'B'.
    if (hr > 0.45f) return 'D';
    if (hr > 0.35f && zcr > 0.2f) return 'D';
    if (f1 > 550 && f2 < 1500 && low / total > 0.25f) return 'A';
    if (f1 > 350 && f1 < 600 && f2 < 1200) return 'B';
    if (f1 < 400 && f2 < 1100 && mr < 0.3f) return 'F';
    if (f1 < 500 && f2 > 1800) return 'C';
    if (mr > 0.35f && f2 > 1500) return 'C';
    return 'E';
}

}  // namespace

std::vector<LipsyncCue> classify_lipsync_frames(std::span<const float> samples,
                                                std::uint32_t sample_rate, float sensitivity) {
    // Higher sensitivity lowers both thresholds. At 0.5 the level limit is 10^(-1.75), about
    // 0.018, and the band limit is 1; at 1 they are 0.001 and 0, so the band test rejects nothing.
    const float s = std::clamp(sensitivity, 0.0f, 1.0f);
    const float silence = std::pow(10.0f, (-50.0f * s - 10.0f) / 20.0f);
    const float speech = 2.0f * (1.0f - s);
    const auto rate = static_cast<float>(sample_rate);
    const Fft fft;
    std::vector<float> window(kFrame);
    for (std::size_t l = 0; l < kFrame; ++l)
        window[l] = 0.5f * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> *
                                            static_cast<float>(l) / static_cast<float>(kFrame)));

    std::vector<LipsyncCue> cues;
    std::vector<std::complex<float>> spectrum(kFrame);
    std::vector<float> magnitudes(kBins);
    // Only whole frames count: 1536 samples give frames at 0 and 512, and fewer than 1024 give no
    // cue.
    for (std::size_t start = 0; start + kFrame <= samples.size(); start += kHop) {
        const float* frame = samples.data() + start;
        const float time = static_cast<float>(start) / rate;
        float squares = 0.0f;
        for (std::size_t i = 0; i < kFrame; ++i) squares += frame[i] * frame[i];
        const float rms = std::sqrt(squares * (1.0f / static_cast<float>(kFrame)));
        if (silence > rms) {
            cues.push_back({time, 'X'});
            continue;
        }
        for (std::size_t i = 0; i < kFrame; ++i) spectrum[i] = {frame[i] * window[i], 0.0f};
        fft.run(spectrum);
        // The magnitudes are not normalised; scaling them would shift the meaning of the speech
        // limit.
        for (std::size_t i = 0; i < kBins; ++i) magnitudes[i] = std::abs(spectrum[i]);
        if (speech > band_energy(magnitudes, rate, 300, 3500)) {
            cues.push_back({time, 'X'});
            continue;
        }
        cues.push_back({time, shape_of(frame, magnitudes, rate)});
    }
    return cues;
}

std::vector<LipsyncCue> smooth_lipsync_cues(const std::vector<LipsyncCue>& cues) {
    const std::size_t n = cues.size();
    std::vector<LipsyncCue> blips_gone(cues);
    // Reads the untouched cues and writes to the copy, so a replacement does not influence the
    // next one: A B A B A becomes A A B A A. The bound i + 1 < n also holds for an empty list.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const char prev = cues[i - 1].shape;
        if (cues[i].shape != prev && cues[i].shape != cues[i + 1].shape) blips_gone[i].shape = prev;
    }

    std::vector<LipsyncCue> runs_joined;
    runs_joined.reserve(n);
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start;
        while (end < n && blips_gone[end].shape == blips_gone[start].shape) ++end;
        const bool inner = start > 0 && end < n;
        for (std::size_t i = start; i < end; ++i) {
            LipsyncCue cue = blips_gone[i];
            // An inner run of one or two cues takes the shape before it, as already joined: AAA BB
            // CC DDD becomes seven A and three D. The first and last runs keep their shape,
            // however short.
            if (inner && end - start < 3) cue.shape = runs_joined.back().shape;
            runs_joined.push_back(cue);
        }
        start = end;
    }

    std::vector<LipsyncCue> changes;
    // Keeps the first cue of each run, whose time is when the shape starts.
    for (const LipsyncCue& cue : runs_joined)
        if (changes.empty() || changes.back().shape != cue.shape) changes.push_back(cue);
    return changes;
}

Value lipsync_frames_to_objects(const std::vector<LipsyncCue>& cues) {
    std::vector<Value> out;
    out.reserve(cues.size());
    for (const LipsyncCue& cue : cues) {
        Object entry = Object::make();
        // Members display in the order they were added.
        entry.insert("SHAPE$", Value::from_text(std::string(1, cue.shape)));
        entry.insert("TIME", Value::from_float(cue.time));
        out.push_back(Value::from_object(std::move(entry)));
    }
    return Value::from_array(ArrayRef::make(Array::from_values(std::move(out))));
}

Result<Value> analyze_lipsync(std::span<const std::uint8_t> bytes, float sensitivity) {
    // WAV keeps its own reader (exact samples, damaged data chunks read as far as they go).
    const bool wav = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
                     std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    // A RIFF file of another form goes to the general decoder; a WAV that decode_wav refuses is
    // not tried again there.
    Result<MonoAudio> audio = wav ? decode_wav(bytes) : decode_audio_file(bytes);
    if (!audio) return std::move(audio).take_error();
    // A sound with samples but less than one frame is no error: it gives an empty array.
    if (audio->samples.empty()) return make_error("No audio samples decoded");
    return lipsync_frames_to_objects(smooth_lipsync_cues(
        classify_lipsync_frames(audio->samples, audio->sample_rate, sensitivity)));
}

}  // namespace velto::core
