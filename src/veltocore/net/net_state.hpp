// The multiplayer state of a networked run, shared by the network client's sync thread, which
// applies the room server's messages to it, and the interpreter with its runtime tick, which read
// it for ME, PLAYERS and VELTONET, check sprite ownership and dispatch join, leave and host
// callbacks. It also holds the sprite world and pattern runtime that the networked interpreter
// uses. Every table has its own read-write lock; readers copy what they return.
//
// Lock order where two are held at once: players before host slot, players before sprite owners,
// event log before event cursors.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltocore/sprites/pattern_runtime.hpp"
#include "veltocore/sprites/sprite_world.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

// The initial value of a custom data field: 0 Integer 0, 1 Float 0.0, 2 an empty text.
enum class NetFieldType : std::uint8_t { Integer = 0, Float = 1, Text = 2 };

struct NetConfig {
    std::string room_id;  // "remote" in a remote run
    std::vector<std::pair<std::string, NetFieldType>> player_fields;
    std::vector<std::pair<std::string, NetFieldType>> host_fields;
    std::uint8_t max_players = 0;
    std::uint8_t tick_rate = 20;

    [[nodiscard]] static NetConfig make(std::string room_id, std::uint8_t max_players) {
        return NetConfig{std::move(room_id), {}, {}, max_players, 20};
    }
};

// A data field's type as a program's VELTONET block writes it: STRING a text, FLOAT, DOUBLE and
// SINGLE a float, anything else an integer (ASCII case ignored).
[[nodiscard]] NetFieldType net_field_type(std::string_view type_name);

struct NetPlayer {
    std::string name;
    Object data = Object::make();  // the player's custom data
    bool is_host = false;
    bool connected = false;
    std::uint8_t slot = 0;

    // SLOT, NAME$, ISHOST, CONNECTED, then a copy of every custom data member (a custom member
    // of the same name replaces a fixed one).
    [[nodiscard]] Value to_object() const;
};

// What happened in the room, in the order it happened; each reader takes the events it has not
// seen yet (take_player_events).
namespace net_event {
struct Joined {
    std::uint8_t slot = 0;
    std::string name;
    bool operator==(const Joined&) const = default;
};
struct Left {
    std::uint8_t slot = 0;
    std::string name;
    bool operator==(const Left&) const = default;
};
struct HostChanged {
    std::uint8_t new_host = 0;
    bool operator==(const HostChanged&) const = default;
};
}  // namespace net_event
using NetPlayerEvent = std::variant<net_event::Joined, net_event::Left, net_event::HostChanged>;

class NetState {
  public:
    NetState() : NetState(NetConfig{}) {}
    explicit NetState(NetConfig config);

    [[nodiscard]] const NetConfig& config() const { return config_; }

    // A new connected player in the slot, replacing whoever was there, data fields at their
    // initial values; logs Joined.
    void add_player(std::uint8_t slot, std::string_view name);
    // The player stays in the table, no longer connected; when it was the host, the first other
    // connected player in slot order becomes host. The slot's sprites are freed whether or not it
    // had a player. Logs Left (for a player with a name), then HostChanged when a new host came.
    void remove_player(std::uint8_t slot);
    // The server names the host: every player's host flag becomes whether its slot is the given
    // one. Logs HostChanged when the host slot changes (a local election after a leave included),
    // so the named slot's CALL HOST routines run and the role ends on every other.
    void set_host(std::uint8_t slot);
    [[nodiscard]] std::optional<std::uint8_t> host_slot() const;
    // Stores a value under one of the configured player data fields (ASCII case ignored);
    // false for another key or an empty slot.
    bool set_player_data(std::uint8_t slot, std::string_view key, Value value);
    // The player as it is now: its data copied, since the network thread goes on changing the
    // table's own.
    [[nodiscard]] std::optional<NetPlayer> player(std::uint8_t slot) const;
    [[nodiscard]] std::size_t connected_count() const;
    [[nodiscard]] std::uint64_t tick() const { return tick_.load(std::memory_order_relaxed); }

    // The room's host data: one member per host data field. The object itself is shared (it has
    // its own lock).
    [[nodiscard]] Object host_data() const { return host_data_; }

