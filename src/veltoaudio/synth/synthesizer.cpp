/*
 * Carries control messages from any thread to the audio callback and manages the life of the state
 * that the callback plays. Senders push into the queue; run_synth_callback swaps the messages out,
 * applies them in order and mixes the voices. The callback shares ownership of slot and queue, so
 * both outlive the Synthesizer if the backend still calls it. After shutdown it finds no state and
 * returns.
 */
#include "veltoaudio/synth/synthesizer.hpp"

namespace velto::audio {
namespace {

// Messages queued between two buffers rarely exceed this; beyond it the vectors grow.
constexpr std::size_t kQueueReserve = 512;

}  // namespace

SynthQueue::SynthQueue() {
    pending_.reserve(kQueueReserve);
}

void SynthQueue::push(const SynthMessage& message) {
    std::lock_guard lock(mutex_);
    if (!closed_) pending_.push_back(message);
}

// On false the messages stay queued, in order, for a later call.
bool SynthQueue::try_take(std::vector<SynthMessage>& out) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    out.swap(pending_);
    return true;
}

void SynthQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
}

void SynthSender::note_on(std::uint8_t channel, std::uint8_t note, double velocity,
                          std::uint32_t instrument) const {
    // The message holds the instrument before the velocity, the reverse of the parameters here.
    queue_->push(synth_message::NoteOn{channel, note, instrument, velocity});
}
void SynthSender::note_off(std::uint8_t channel, std::uint8_t note) const {
    queue_->push(synth_message::NoteOff{channel, note});
}
void SynthSender::all_notes_off(std::uint8_t channel) const {
    queue_->push(synth_message::AllNotesOff{channel});
}
void SynthSender::stop_all() const {
    queue_->push(synth_message::StopAll{});
}
void SynthSender::set_volume(double volume) const {
    queue_->push(synth_message::SetVolume{volume});
}

void run_synth_callback(SynthSlot& slot, SynthQueue& queue, std::span<std::int16_t> buffer) {
    std::unique_lock lock(slot.mutex, std::try_to_lock);
    if (!lock.owns_lock() || !slot.state) return;
    // A busy queue merely delays the messages: the voices are still mixed below.
    if (queue.try_take(slot.inbox)) {
        for (const SynthMessage& message : slot.inbox) slot.state->handle(message);
        // The next try_take swaps this vector into the queue, so messages left here would be
        // handled again. Clearing keeps the capacity.
        slot.inbox.clear();
    }
    slot.state->mix(buffer);
}

Result<std::unique_ptr<Synthesizer>> Synthesizer::create(AudioBackend& backend) {
    auto queue = std::make_shared<SynthQueue>();
    auto bank = std::make_shared<SharedInstrumentBank>();
    auto samples = SampleStore::new_shared();
    auto slot = std::make_shared<SynthSlot>();
    // The inbox and the queue's vector trade places, so both need the reserve.
    slot->inbox.reserve(kQueueReserve);
    {
        auto state = std::make_unique<SynthState>(bank, samples);
        std::lock_guard lock(slot->mutex);
        // The state is in place before the callback is installed, so the first call can already
        // play.
        slot->state = std::move(state);
    }
    auto callback = [slot, queue](std::span<std::int16_t> buffer) {
        run_synth_callback(*slot, *queue, buffer);
    };
    if (Status installed = backend.install_post_mix(std::move(callback)); !installed)
        return make_error("Failed to register mix callback: " + installed.error());
    return std::unique_ptr<Synthesizer>(
        new Synthesizer(std::move(queue), std::move(slot), std::move(bank), std::move(samples)));
}

// queue_ is copied and only then moved into sender_; members are initialised in declaration order,
// so moving it first would leave the sender a null queue.
Synthesizer::Synthesizer(std::shared_ptr<SynthQueue> queue, std::shared_ptr<SynthSlot> slot,
                         std::shared_ptr<SharedInstrumentBank> bank,
                         std::shared_ptr<SampleStore> samples)
    : queue_(queue),
      sender_(std::move(queue)),
      slot_(std::move(slot)),
      bank_(std::move(bank)),
      samples_(std::move(samples)) {}

Synthesizer::~Synthesizer() {
    shutdown();
}

void Synthesizer::load_instrument(std::uint32_t number, InstrumentDefinition definition) const {
    // Exclusive: it waits for a note-on that is still reading a definition.
    std::unique_lock lock(bank_->mutex);
    bank_->bank.set_instrument(number, std::move(definition));
}

void Synthesizer::shutdown() {
    if (!active_) return;
    active_ = false;
    queue_->push(synth_message::Shutdown{});
    // Declared outside the block, so that the voices are destroyed after the slot's lock is
    // released.
    std::unique_ptr<SynthState> state;
    {
        // Waits for a callback in progress; later ones find the slot empty.
        std::lock_guard lock(slot_->mutex);
        state = std::move(slot_->state);
    }
    // Senders held by timers and players find the queue closed from now on.
    queue_->close();
}

}  // namespace velto::audio
