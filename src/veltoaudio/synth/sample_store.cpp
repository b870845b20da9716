/*
 * Decodes WAV bytes into mono samples and keeps samples by name for several threads to share.
 * Decoding touches no store; insert() and get() meet only at the mutex-guarded map.
 */
#include "veltoaudio/synth/sample_store.hpp"

#include <mutex>

#include "veltoaudio/wav_reader.hpp"

namespace velto::audio {

Result<DecodedSample> decode_wav_mono(std::span<const std::uint8_t> bytes) {
    auto file = parse_wav(bytes);
    if (!file.ok()) return make_error("WAV parse error: " + file.error());
    if (auto usable = file->check(); !usable.ok())
        return make_error("WAV parse error: " + usable.error());
    if (file->format->channels == 0) return make_error("WAV has zero channels");
    // A shortened file is refused rather than decoded in part.
    if (file->truncated)
        return make_error("WAV decode error: the data chunk ends before its declared size");
    return DecodedSample{file->mono_frames(), file->format->sample_rate, file->format->channels};
}

std::shared_ptr<SampleStore> SampleStore::new_shared() {
    return std::make_shared<SampleStore>();
}

void SampleStore::insert(std::string name, DecodedSample sample) {
    // Built before locking, so the exclusive lock covers just the map change. Replacing a name
    // leaves pointers already handed out valid.
    auto shared = std::make_shared<const DecodedSample>(std::move(sample));
    std::unique_lock lock(mutex_);
    samples_.insert_or_assign(std::move(name), std::move(shared));
}

std::shared_ptr<const DecodedSample> SampleStore::get(std::string_view name) const {
    std::shared_lock lock(mutex_);
    const auto found = samples_.find(name);
    return found == samples_.end() ? nullptr : found->second;
}

}  // namespace velto::audio
