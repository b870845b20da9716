// The recording system channel and the stand-ins of services.hpp.
#include "veltocore/eval/services.hpp"

#include <algorithm>

namespace velto::core {

// ---- recording system channel

Status RecordingSystemSink::send(SystemCommand command) {
    // Commands may come from several threads; the lock keeps the list whole and its order is the
    // order in which senders got the lock.
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    return ok_status();
}

// The Result itself is a success that holds an Error event, so a caller that tests only the Result
// sees no failure and must look at the event.
Result<SystemEvent> RecordingSystemSink::send_blocking(SystemCommand command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    return SystemEvent(system::Error{"No host is attached"});
}

// Success with an empty optional means that no event is waiting, so a polling loop carries on as
// usual.
Result<std::optional<SystemEvent>> RecordingSystemSink::try_recv_event() {
    return std::optional<SystemEvent>{};
}

// Fails at once instead of blocking, because no event could ever arrive to end the wait.
Result<SystemEvent> RecordingSystemSink::recv_event() {
    return make_error("SystemChannel recv event failed: no host is attached");
}

// Returns a copy made under the lock, so later sends do not change what the caller holds.
std::vector<SystemCommand> RecordingSystemSink::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<ErrorReport> RecordingSystemSink::reports() const {
    std::vector<ErrorReport> out;
    // commands() takes the lock and returns a copy. This method must not hold mutex_ itself, as
    // std::mutex is not recursive and the call would deadlock.
    for (const SystemCommand& command : commands())
        if (const auto* error = std::get_if<system::RuntimeError>(&command))
            out.push_back(error->report);
    return out;
}

// ---- graphics bus

Status GraphicsBus::send(gfxproto::GfxCommand command) {
    if (!channel_) return ok_status();
    return channel_->send(std::move(command));
}

// Unlike send, a missing channel is an error here, because there is no event to give back.
Result<gfxproto::GfxEvent> GraphicsBus::send_and_wait(gfxproto::GfxCommand command) {
    if (!channel_) return make_error("GfxChannel send_blocking failed: no engine is attached");
    return channel_->send_blocking(std::move(command));
}

// Calling it again after success does nothing.
Status GraphicsBus::init_default_screen() {
    if (is_screen_initialized()) return ok_status();
    if (channel_) {
        gfxproto::CreateWindow window;
        window.title = "VeltoBASIC";
        window.width = 640;
        window.height = 480;
        window.scale_x = 1.0f;
        window.scale_y = 1.0f;
        Result<gfxproto::GfxEvent> reply = channel_->send_blocking(std::move(window));
        if (!reply) return std::move(reply).take_error();
    }
    // Reached without a channel too, so begin_frame works when no engine is attached. A failed
    // request returns earlier and leaves the flag clear, so a later call tries again.
    mark_screen_initialized();
    return ok_status();
}

// Waits for the engine's reply but passes on only a failed request; the reply event is not
// examined. Without a channel it succeeds, where send_and_wait would fail.
Status GraphicsBus::set_sprite_shader(std::uint16_t id, std::optional<std::string> shader) {
    gfxproto::SetSpriteShader command;
    command.id = id;
    command.shader = std::move(shader);
    if (!channel_) return ok_status();
    auto reply = channel_->send_blocking(std::move(command));
    if (!reply) return std::move(reply).take_error();
    return ok_status();
}

// Follows the same steps as set_sprite_shader, with an 8-bit layer id in place of the 16-bit
// sprite id.
Status GraphicsBus::set_layer_shader(std::uint8_t id, std::optional<std::string> shader) {
    gfxproto::SetLayerShader command;
    command.id = id;
    command.shader = std::move(shader);
    if (!channel_) return ok_status();
    auto reply = channel_->send_blocking(std::move(command));
    if (!reply) return std::move(reply).take_error();
    return ok_status();
}

// Frames nest, and only the outermost one reaches the engine. The send happens under the lock, so
// a nested begin on another thread cannot return before BeginFrame has been sent.
Status GraphicsBus::begin_frame() {
    if (!is_screen_initialized()) return make_error("Screen not initialized");
    std::lock_guard lock(frame_mutex_);
    // fetch_add returns the value before the addition: 0 marks the outermost begin, while 1 or
    // more only counts the nesting.
    if (frame_depth_.fetch_add(1) == 0) return send(gfxproto::BeginFrame{});
    return ok_status();
}

Status GraphicsBus::end_frame() {
    {
        std::lock_guard lock(frame_mutex_);
        // Tested under the same lock as the decrement, so an unmatched end is refused and the
        // depth cannot fall below zero.
        if (frame_depth_.load() == 0) return make_error("Not in a frame");
        // fetch_sub returns the old depth. From 2 the call ends an inner frame and stops here;
        // from 1 it closes the outermost frame and goes on to send EndFrame.
        if (frame_depth_.fetch_sub(1) != 1) return ok_status();
    }
    return send(gfxproto::EndFrame{});
}

Result<std::vector<MapCell>> GraphicsBus::map_cells_in_range(std::uint8_t, std::int32_t,
                                                             std::int32_t, std::int32_t,
                                                             std::int32_t) {
    return std::vector<MapCell>{};
}

// An unknown name gives no value, which differs from a known name whose list of points is empty.
std::optional<std::vector<Point2I>> GraphicsBus::mutation_points(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, points] : mutation_points_)
        if (key == name) return points;
    return std::nullopt;
}

void GraphicsBus::set_mutation_points(std::string name, std::vector<Point2I> points) {
    std::lock_guard lock(mutex_);
    mutation_points_.emplace_back(std::move(name), std::move(points));
}

