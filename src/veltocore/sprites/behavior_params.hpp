// The numbers of one attached behaviour command, read by the behaviour step on every tick. Each
// command kind has a small fixed set of keys (the list below, in the kinds' order); an instance
// stores one optional number per key of its kind, indexed through the key's enum, and a key that
// is missing reads as its kind's default.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "veltogfx_protocol/behavior.hpp"

namespace velto::core {

// clang-format off
#define VELTO_BEHAVIOR_PARAM_KEYS(X) \
    X(framerate) \
    X(x) X(y) \
    X(vx) X(vy) \
    X(x_restitution) X(y_restitution) \
    X(x_friction) X(y_friction) \
    X(dx) X(dy) \
    X(ix) X(iy) \
    X(speed) \
    X(from) X(to) X(duration) \
    X(from_x) X(from_y) X(to_x) X(to_y) \
    X(distance) X(start_angle) X(decay) \
    X(amp_x) X(amp_y) X(current_amp_x) X(current_amp_y) \
    X(amplitude) \
    X(rate)
// clang-format on

enum class ParamKey : std::uint8_t {
#define VELTO_PARAM_KEY_ENUM(name) name,
    VELTO_BEHAVIOR_PARAM_KEYS(VELTO_PARAM_KEY_ENUM)
#undef VELTO_PARAM_KEY_ENUM
};

// The key as the behaviour tables name it ("x_restitution").
[[nodiscard]] std::string_view param_key_name(ParamKey key);

// The 6 degrees per step that an Oscillate without a speed swings, in radians.
inline constexpr double kDefaultOscillateSpeed = 6.0 * std::numbers::pi / 180.0;

// Kind, key, what the key reads as while the instance has no number for it. Keys whose absence
// the step tests (Rotate "from", Orbit "start_angle") read as 0.
// clang-format off
#define VELTO_BEHAVIOR_PARAMS(X) \
    X(Animate, framerate, 60) \
    X(Move, x, 0) \
    X(Move, y, 0) \
    X(Velocity, vx, 0) \
    X(Velocity, vy, 0) \
    X(Bounce, x_restitution, 0) \
    X(Bounce, y_restitution, 0) \
    X(Friction, x_friction, 0) \
    X(Friction, y_friction, 0) \
    X(Acceleration, dx, 0) \
    X(Acceleration, dy, 0) \
    X(Impulse, ix, 0) \
    X(Impulse, iy, 0) \
    X(Path, speed, 2) \
    X(Alpha, from, 1) \
    X(Alpha, to, 0) \
    X(Alpha, duration, 1) \
    X(Scale, from_x, 1) \
    X(Scale, from_y, 1) \
    X(Scale, to_x, 1) \
    X(Scale, to_y, 1) \
    X(Scale, duration, 1) \
    X(Rotate, from, 0) \
    X(Rotate, to, 0) \
    X(Rotate, duration, 1) \
    X(Follow, distance, 0) \
    X(Follow, speed, 2) \
    X(Orbit, distance, 50) \
    X(Orbit, start_angle, 0) \
    X(Orbit, speed, 1) \
    X(Orbit, decay, 0) \
    X(Oscillate, amp_x, 0) \
    X(Oscillate, amp_y, 0) \
    X(Oscillate, speed, kDefaultOscillateSpeed) \
    X(Oscillate, decay, 0) \
    X(Oscillate, current_amp_x, 0) \
    X(Oscillate, current_amp_y, 0) \
    X(Shake, amplitude, 5) \
    X(Blink, rate, 10) \
    X(Origin, x, 0) \
    X(Origin, y, 0) \
    X(Shader, from, 0) \
    X(Shader, to, 1) \
    X(Shader, duration, 1)
// clang-format on

inline constexpr std::size_t kBehaviorKindCount = gfxproto::BehaviorCmd::kind_count;
inline constexpr std::size_t kParamKeyCount = 0
#define VELTO_PARAM_KEY_COUNT(name) +1
    VELTO_BEHAVIOR_PARAM_KEYS(VELTO_PARAM_KEY_COUNT);
#undef VELTO_PARAM_KEY_COUNT
// The most keys one kind has (Oscillate).
inline constexpr std::size_t kMaxParamSlots = 6;

namespace detail {
template <typename T, typename Variant>
struct kind_index;
template <typename T, typename... Ts>
struct kind_index<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        std::size_t i = 0;
        (void)((std::is_same_v<T, Ts> ? true : (++i, false)) || ...);
        return i;
    }();
};
}  // namespace detail

