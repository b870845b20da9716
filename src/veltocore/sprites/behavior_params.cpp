/*
 * Answers two lookups from constant tables: a key's name and a behaviour kind's parameter slots.
 * Both index directly, so a key's number must match its place in the macro list.
 */
#include "veltocore/sprites/behavior_params.hpp"

namespace velto::core {
namespace {

constexpr std::string_view kKeyNames[] = {
#define VELTO_PARAM_KEY_NAME(name) #name,
    VELTO_BEHAVIOR_PARAM_KEYS(VELTO_PARAM_KEY_NAME)
#undef VELTO_PARAM_KEY_NAME
};

// Each kind's entries, gathered in list order.
struct KindSlots {
    std::array<ParamSlot, kMaxParamSlots> slots{};
    std::size_t count = 0;
};
constexpr auto kKindSlots = [] {
    std::array<KindSlots, kBehaviorKindCount> kinds{};
    for (const detail::ParamEntry& e : detail::kParamEntries) {
        KindSlots& k = kinds[e.kind];
        // Entries beyond kMaxParamSlots for one kind would stop the build, as this runs at compile
        // time.
        k.slots[k.count++] = ParamSlot{e.key, e.missing};
    }
    return kinds;
}();

}  // namespace

std::string_view param_key_name(ParamKey key) {
    return kKeyNames[static_cast<std::size_t>(key)];
}

std::span<const ParamSlot> param_slots(std::size_t kind) {
    if (kind >= kBehaviorKindCount) return {};
    const KindSlots& k = kKindSlots[kind];
    return {k.slots.data(), k.count};
}

}  // namespace velto::core
