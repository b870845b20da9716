/*
 * Registers the same three names with or without a network state, so that a program can read them
 * in either case. Each gets a callback that produces its value when called.
 */
#include "veltocore/builtins/multiplayer_variables.hpp"

#include "veltocore/eval/state/variable_registry.hpp"
#include "veltocore/net/net_state.hpp"

namespace velto::core {

void register_multiplayer_variables(VariableRegistry& registry, std::shared_ptr<NetState> net,
                                    std::optional<std::uint8_t> local_slot) {
    if (!net) {
        registry.register_pseudo_variable("ME", [] { return Value::from_int(0); });
        registry.register_pseudo_variable("PLAYERS", [] { return Value::from_int(0); });
        registry.register_pseudo_variable("VELTONET", [] {
            // Built anew on each call, so no two reads share an Object.
            Object room = Object::make();
            room.insert("CONNECTED", Value::from_int(0));
            return Value::from_object(std::move(room));
        });
        return;
    }
    // The callbacks hold the shared pointer by value, which keeps the NetState alive as long as
    // they exist.
    registry.register_pseudo_variable("ME", [net, local_slot] {
        if (!local_slot) return Value::from_int(0);
        return net->me_object(*local_slot).value_or(Value::from_int(0));
    });
    registry.register_pseudo_variable("PLAYERS", [net] { return net->players_object(); });
    registry.register_pseudo_variable("VELTONET", [net] { return net->room_object(); });
}

}  // namespace velto::core
