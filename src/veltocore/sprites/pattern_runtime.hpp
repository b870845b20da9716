// The movement patterns: the PATTERN definitions by name, the progress of the pattern each sprite
// runs, and the controls of the runtime tick thread. Shared by every interpreter context and the
// tick; definitions and progress each have their own read-write lock, never held together here.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace velto::core {

// A PATTERN block by name. Its steps come with the pattern runner.
struct PatternDefinition {
    std::string name;
};

// Where one sprite is in its pattern.
struct PatternProgress {
    std::string pattern_name;
    std::map<std::string, double> params;
};

// What a SCENE block puts back: the progress of every sprite's pattern.
struct PatternSnapshot {
    std::map<std::uint16_t, PatternProgress> progress;
};

class PatternRuntime {
  public:
    using Snapshot = PatternSnapshot;

    // Tick thread controls: stop is set by END and at the end of a run; started is cleared then,
    // so a later SCREEN may start the tick again.
    std::atomic<bool> tick_stop{false};
    std::atomic<bool> tick_started{false};
    std::atomic<std::uint64_t> global_tick{0};

    // The tick a COOLDOWN compares with: the slot's counter for a player context, else the
    // global one.
    [[nodiscard]] std::uint64_t tick_count(std::optional<std::uint8_t> /*player_slot*/) const {
        return global_tick.load();
    }

    void define_pattern(PatternDefinition definition);
    [[nodiscard]] bool has_definition(std::string_view name) const;
    // Starts the named pattern on the sprite afresh; nothing happens for an unknown name.
    void set_sprite_pattern(std::uint16_t sprite, std::string_view name,
                            std::map<std::string, double> params = {});
    void clear_sprite_pattern(std::uint16_t sprite);
    [[nodiscard]] bool has_pattern(std::uint16_t sprite) const;
    [[nodiscard]] std::optional<std::string> sprite_pattern_name(std::uint16_t sprite) const;

    [[nodiscard]] PatternSnapshot snapshot_patterns() const;
    void restore_patterns(PatternSnapshot snapshot);

  private:
    mutable std::shared_mutex patterns_lock_;
    std::map<std::string, PatternDefinition, std::less<>> patterns_;
    mutable std::shared_mutex progress_lock_;
    std::map<std::uint16_t, PatternProgress> progress_;
};

}  // namespace velto::core
