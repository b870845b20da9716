// The routine tables of CALL HOST, CALL PLAYER, STOP HOST and STOP PLAYER. A STOP names the
// routine or the name it was registered AS.
#include <mutex>

#include "veltobase/unicode_case.hpp"
#include "veltocore/net/net_state.hpp"

namespace velto::core {

// Keeps two tables under one lock: host routines by AS name, one each, and player routines by
// event, many each. Registering and stopping take the lock exclusively, lookups share it and
// return copies, so a caller can run a routine without holding the lock. Names are compared
// exactly; only event keys ignore case. Registering an AS name again replaces its host routine.
void NetState::register_host_routine(std::string_view as_name, std::string_view routine) {
    std::unique_lock lock(routines_lock_);
    host_routines_[std::string(as_name)] = std::string(routine);
}

void NetState::register_player_routine(std::string_view event, std::string_view routine,
                                       std::string_view as_name) {
    // Upper-cased here and in the lookup, so "join" and "JOIN" share one list; done before locking
    // to hold the lock briefly.
    std::string key = unicode::to_upper(event);
    std::unique_lock lock(routines_lock_);
    player_routines_[std::move(key)].emplace_back(routine, as_name);
}

std::optional<std::string> NetState::host_routine(std::string_view as_name) const {
    std::shared_lock lock(routines_lock_);
    const auto found = host_routines_.find(as_name);
    if (found == host_routines_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::pair<std::string, std::string>> NetState::player_routines(
    std::string_view event) const {
    const std::string key = unicode::to_upper(event);
    std::shared_lock lock(routines_lock_);
    const auto found = player_routines_.find(key);
    if (found == player_routines_.end()) return {};
    return found->second;
}

void NetState::stop_host_routine(std::string_view name) {
    std::unique_lock lock(routines_lock_);
    std::erase_if(host_routines_,
                  [&](const auto& entry) { return entry.first == name || entry.second == name; });
}

void NetState::stop_player_routine(std::string_view name) {
    std::unique_lock lock(routines_lock_);
    // An event whose list becomes empty stays in the map; player_routines returns an empty list
    // either way.
    for (auto& [event, routines] : player_routines_)
        std::erase_if(routines, [&](const auto& entry) {
            return entry.first == name || entry.second == name;
        });
}

}  // namespace velto::core