// The kind number of a command type, as BehaviorCmd::index() gives it.
template <typename Command>
inline constexpr std::size_t behavior_kind_v =
    detail::kind_index<Command, gfxproto::BehaviorCmd::Variant>::value;

// One key of a kind and what it reads as while missing.
struct ParamSlot {
    ParamKey key;
    double missing;
};

// The keys of a kind, in the order of the list above.
[[nodiscard]] std::span<const ParamSlot> param_slots(std::size_t kind);

namespace detail {
struct ParamEntry {
    std::size_t kind;
    ParamKey key;
    double missing;
};
inline constexpr ParamEntry kParamEntries[] = {
#define VELTO_PARAM_ENTRY(kind, key, missing) \
    {behavior_kind_v<gfxproto::behavior::kind>, ParamKey::key, missing},
    VELTO_BEHAVIOR_PARAMS(VELTO_PARAM_ENTRY)
#undef VELTO_PARAM_ENTRY
};

// slot_of[kind][key]: the key's place among its kind's numbers, -1 when the kind lacks it.
inline constexpr auto kSlotOf = [] {
    std::array<std::array<std::int8_t, kParamKeyCount>, kBehaviorKindCount> table{};
    std::array<std::int8_t, kBehaviorKindCount> used{};
    for (auto& row : table) row.fill(-1);
    for (const ParamEntry& e : kParamEntries)
        table[e.kind][static_cast<std::size_t>(e.key)] = used[e.kind]++;
    return table;
}();
static_assert(
    [] {
        std::array<std::size_t, kBehaviorKindCount> used{};
        for (const ParamEntry& e : kParamEntries)
            if (++used[e.kind] > kMaxParamSlots) return false;
        return true;
    }(),
    "a behaviour kind has more keys than an instance holds");
}  // namespace detail

// The numbers of one instance: at most kMaxParamSlots optional values, placed by the kind's key
// list. Copying is a plain copy of a few words.
class BehaviorParams {
  public:
    BehaviorParams() = default;
    explicit BehaviorParams(std::size_t kind) : kind_(static_cast<std::uint8_t>(kind)) {}

    [[nodiscard]] std::size_t kind() const { return kind_; }
    [[nodiscard]] bool has(ParamKey key) const {
        const int slot = slot_of(key);
        return slot >= 0 && (present_ >> slot & 1u) != 0;
    }
    // The stored number, none when missing.
    [[nodiscard]] std::optional<double> find(ParamKey key) const {
        if (!has(key)) return std::nullopt;
        return values_[static_cast<std::size_t>(slot_of(key))];
    }
    // The stored number, else the kind's default (0 for a key the kind does not have).
    [[nodiscard]] double get(ParamKey key) const {
        const int slot = slot_of(key);
        if (slot < 0) return 0;
        if ((present_ >> slot & 1u) != 0) return values_[static_cast<std::size_t>(slot)];
        return param_slots(kind_)[static_cast<std::size_t>(slot)].missing;
    }
    // A key the kind does not have is not stored.
    void set(ParamKey key, double value) {
        const int slot = slot_of(key);
        if (slot < 0) return;
        values_[static_cast<std::size_t>(slot)] = value;
        present_ = static_cast<std::uint8_t>(present_ | 1u << slot);
    }

  private:
    [[nodiscard]] int slot_of(ParamKey key) const {
        return detail::kSlotOf[kind_][static_cast<std::size_t>(key)];
    }

    std::array<double, kMaxParamSlots> values_{};
    std::uint8_t present_ = 0;
    std::uint8_t kind_ = 0;
};

}  // namespace velto::core
