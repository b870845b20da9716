// The live software synthesizer. The engine holds a Synthesizer and the threads that time notes
// hold SynthSenders: both only queue control messages and return at once. All sound is made on
// the mixer's audio thread, in the post-mix callback, which drains the queue and adds the voices
// (synth_state.hpp) to every mixed buffer. That thread never waits: it takes the state and the
// queue with try-locks and leaves the buffer as the mixer made it when either is busy.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "veltoaudio/audio_backend.hpp"
#include "veltoaudio/synth/synth_state.hpp"

namespace velto::audio {

// The messages on their way to the audio thread.
class SynthQueue {
  public:
    SynthQueue();
    // Dropped once the queue is closed.
    void push(const SynthMessage& message);
    // Swaps the queued messages into `out` (which the caller has emptied), unless another thread
    // holds the queue just now; the vectors' storage circulates, so nothing is allocated here.
    bool try_take(std::vector<SynthMessage>& out);
    void close();

  private:
    std::mutex mutex_;
    std::vector<SynthMessage> pending_;
    bool closed_ = false;
};

// A copyable way to play: what note-off timers and MML players hold.
class SynthSender {
  public:
    explicit SynthSender(std::shared_ptr<SynthQueue> queue) : queue_(std::move(queue)) {}

    void note_on(std::uint8_t channel, std::uint8_t note, double velocity,
                 std::uint32_t instrument) const;
    void note_off(std::uint8_t channel, std::uint8_t note) const;
    // Releases the notes of that channel.
    void all_notes_off(std::uint8_t channel) const;
    // Every voice silent at once.
    void stop_all() const;
    // Clamped to 0..1.
    void set_volume(double volume) const;

  private:
    std::shared_ptr<SynthQueue> queue_;
};

// The state as the callback finds it; empty after shutdown.
struct SynthSlot {
    std::mutex mutex;
    std::unique_ptr<SynthState> state;
    std::vector<SynthMessage> inbox;  // the callback's side of the queue
};

// One buffer of the callback: drain the queue, render. Exposed for tests and benchmarks.
void run_synth_callback(SynthSlot& slot, SynthQueue& queue, std::span<std::int16_t> buffer);

class Synthesizer {
  public:
    // Builds the bank (with the presets), the sample store and the voices, and installs the
    // callback as the backend's first post-mix callback. Error: "Failed to register mix
    // callback: " and the backend's text.
    [[nodiscard]] static Result<std::unique_ptr<Synthesizer>> create(AudioBackend& backend);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    [[nodiscard]] const SynthSender& sender() const { return sender_; }
    void note_on(std::uint8_t channel, std::uint8_t note, double velocity,
                 std::uint32_t instrument) const {
        sender_.note_on(channel, note, velocity, instrument);
    }
    void note_off(std::uint8_t channel, std::uint8_t note) const {
        sender_.note_off(channel, note);
    }
    void all_notes_off(std::uint8_t channel) const { sender_.all_notes_off(channel); }
    void stop_all() const { sender_.stop_all(); }
    void set_volume(double volume) const { sender_.set_volume(volume); }
    // Stores the instrument under its number in the bank (loaded instruments shadow presets).
    // Done here rather than on the audio thread, so that what the engine renders next hears it.
    void load_instrument(std::uint32_t number, InstrumentDefinition definition) const;

    // Silences the voices and removes the state; later buffers pass untouched. Idempotent.
    void shutdown();

    [[nodiscard]] const std::shared_ptr<SharedInstrumentBank>& bank() const { return bank_; }
    [[nodiscard]] const std::shared_ptr<SampleStore>& samples() const { return samples_; }

  private:
    Synthesizer(std::shared_ptr<SynthQueue> queue, std::shared_ptr<SynthSlot> slot,
                std::shared_ptr<SharedInstrumentBank> bank, std::shared_ptr<SampleStore> samples);

    std::shared_ptr<SynthQueue> queue_;
    SynthSender sender_;
    std::shared_ptr<SynthSlot> slot_;
    std::shared_ptr<SharedInstrumentBank> bank_;
    std::shared_ptr<SampleStore> samples_;
    bool active_ = true;
};

}  // namespace velto::audio