    // ---- sprite ownership (the local slot claims, releases and checks its sprites)
    void assign_sprite(std::uint16_t sprite, std::uint8_t slot);
    void release_sprite(std::uint16_t sprite);
    [[nodiscard]] std::optional<std::uint8_t> sprite_owner(std::uint16_t sprite) const;
    // True while no sprite has an owner or this one has none; else only for its owner's slot.
    [[nodiscard]] bool may_control_sprite(std::uint16_t sprite,
                                          std::optional<std::uint8_t> local_slot) const;
    [[nodiscard]] std::vector<std::uint16_t> sprite_ids_of_slot(std::uint8_t slot) const;

    // ---- layer scroll positions by slot (SET SCROLL in a networked run)
    void set_player_scroll(std::uint8_t slot, std::uint8_t layer, std::int32_t x, std::int32_t y);
    [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> player_scroll(
        std::uint8_t slot, std::uint8_t layer) const;

    // ---- the event log
    // The events the reader has not taken yet, in log order (all of them for a new reader).
    [[nodiscard]] std::vector<NetPlayerEvent> take_player_events(std::uint8_t reader);

    // ---- routines the runtime tick calls on room events (CALL PLAYER, CALL HOST)
    // Appends (routine, AS name) under the upper-cased event key; duplicates are kept.
    void register_player_routine(std::string_view event, std::string routine, std::string as_name);
    // Removes every entry of the event with that AS name.
    void stop_player_routine(std::string_view event, std::string_view as_name);
    // STOP PLAYER: removes the entries of that routine or AS name under every event.
    void stop_player_routine(std::string_view name);
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> player_routines(
        std::string_view event) const;
    // The routine under an AS name, replacing an earlier one of that name.
    void register_host_routine(std::string as_name, std::string routine);
    // Removes the routine registered under that AS name, or registered for that routine.
    void stop_host_routine(std::string_view name);
    [[nodiscard]] std::optional<std::string> host_routine(std::string_view as_name) const;
    // (AS name, routine) of every host routine, by AS name.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> host_routine_list() const;

    // ---- serving the routines (statements/network.cpp)
    // True once per state: the first registration starts the thread that serves the routines
    // until the runtime tick takes over.
    [[nodiscard]] bool begin_room_dispatch() { return !room_dispatch_started_.exchange(true); }
    // Held while room events are taken and their routines run, so that the two threads that
    // may serve them never do so at once. Taken when it is free; else a lock not yet held, for
    // the caller to lock once it may wait.
    [[nodiscard]] std::unique_lock<std::mutex> try_hold_dispatch() const {
        return std::unique_lock(dispatch_lock_, std::try_to_lock);
    }

    // ---- what BASIC sees (new objects at every call)
    // The connected player in the slot; none otherwise.
    [[nodiscard]] std::optional<Value> me_object(std::uint8_t slot) const;
    // COUNT, then one member per connected player named by its slot in decimal.
    [[nodiscard]] Value players_object() const;
    // CONNECTED 1, ROOMID$, MAXPLAYERS, TICKRATE, PLAYERCOUNT, TICK.
    [[nodiscard]] Value room_object() const;

    // The world the networked interpreter plays in (handles fixed at construction).
    const std::shared_ptr<SpriteWorld> sprite_world = std::make_shared<SpriteWorld>();
    const std::shared_ptr<PatternRuntime> pattern_runtime = std::make_shared<PatternRuntime>();

  private:
    void log_event(NetPlayerEvent event);

    const NetConfig config_;
    const Object host_data_;
    mutable std::shared_mutex players_lock_;  // before host_lock_ and owners_lock_
    std::map<std::uint8_t, NetPlayer> players_;
    mutable std::shared_mutex owners_lock_;
    std::map<std::uint16_t, std::uint8_t> sprite_owners_;
    mutable std::shared_mutex scrolls_lock_;
    std::map<std::uint8_t, std::map<std::uint8_t, std::pair<std::int32_t, std::int32_t>>> scrolls_;
    mutable std::shared_mutex events_lock_;  // before cursors_lock_
    std::vector<NetPlayerEvent> events_;
    mutable std::shared_mutex cursors_lock_;
    std::map<std::uint8_t, std::size_t> cursors_;
    mutable std::shared_mutex host_lock_;
    std::optional<std::uint8_t> host_slot_;
    std::atomic<std::uint64_t> tick_{0};
    mutable std::shared_mutex routines_lock_;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>>
        player_routines_;
    std::map<std::string, std::string, std::less<>> host_routines_;
    std::atomic<bool> room_dispatch_started_{false};
    mutable std::mutex dispatch_lock_;
};

}  // namespace velto::core
