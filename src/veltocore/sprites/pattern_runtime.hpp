// The movement patterns: the PATTERN definitions by name, the progress of the pattern each sprite
// runs, the tick counters and the controls of the runtime tick threads. Shared by every
// interpreter context and the tick threads.
//
// Definitions and progress each have their own read-write lock. The operations below take one
// at a time; only the tick's pattern pass (`PassTables`) holds both, definitions first, for the
// whole pass. Both locks let the thread that holds them take them again, so BASIC code that the
// pass runs (WHEN expressions, SYNC handlers, render routines) may use every operation here.
// Progress entries live behind shared handles: the pass keeps the handle of the sprite it
// advances, never an iterator, and notices when code it ran replaced or removed that entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltocore/ast/media_records.hpp"
#include "veltocore/sprites/behavior_instance.hpp"
#include "veltocore/sprites/reentrant_shared_mutex.hpp"

namespace velto::core {

class Interpreter;

// A PATTERN block as the runtime stores it: its name, its steps (included patterns' steps
// first) and the LOOP modifier.
struct PatternDefinition {
    std::string name{};
    std::vector<ast::PatternStep> steps{};
    bool looping = false;
};
// The definition of a PATTERN statement: the name is its string literal, else empty.
[[nodiscard]] PatternDefinition pattern_definition(const ast::PatternDef& definition);

// How a behaviour step ends.
enum class StepEnd : std::uint8_t { Duration, UntilFinished, When, WhenDuration };
enum class StepKind : std::uint8_t { Behavior, Command, WaitFor };
// The alternatives of ast::PatternCommand, in its order.
enum class PatternCommandKind : std::uint8_t {
    Show,
    Hide,
    Disable,
    Solid,
    Ghost,
    Fade,
    Retag,
    GotoPattern,
    BEvent
};

// One step as the advance reads it. Names (behaviour, event, tag, target pattern) come from
// string literals only, so they are read once here; the expressions stay in the definition.
struct PatternStepPlan {
    StepKind kind = StepKind::Command;
    StepEnd end = StepEnd::UntilFinished;
    PatternCommandKind command = PatternCommandKind::Show;
    bool has_when = false;  // a command step with WHEN
    std::string name;
    const ast::Expr* ticks = nullptr;      // DURATION, TIMEOUT
    const ast::Expr* condition = nullptr;  // WHEN
    const ast::OptExpr* fade = nullptr;    // FADE's operand
    bool sync = false;                     // BEVENT ... SYNC

    // A step that scan_when_steps serves rather than the walk.
    [[nodiscard]] bool watched() const {
        return has_when || (kind == StepKind::Behavior &&
                            (end == StepEnd::When || end == StepEnd::WhenDuration));
    }
};

// A stored pattern; never changed once stored, so a pass may keep using one that is redefined.
struct SpritePattern {
    explicit SpritePattern(PatternDefinition definition);
    SpritePattern(const SpritePattern&) = delete;
    SpritePattern& operator=(const SpritePattern&) = delete;

    PatternDefinition definition;
    std::vector<PatternStepPlan> plan;  // one per step; points into `definition`
};

// Where one sprite is in its pattern.
struct PatternProgress {
    bool waiting = false;
    std::uint64_t wait_step = 0;
    bool has_timeout = false;
    std::uint64_t timeout_left = 0;
    bool fading = false;
    double fade_from = 0;
    std::uint64_t fade_tick = 0;
    std::uint64_t fade_ticks = 0;
    std::string pattern_name;
    // Last value of each WHEN condition by step: 1 false, 2 true; absent = not yet evaluated.
    std::unordered_map<std::uint64_t, std::uint8_t> when_states;
    std::map<std::uint64_t, std::string> when_behaviors;
    std::unordered_map<std::uint64_t, std::uint64_t> when_counters;
    BehaviorParamValues params;
    std::uint64_t step = 0;
    std::uint64_t step_ticks = 0;  // ticks left of the current DURATION step; 0 = not begun
    std::uint64_t wait_count = 0;
    bool behavior_active = false;

    // The pattern of `pattern_name` as last looked up, while the definitions' generation is
    // `resolved_generation`; a GOTOPATTERN forgets it.
    std::shared_ptr<const SpritePattern> resolved;
    std::uint64_t resolved_generation = 0;
    // Raised by every GOTOPATTERN, so the pass sees a switch without comparing names.
    std::uint64_t switches = 0;
};

// What a SCENE block puts back: the progress of every sprite's pattern.
struct PatternSnapshot {
    std::map<std::uint16_t, PatternProgress> progress;
};

// A stop flag of one started tick thread.
using TickStopFlag = std::shared_ptr<std::atomic<bool>>;

class PatternRuntime {
  public:
    using Snapshot = PatternSnapshot;
    using ProgressTable = std::map<std::uint16_t, std::shared_ptr<PatternProgress>>;