// ---- sprite world

SpriteWorld::Snapshot SpriteWorld::snapshot() const {
    // The copy covers the sprites and the boundary count; the recorded contacts are not part of a
    // snapshot.
    std::lock_guard lock(mutex_);
    return state_;
}

// Replaces the whole state, so sprites added since the snapshot disappear. Recorded contacts stay
// as they are.
void SpriteWorld::restore_snapshot(Snapshot snapshot) {
    std::lock_guard lock(mutex_);
    state_ = std::move(snapshot);
}

// The map is ordered by key, so the copies come out in ascending sprite id.
std::vector<SpriteRecord> SpriteWorld::clone_sprites() const {
    std::lock_guard lock(mutex_);
    std::vector<SpriteRecord> out;
    for (const auto& [id, sprite] : state_.sprites) out.push_back(sprite);
    return out;
}

// The record is stored under the id it carries. An existing sprite with that id is replaced whole,
// including its tag and behaviors, not merged.
void SpriteWorld::put_sprite(SpriteRecord sprite) {
    std::lock_guard lock(mutex_);
    const std::uint16_t id = sprite.state.id;
    state_.sprites[id] = std::move(sprite);
}

void SpriteWorld::remove_sprite(std::uint16_t id) {
    std::lock_guard lock(mutex_);
    state_.sprites.erase(id);
}

void SpriteWorld::remove_behavior(std::uint16_t id, std::string_view behavior) {
    std::lock_guard lock(mutex_);
    // Uses find because indexing the map would create an empty sprite for an unknown id.
    const auto found = state_.sprites.find(id);
    if (found == state_.sprites.end()) return;
    auto& names = found->second.behaviors;
    // remove shifts the kept names forward and erase cuts off the rest, so every duplicate goes:
    // {"a", "b", "a"} without "a" leaves {"b"}.
    names.erase(std::remove(names.begin(), names.end(), behavior), names.end());
}

// A boundary is only a count here; no position or name is kept.
void SpriteWorld::add_boundary() {
    std::lock_guard lock(mutex_);
    ++state_.boundaries;
}

void SpriteWorld::clear_boundaries() {
    std::lock_guard lock(mutex_);
    state_.boundaries = 0;
}

std::size_t SpriteWorld::boundary_count() const {
    std::lock_guard lock(mutex_);
    return state_.boundaries;
}

std::vector<std::uint16_t> SpriteWorld::sprites_with_tag(std::string_view tag) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint16_t> out;
    for (const auto& [id, sprite] : state_.sprites)
        if (sprite.tag == tag) out.push_back(id);
    return out;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> SpriteWorld::overlapping_pairs() const {
    std::lock_guard lock(mutex_);
    return pairs_;
}

std::vector<CollisionRecord> SpriteWorld::collisions() const {
    std::lock_guard lock(mutex_);
    return collisions_;
}

// Both lists are replaced under one lock, not appended to. A reader that calls overlapping_pairs
// and then collisions takes the lock twice and may see two different updates.
void SpriteWorld::set_contacts(std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs,
                               std::vector<CollisionRecord> collisions) {
    std::lock_guard lock(mutex_);
    pairs_ = std::move(pairs);
    collisions_ = std::move(collisions);
}

// ---- pattern runtime

PatternRuntime::Snapshot PatternRuntime::snapshot_patterns() const {
    // The tick counter and tick flags are separate atomics and are not in the snapshot, so
    // restoring it does not turn back time.
    std::lock_guard lock(mutex_);
    return state_;
}

void PatternRuntime::restore_patterns(Snapshot snapshot) {
    std::lock_guard lock(mutex_);
    state_ = std::move(snapshot);
}

// The ids form a set, so marking a sprite twice has the effect of marking it once, and one clear
// undoes it.
void PatternRuntime::set_sprite_pattern(std::uint16_t id) {
    std::lock_guard lock(mutex_);
    state_.patterned_sprites.insert(id);
}

void PatternRuntime::clear_sprite_pattern(std::uint16_t id) {
    std::lock_guard lock(mutex_);
    state_.patterned_sprites.erase(id);
}

bool PatternRuntime::has_pattern(std::uint16_t id) const {
    std::lock_guard lock(mutex_);
    return state_.patterned_sprites.count(id) != 0;
}

// ---- network state

void NetState::register_host_routine(std::string as_name, std::string routine) {
    // One routine is kept per name; registering the name again replaces the earlier routine.
    std::lock_guard lock(mutex_);
    host_routines_[std::move(as_name)] = std::move(routine);
}

void NetState::register_player_routine(std::string_view event, std::string routine,
                                       std::string as_name) {
    std::lock_guard lock(mutex_);
    // Routines for one event add up in registration order, duplicates included. Each pair holds
    // the routine first and the as_name second.
    player_routines_[upper_name(event)].emplace_back(std::move(routine), std::move(as_name));
}

std::vector<std::pair<std::string, std::string>> NetState::player_routines(
    std::string_view event) const {
    std::lock_guard lock(mutex_);
    // The key is compared exactly, so the event must be in the form that upper_name gave it on
    // registration. The transparent comparator lets a string_view be looked up without building a
    // string.
    const auto found = player_routines_.find(event);
    if (found == player_routines_.end()) return {};
    return found->second;
}

std::optional<std::string> NetState::host_routine(std::string_view as_name) const {
    std::lock_guard lock(mutex_);
    const auto found = host_routines_.find(as_name);
    if (found == host_routines_.end()) return std::nullopt;
    return found->second;
}

}  // namespace velto::core
