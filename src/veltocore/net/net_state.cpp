/*
 * Keeps the room's tables and turns them into objects for BASIC. Joins, leaves and host changes
 * update their tables first and log an event after those locks are released, so the event lock is
 * never taken inside them. Each reader then collects events through a cursor of its own. Lookups
 * copy under a shared lock, so their results stay valid while another thread changes the tables.
 */
#include "veltocore/net/net_state.hpp"

#include <mutex>

#include "veltobase/unicode_case.hpp"

namespace velto::core {
namespace {

// Integer leaves the switch and shares the final return, which also covers a value outside the
// enum.
Value initial_value(NetFieldType type) {
    switch (type) {
        case NetFieldType::Float:
            return Value::from_float(0.0);
        case NetFieldType::Text:
            return Value::from_text("");
        case NetFieldType::Integer:
            break;
    }
    return Value::from_int(0);
}

// Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97). Other bytes must match exactly, so
// accented letters in UTF-8 differ by case.
bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

Object data_object(const std::vector<std::pair<std::string, NetFieldType>>& fields) {
    Object data = Object::make();
    for (const auto& [field, type] : fields) data.insert(field, initial_value(type));
    return data;
}

}  // namespace

NetFieldType net_field_type(std::string_view type_name) {
    if (ascii_iequals(type_name, "string")) return NetFieldType::Text;
    for (const char* name : {"float", "double", "single"})
        if (ascii_iequals(type_name, name)) return NetFieldType::Float;
    return NetFieldType::Integer;
}

// host_data_ is built from config_, not from the parameter, which has been moved from by then.
// This relies on config_ being declared before host_data_ in the class, as members are initialized
// in declaration order.
NetState::NetState(NetConfig config)
    : config_(std::move(config)), host_data_(data_object(config_.host_fields)) {}

Value NetPlayer::to_object() const {
    Object out = Object::make();
    out.insert("SLOT", Value::from_int(slot));
    out.insert("NAME$", Value::from_text(name));
    out.insert("ISHOST", Value::from_bool(is_host));
    out.insert("CONNECTED", Value::from_bool(connected));
    // Custom members go in last, so they win over a fixed member of the same name. The deep copy
    // keeps a program's changes to the result out of the player table.
    for (auto& [key, value] : data.entries()) out.insert(key, value.deep_copy());
    return Value::from_object(std::move(out));
}

// The player is fully built before the lock is taken, so no reader can see it without its data
// fields.
void NetState::add_player(std::uint8_t slot, std::string_view name) {
    NetPlayer player;
    player.name = std::string(name);
    player.connected = true;
    player.slot = slot;
    player.data = data_object(config_.player_fields);
    {
        std::unique_lock lock(players_lock_);
        players_.insert_or_assign(slot, std::move(player));
    }
    log_event(net_event::Joined{slot, std::string(name)});
}

// Example: slot 1 is host, 2 has left and 3 is connected. When 1 leaves, 3 becomes host, and the
// log gets Left for 1, then HostChanged for 3. With nobody else connected the host slot stays
// empty and no HostChanged follows.
void NetState::remove_player(std::uint8_t slot) {
    std::optional<std::string> left_name;
    std::optional<std::uint8_t> new_host;
    {
        std::unique_lock lock(players_lock_);
        const auto found = players_.find(slot);
        if (found != players_.end()) {
            NetPlayer& leaving = found->second;
            left_name = leaving.name;
            leaving.connected = false;
            if (leaving.is_host) {
                leaving.is_host = false;
                // Taken inside the players lock, the order every holder of both must keep to avoid
                // a deadlock. The flags and host_slot_ change together here.
                std::unique_lock host(host_lock_);
                host_slot_.reset();
                for (auto& [other_slot, other] : players_) {
                    if (other_slot == slot || !other.connected) continue;
                    other.is_host = true;
                    host_slot_ = other_slot;
                    new_host = other_slot;
                    break;
                }
            }
        }
        // Outside the test for a player, so a slot unknown to the table loses its sprites too. The
        // owners are erased with the players lock still held.
        sprite_world->remove_player_sprites(slot);
        std::unique_lock owners(owners_lock_);
        std::erase_if(sprite_owners_, [slot](const auto& entry) { return entry.second == slot; });
    }
    // Left is logged before HostChanged, so a reader learns of the departure before the new host.
    if (left_name && !left_name->empty()) log_event(net_event::Left{slot, std::move(*left_name)});
    if (new_host) log_event(net_event::HostChanged{*new_host});
}

void NetState::set_host(std::uint8_t slot) {
    bool changed = false;
    {
        // This lock is released before the players lock is taken. Holding it across both blocks
        // would reverse the order remove_player uses and could deadlock.
        std::unique_lock host(host_lock_);
        // An empty host slot differs from any slot, so the first host counts as a change. If a
        // local election already chose 3, the server naming 3 logs nothing more.
        changed = host_slot_ != slot;
        host_slot_ = slot;
    }
    {
        std::unique_lock lock(players_lock_);
        // Runs even when the host slot is unchanged, so a player added to that slot since gets its
        // flag.
        for (auto& [player_slot, player] : players_) player.is_host = player_slot == slot;
    }
    if (changed) log_event(net_event::HostChanged{slot});
}

std::optional<std::uint8_t> NetState::host_slot() const {
    std::shared_lock lock(host_lock_);
    return host_slot_;
}

bool NetState::set_player_data(std::uint8_t slot, std::string_view key, Value value) {
    bool configured = false;
    // config_ is const, so the field names are read without a lock, and an unknown key is refused
    // before the players lock is touched.
    for (const auto& field : config_.player_fields) configured |= ascii_iequals(field.first, key);
    if (!configured) return false;
    std::unique_lock lock(players_lock_);
    const auto found = players_.find(slot);
    if (found == players_.end()) return false;
    found->second.data.insert(key, std::move(value));
    return true;
}

void NetState::assign_sprite(std::uint16_t sprite, std::uint8_t slot) {
    std::unique_lock lock(owners_lock_);
    // A sprite has one owner at most: assigning it again hands it to the new slot.
    sprite_owners_.insert_or_assign(sprite, slot);
}

void NetState::release_sprite(std::uint16_t sprite) {
    std::unique_lock lock(owners_lock_);
    sprite_owners_.erase(sprite);
}

std::optional<std::uint8_t> NetState::sprite_owner(std::uint16_t sprite) const {
    std::shared_lock lock(owners_lock_);
    const auto found = sprite_owners_.find(sprite);
    if (found == sprite_owners_.end()) return std::nullopt;
    return found->second;
}

bool NetState::may_control_sprite(std::uint16_t sprite,
                                  std::optional<std::uint8_t> local_slot) const {
    // The owner is read once, so both tests below see the same answer. Example: a sprite owned by
    // slot 2 obeys local slot 2 but neither slot 3 nor a caller without a slot; an unowned one
    // obeys anybody.
    const std::optional<std::uint8_t> owner = sprite_owner(sprite);
    return !owner || (local_slot && *local_slot == *owner);
}

std::vector<std::uint16_t> NetState::sprite_ids_of_slot(std::uint8_t slot) const {
    std::shared_lock lock(owners_lock_);
    std::vector<std::uint16_t> ids;
    for (const auto& [sprite, owner] : sprite_owners_)
        if (owner == slot) ids.push_back(sprite);
    return ids;
}

void NetState::set_player_scroll(std::uint8_t slot, std::uint8_t layer, std::int32_t x,
                                 std::int32_t y) {
    std::unique_lock lock(scrolls_lock_);
    // The first scroll of a slot creates its inner map through operator[]; later ones overwrite
    // the layer's position.
    scrolls_[slot].insert_or_assign(layer, std::pair{x, y});
}

std::optional<std::pair<std::int32_t, std::int32_t>> NetState::player_scroll(
    std::uint8_t slot, std::uint8_t layer) const {
    std::shared_lock lock(scrolls_lock_);
    // find and not operator[], which would insert an entry and so change the map under a shared
    // lock.
    const auto player = scrolls_.find(slot);
    if (player == scrolls_.end()) return std::nullopt;
    const auto found = player->second.find(layer);
    if (found == player->second.end()) return std::nullopt;
    return found->second;
}

void NetState::log_event(NetPlayerEvent event) {
    std::unique_lock lock(events_lock_);
    events_.push_back(std::move(event));
}

std::vector<NetPlayerEvent> NetState::take_player_events(std::uint8_t reader) {
    // Both locks stay held until the cursor has moved. An event appended between the copy and the
    // new cursor would otherwise be skipped for good.
    std::shared_lock log(events_lock_);
    std::unique_lock cursors(cursors_lock_);
    // A new reader's cursor starts at 0. Example: with 5 events and the cursor at 3, the last two
    // are returned and the cursor becomes 5. The log only grows, so a cursor never points past its
    // end.
    std::size_t& cursor = cursors_[reader];
    std::vector<NetPlayerEvent> fresh(events_.begin() + static_cast<std::ptrdiff_t>(cursor),
                                      events_.end());
    cursor = events_.size();
    return fresh;
}

std::optional<NetPlayer> NetState::player(std::uint8_t slot) const {
    std::shared_lock lock(players_lock_);
    const auto found = players_.find(slot);
    if (found == players_.end()) return std::nullopt;
    NetPlayer copy = found->second;
    // Copying the struct leaves data referring to the table's own object, so it is replaced by a
    // deep copy before the lock is released.
    copy.data = found->second.data.deep_copy();
    return copy;
}

std::size_t NetState::connected_count() const {
    std::shared_lock lock(players_lock_);
    std::size_t count = 0;
    // Players who left remain in the table, so its size would count too many.
    for (const auto& entry : players_) count += entry.second.connected ? 1 : 0;
    return count;
}

void NetState::register_player_routine(std::string_view event, std::string routine,
                                       std::string as_name) {
    std::string key = unicode::to_upper(event);
    std::unique_lock lock(routines_lock_);
    player_routines_[std::move(key)].emplace_back(std::move(routine), std::move(as_name));
}

void NetState::stop_player_routine(std::string_view event, std::string_view as_name) {
    std::unique_lock lock(routines_lock_);
    // The event is upper-cased as at registration, while the AS name must match exactly.
    const auto found = player_routines_.find(unicode::to_upper(event));
    if (found == player_routines_.end()) return;
    std::erase_if(found->second, [&](const auto& entry) { return entry.second == as_name; });
}

void NetState::stop_player_routine(std::string_view name) {
    std::unique_lock lock(routines_lock_);
    for (auto& [event, entries] : player_routines_)
        std::erase_if(entries, [&](const auto& entry) {
            return entry.first == name || entry.second == name;
        });
}

std::vector<std::pair<std::string, std::string>> NetState::player_routines(
    std::string_view event) const {
    const std::string key = unicode::to_upper(event);
    std::shared_lock lock(routines_lock_);
    const auto found = player_routines_.find(key);
    if (found == player_routines_.end()) return {};
    return found->second;
}

void NetState::register_host_routine(std::string as_name, std::string routine) {
    std::unique_lock lock(routines_lock_);
    host_routines_.insert_or_assign(std::move(as_name), std::move(routine));
}

void NetState::stop_host_routine(std::string_view name) {
    // STOP HOST names the routine or the name it was registered AS.
    std::unique_lock lock(routines_lock_);
    std::erase_if(host_routines_,
                  [&](const auto& entry) { return entry.first == name || entry.second == name; });
}

std::optional<std::string> NetState::host_routine(std::string_view as_name) const {
    std::shared_lock lock(routines_lock_);
    const auto found = host_routines_.find(as_name);
    if (found == host_routines_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::pair<std::string, std::string>> NetState::host_routine_list() const {
    std::shared_lock lock(routines_lock_);
    return {host_routines_.begin(), host_routines_.end()};
}

std::optional<Value> NetState::me_object(std::uint8_t slot) const {
    std::shared_lock lock(players_lock_);
    const auto found = players_.find(slot);
    // A player who left is still found in the table, so the connected flag is tested as well.
    if (found == players_.end() || !found->second.connected) return std::nullopt;
    return found->second.to_object();
}

Value NetState::players_object() const {
    Object out = Object::make();
    std::shared_lock lock(players_lock_);
    std::int64_t count = 0;
    // Counted here rather than with connected_count(), which would lock players_lock_ again in the
    // same thread. One lock for both loops also keeps COUNT equal to the number of player members.
    for (const auto& entry : players_) count += entry.second.connected ? 1 : 0;
    out.insert("COUNT", Value::from_int(count));
    for (const auto& [slot, player] : players_)
        if (player.connected) out.insert(std::to_string(slot), player.to_object());
    return Value::from_object(std::move(out));
}

Value NetState::room_object() const {
    Object out = Object::make();
    out.insert("CONNECTED", Value::from_int(1));
    out.insert("ROOMID$", Value::from_text(config_.room_id));
    out.insert("MAXPLAYERS", Value::from_int(config_.max_players));
    out.insert("TICKRATE", Value::from_int(config_.tick_rate));
    // Takes and releases the players lock by itself, so no lock may be held around this call.
    out.insert("PLAYERCOUNT", Value::from_int(static_cast<std::int64_t>(connected_count())));
    out.insert("TICK", Value::from_int(static_cast<std::int64_t>(tick())));
    return Value::from_object(std::move(out));
}

}  // namespace velto::core