    // Ticks per second, and the interval between ticks in microseconds.
    static constexpr std::uint64_t kTickRate = 60;
    static constexpr std::uint64_t kTickIntervalMicros = 1'000'000 / kTickRate;

    // The ordinary tick thread has been started (cleared when it is told to stop, so a later
    // SCREEN may start one again).
    std::atomic<bool> tick_started{false};
    // Ticks of the ordinary thread and of player slot 0.
    std::atomic<std::uint64_t> global_tick{0};

    // ---- definitions
    void define_pattern(PatternDefinition definition);
    [[nodiscard]] std::shared_ptr<const SpritePattern> get_pattern(std::string_view name) const;
    [[nodiscard]] bool has_definition(std::string_view name) const;

    // ---- progress
    // Starts the named pattern on the sprite afresh, with parameter overrides for the
    // behaviours it attaches; nothing happens for an unknown name.
    void set_sprite_pattern(std::uint16_t sprite, std::string_view name,
                            BehaviorParamValues params = {});
    void clear_sprite_pattern(std::uint16_t sprite);
    [[nodiscard]] bool has_pattern(std::uint16_t sprite) const;
    [[nodiscard]] std::optional<std::string> sprite_pattern_name(std::uint16_t sprite) const;
    [[nodiscard]] PatternSnapshot snapshot_patterns() const;
    void restore_patterns(PatternSnapshot snapshot);

    // ---- the tick's pattern pass
    // Both tables, held for writing (definitions, then progress) until this goes.
    class PassTables {
      public:
        explicit PassTables(PatternRuntime& runtime)
            : runtime_(runtime),
              patterns_lock_(runtime.patterns_lock_),
              progress_lock_(runtime.progress_lock_) {}
        // The ids that have progress, in id order.
        [[nodiscard]] std::vector<std::uint16_t> sprite_ids() const;
        [[nodiscard]] std::shared_ptr<PatternProgress> progress(std::uint16_t sprite) const;
        // Whether `progress` is still the sprite's entry (code run meanwhile may have replaced
        // or removed it).
        [[nodiscard]] bool is_current(std::uint16_t sprite, const PatternProgress& progress) const;
        // Removes the sprite's entry when it is still `progress`.
        void end_pattern(std::uint16_t sprite, const PatternProgress& progress);
        [[nodiscard]] bool no_patterns() const { return runtime_.patterns_.empty(); }
        // The pattern the progress runs, none when no pattern has its name.
        [[nodiscard]] const std::shared_ptr<const SpritePattern>& resolve(
            PatternProgress& progress) const;

      private:
        PatternRuntime& runtime_;
        std::unique_lock<ReentrantSharedMutex> patterns_lock_;
        std::unique_lock<ReentrantSharedMutex> progress_lock_;
    };

    // ---- tick counters
    // The tick a COOLDOWN compares with: the slot's counter for a player context, else the
    // global one.
    [[nodiscard]] std::uint64_t tick_count(std::optional<std::uint8_t> player_slot) const;
    // Counts one tick of the ordinary thread (no slot) or of a player slot's thread.
    void count_tick(std::optional<std::uint8_t> player_slot);

    // ---- tick threads
    // Starts the tick thread for the context unless one runs already (tick_thread.cpp): the
    // ordinary one, or the one of the context's player slot. The context is a fork made for the
    // thread.
    void start_tick_thread(std::shared_ptr<Interpreter> context);
    // The stop flag of a new ordinary thread; none when one is started already.
    [[nodiscard]] TickStopFlag begin_tick();
    // The stop flag of a new thread of the slot; none when one runs for it.
    [[nodiscard]] TickStopFlag begin_slot_tick(std::uint8_t slot);
    // The slot's thread has ended.
    void end_slot_tick(std::uint8_t slot);
    // Whether a thread of the slot runs.
    [[nodiscard]] bool slot_tick_running(std::uint8_t slot) const;
    // END and the end of the run: tells the ordinary thread to end and lets a later SCREEN start
    // a new one. Each started thread has its own flag, so one that has not woken up yet never
    // goes on beside its successor.
    void stop_tick();
    // Whether the last ordinary thread started has been told to stop (true before any start).
    [[nodiscard]] bool tick_stop_requested() const;

  private:
    mutable ReentrantSharedMutex patterns_lock_;
    std::map<std::string, std::shared_ptr<const SpritePattern>, std::less<>> patterns_;
    std::uint64_t generation_ = 1;  // raised by every definition, under patterns_lock_
    mutable ReentrantSharedMutex progress_lock_;
    ProgressTable progress_;

    mutable std::mutex ticks_lock_;
    std::map<std::uint8_t, std::uint64_t> slot_ticks_;
    TickStopFlag stop_flag_;
    std::map<std::uint8_t, TickStopFlag> slot_stop_flags_;
    std::set<std::uint8_t> running_slots_;
};

}  // namespace velto::core
