// Interpreter: the object a Velto BASIC program runs on. It holds the shared components (buses,
// sprite world, the routines, the variables (`registry()`), what the run schedules
// (`schedule()`: timers, threads, events, render hooks and their threads), the random generator,
// the statement counters and the stop and pause flags) behind one shared handle, and the small
// per-context states (call stack, namespace, pending GOTO, loop-exit and return flags, the
// drawing state (`drawing()`), scene scopes). `fork_context` makes a second context for a procedure
// that runs on another thread: it shares every component and starts with its own per-context state.
//
// The player builds one with `Interpreter::create`, installs a debugger if any, and calls
// `run_program` (execute.hpp) on the interpreter thread. Statement handlers, builtins and the
// services of other subsystems reach the interpreter through the operations below.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltocore/audio/audio_bus.hpp"
#include "veltocore/channels/recording_system_sink.hpp"
#include "veltocore/eval/state/debugger.hpp"
#include "veltocore/eval/state/error_report.hpp"
#include "veltocore/eval/state/function_table.hpp"
#include "veltocore/eval/state/interpreter_context.hpp"
#include "veltocore/eval/state/name_ids.hpp"
#include "veltocore/eval/state/random.hpp"
#include "veltocore/eval/state/scene_scope.hpp"
#include "veltocore/eval/state/variable_registry.hpp"
#include "veltocore/files/file_handle_table.hpp"
#include "veltocore/files/vfs_client_file_access.hpp"
#include "veltocore/graphics/drawing_state.hpp"
#include "veltocore/graphics/graphics_bus.hpp"
#include "veltocore/net/net_state.hpp"
#include "veltocore/scheduling/schedule.hpp"
#include "veltocore/scheduling/turn_taking.hpp"
#include "veltocore/sprites/pattern_runtime.hpp"
#include "veltocore/sprites/sprite_world.hpp"
#include "veltocore/value/value.hpp"
#include "veltocore/video/video_bus.hpp"

namespace velto::error {
struct RuntimeErrorText;
}

namespace velto::core {

// The statement budget: more statements than this since the last yield is a runtime error.
inline constexpr std::uint64_t kStatementBudget = 99'999;
// Nested routine calls beyond this, or a thread stack that is nearly used up, end the run with
// a runtime error instead of a crash.
inline constexpr std::size_t kMaxCallDepth = 100'000;

using BasicFileHandles = FileHandleTable<Value>;

// The compiled forms a run may use beside the tree walker, which stays the reference and gives
// the same results. All on (and register code only where it pays) in a game; tests and
// benchmarks turn them off to compare each with the tree walker.
struct CodePaths {
    // Register code of loops and routine bodies; off, none of the forms below is used either.
    bool body_code = true;
    // Register code for every routine body, also where entering it costs more than it gains.
    bool every_routine = false;
    bool frame_code = true;  // routines of IF and RETURN statements, recursion, on frames
    bool slot_calls = true;  // small SUBs and FUNCTIONs run on number slots
    // A one-line FUNCTION over numbers worked out from its arguments, without the call's scope.
    bool quick_result_calls = true;
    // Such a FUNCTION's call inside the tree walker's compiled arithmetic worked out in place
    // (eval/code/number_program.hpp); off with body_code.
    bool inline_calls = true;
    // A FUNCTION's result assigned by name handed to the caller, without a local of the name.
    bool result_hand_over = true;
    // A call of a NAMESPACE's routine that the namespace changes nothing for runs as the call
    // of a plain routine (eval/code/namespace_free.hpp).
    bool namespace_free_calls = true;
};

struct InterpreterOptions {
    std::optional<std::string> game_directory;
    // A cart game's save folder, laid over the game directory: what the game writes goes there.
    std::optional<std::string> save_directory;
    GraphicsChannelHandle graphics_channel;
    AudioChannelHandle audio_channel;
    std::shared_ptr<SystemRequestSink> system;
    std::optional<VfsRequestCallback> vfs_callback;
    std::shared_ptr<FileAccess> file_access;
    std::optional<VideoChannelHandle> video_channel;
    CodePaths code_paths;
};

struct SourceLocation {
    std::shared_ptr<const std::string> file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// Every component that the interpreter and its forked contexts share.
struct SharedComponents {
    std::shared_ptr<FileAccess> file_access;
    std::shared_ptr<GraphicsBus> graphics;
    std::shared_ptr<AudioBus> audio;
    std::shared_ptr<VideoBus> video;
    std::shared_ptr<SystemRequestSink> system;
    std::shared_ptr<VariableRegistry> registry;
    std::shared_ptr<FunctionTable> functions;
    std::shared_ptr<PatternRuntime> patterns;
    std::shared_ptr<SpriteWorld> sprites;
    std::shared_ptr<BasicFileHandles> file_handles;
    std::shared_ptr<Debugger> debugger;
    std::shared_ptr<LineMapHandle> line_map;
    std::shared_ptr<NetState> net;

    mutable SharedLock random_lock;
    ChaChaGenerator random;

    mutable SharedLock image_targets_lock;
    std::unordered_map<std::string, std::uint8_t, TextHash, std::equal_to<>> image_targets;

    // Wakes the sleeping statements and timers of the run when a stop flag changes.
    std::shared_ptr<WakeSignal> wake = std::make_shared<WakeSignal>();
    Schedule schedule;

    std::atomic<bool> stop{false};
    std::atomic<bool> pause{false};
    // The run's mode word, read at statement starts and loop pass ends: its raised bit (never
    // lowered) comes with the stop, the end of any context and a debugger, so that compiled
    // code tests one word before each statement instead of each of them; its turn bit is up
    // while a context waits for the turn (turn_taking.hpp); its contexts bit while a BASIC
    // thread's stop waits to be seen. While it is down, the holder of the turn is
    // the only thread that reaches the run's variables and their arrays and objects.
    UnusualFlag unusual{0};
    // Contexts that run BASIC beside the program's (threads, timers, event handlers), made and
    // not yet gone. A statement start lowers the contexts bit once the last one has gone.
    std::atomic<std::uint32_t> other_contexts{0};
    // The stops of BASIC threads and event handlers still alive, which keep the contexts bit up
    // until they have gone.
    RaisedStops raised_stops{unusual, kUnusualContexts};
    // Contexts were made while statements ran without the turn (a test driving them): the
    // contexts bit stays up until every other context has gone.
    std::atomic<bool> contexts_unturned{false};
    std::atomic<std::uint64_t> statement_counter{0};
    std::atomic<std::uint64_t> yield_mark{0};
    TurnTaking turns{unusual, {&statement_counter, &yield_mark, kStatementBudget}};
    bool trace = false;  // VELTOCORE_TRACE, read once when the interpreter is built
    // From the options (frame_code and slot_calls already off where body_code is), set before
    // any thread starts and never changed.
    CodePaths code_paths;

    explicit SharedComponents(ChaChaGenerator generator) : random(std::move(generator)) {}
};

namespace detail {
// The lowest stack address at which the calling thread may still start a routine call: its
// stack's end plus a reserve. The highest address until the thread's first call finds it, 0 when
// the platform does not say.
inline constinit thread_local std::uintptr_t t_call_stack_floor = UINTPTR_MAX;
}  // namespace detail

class Interpreter : public InterpreterContext {
  public:
    // A standalone run (normal, DAP and splash runs).
    [[nodiscard]] static std::shared_ptr<Interpreter> create(InterpreterOptions options);
    // A remote multiplayer run on the shared network state and the local player's slot.
    [[nodiscard]] static std::shared_ptr<Interpreter> create_networked(
        std::shared_ptr<NetState> net_state, std::uint8_t player_slot, InterpreterOptions options);
    // A context for a procedure on another thread; call on the parent's thread before that
    // thread starts.
    [[nodiscard]] std::shared_ptr<Interpreter> fork_context();
    // A context for the runtime tick, which touches the run's variables only in its turns
    // (turn_taking.hpp) while no other context runs: the run stays a one-context run.
    [[nodiscard]] std::shared_ptr<Interpreter> fork_helper_context();
    void set_debugger(std::shared_ptr<Debugger> debugger);

    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;
    ~Interpreter() override;

    // ---- components
    [[nodiscard]] SharedComponents& shared() noexcept { return *shared_; }
    // For a thread that must keep the run's components while it drops its context.
    [[nodiscard]] std::shared_ptr<SharedComponents> shared_handle() const { return shared_; }
    [[nodiscard]] VariableRegistry& registry() noexcept { return *registry_; }
    [[nodiscard]] FunctionTable& functions() noexcept { return *shared_->functions; }
    [[nodiscard]] Schedule& schedule() noexcept { return shared_->schedule; }
    GraphicsBus& graphics_bus() override { return *shared_->graphics; }
    [[nodiscard]] AudioBus* audio_bus() noexcept { return shared_->audio.get(); }
    [[nodiscard]] VideoBus* video_bus() noexcept { return shared_->video.get(); }
    [[nodiscard]] FileAccess& file_access() noexcept { return *shared_->file_access; }
    [[nodiscard]] BasicFileHandles& file_handles() noexcept { return *shared_->file_handles; }
    [[nodiscard]] Debugger* debugger() noexcept { return shared_->debugger.get(); }
    [[nodiscard]] NetState* net_state() noexcept { return shared_->net.get(); }
    [[nodiscard]] std::optional<std::uint8_t> player_slot() const noexcept { return player_slot_; }

    // ---- variables
    [[nodiscard]] Value get_variable(std::string_view name) {
        return get_variable(name, std::hash<std::string_view>{}(name));
    }
    // With the name's hash already known (tree names carry it).
    [[nodiscard]] Value get_variable(std::string_view name, std::size_t hash);
    // A name of the program tree, resolved through its number without hashing.
    [[nodiscard, gnu::always_inline]] Value get_variable(const ast::Name& name) {
        if (has_namespace()) [[unlikely]]
            return get_namespaced(name);
        const Symbol* found = cached_symbol(name);
        if (!found) [[unlikely]]
            return Value();
        return read_symbol(found);
    }
    // The storage of a tree name's variable when reading it is a plain read (no namespace, no
    // pseudo-variable, no registered mutation, no lock needed); null otherwise. See
    // VariableRegistry::peek for how long it stays good.
    [[nodiscard, gnu::always_inline]] const Value* peek_variable(const ast::Name& name) {
        if (has_namespace()) [[unlikely]]
            return nullptr;
        const Symbol* found = cached_symbol(name);
        if (!found) return &registry().unassigned();
        const Value* value = registry().peek(found);
        if (value && value->is_mutation()) [[unlikely]]
            return nullptr;
        return value;
    }
    // VariableRegistry::exists for a tree name, found by its number.
    [[nodiscard]] bool variable_exists(const ast::Name& name) {
        const Symbol* found = cached_symbol(name);
        return found && registry().exists(found);
    }
    // The variable of a symbol as get_variable reads it outside a namespace.
    [[nodiscard, gnu::always_inline]] Value read_symbol(const Symbol* symbol) {
        Value value = registry().get(symbol, *this);
        if (value.is_mutation()) [[unlikely]]
            return refreshed_mutation(symbol->name, std::move(value));
        return value;
    }
    void assign_variable(std::string_view name, Value value) {
        assign_variable(name, std::hash<std::string_view>{}(name), std::move(value));
    }
    void assign_variable(std::string_view name, std::size_t hash, Value value);
    [[gnu::always_inline]] void assign_variable(const ast::Name& name, Value value) {
        store_variable(name, value);
    }
    [[gnu::always_inline]] void assign_variable_byref(const ast::Name& name, Value value) {
        if (byref_alias_count_.load(std::memory_order_relaxed) != 0) [[unlikely]] {
            assign_variable_byref(name.view(), name.hash(), std::move(value));
            return;
        }
        store_variable(name, value);
    }
    // assign_variable with the value taken from `value` (see VariableRegistry::store), so that
    // the store makes no copies of it on its way.
    [[gnu::always_inline]] void store_variable(const ast::Name& name, Value& value) {
        if (has_namespace()) [[unlikely]] {
            store_namespaced(name, value);
            return;
        }
        Symbol* target = cached_symbol(name);
        if (!target) [[unlikely]]
            target = registry().intern(name.view());
        if (!registry().store(target, value)) [[unlikely]]
            report_constant_assignment(name.view());
    }
    // The storage that assigning a tree name's variable would replace, for changing the value
    // there: null when the assignment needs more than a plain store (a namespace, BYREF aliases,
    // a constant, a variable not made yet, other threads).
    [[nodiscard]] Value* store_slot(const ast::Name& name) {
        if (has_namespace() || byref_alias_count_.load(std::memory_order_relaxed) != 0)
            return nullptr;
        Symbol* target = cached_symbol(name);
        return target ? registry().store_slot(target) : nullptr;
    }
    void assign_variable_byref(std::string_view name, Value value) {
        assign_variable_byref(name, std::hash<std::string_view>{}(name), std::move(value));
    }
    void assign_variable_byref(std::string_view name, std::size_t hash, Value value);
    void declare_const(std::string_view name, Value value);
    [[nodiscard]] std::string qualify_name(std::string_view name);
    void pop_scope() { registry().drop_scope(); }
    // The registry symbol of a name, through this context's look-up cache; `create` interns
    // a missing name, otherwise null is returned for it.
    [[nodiscard]] Symbol* symbol(std::string_view name, bool create) {
        return symbol(name, std::hash<std::string_view>{}(name), create);
    }
    [[nodiscard]] Symbol* symbol(std::string_view name, std::size_t hash, bool create);
    [[nodiscard]] Symbol* symbol(const ast::Name& name, bool create) {
        Symbol* found = cached_symbol(name);
        if (!found && create) found = registry().intern(name.view());
        return found;
    }
    // The symbol of a tree name if the registry has one, through this context's table by name
    // number (symbols live as long as the registry, so entries never go stale).
    [[nodiscard, gnu::always_inline]] Symbol* cached_symbol(const ast::Name& name) {
        const std::uint32_t id = name_id(name);
        if (id < symbol_table_size_) [[likely]] {
            if (Symbol* found = symbol_table_[id]) [[likely]]
                return found;
        }
        return cache_symbol(name.view(), id);
    }

    // ---- namespace, call stack, position
    // The symbol of a name qualified by the current namespace ("M.X" for X), which a read of
    // the name finds first when it has a variable; null outside a namespace and for a dotted
    // name, which is never qualified.
    [[nodiscard]] Symbol* namespaced_symbol(const Symbol& plain) {
        return namespaced_symbol(plain.id, plain.name);
    }
    // The qualified symbol of `plain` where a read of the name in the current namespace may
    // find it first (a variable of it exists, or a pseudo-variable has the name); null outside
    // a namespace, for a dotted name and where neither holds.
    [[nodiscard]] Symbol* namespace_shadow(const Symbol& plain) {
        Symbol* qualified = namespaced_symbol(plain);
        return qualified && registry().exists_or_reserved(qualified) ? qualified : nullptr;
    }
    // The routine of `name` as a call from the current namespace would look for it first
    // ("M.F" for F); null outside a namespace and where the namespace has none of the name.
    [[nodiscard]] const Callable* namespaced_routine(std::string_view name);
    // "M." inside NAMESPACE M, empty outside any namespace.
    [[nodiscard]] std::string_view namespace_prefix() const noexcept {
        return current_symbols_ ? std::string_view(current_symbols_->prefix) : std::string_view();
    }
    // Sets the current namespace; called by the context's own thread (or before it starts).
    void set_namespace(std::optional<std::string> name);
    [[nodiscard]] std::optional<std::string> current_namespace() const;
    [[nodiscard]] bool has_namespace() const noexcept {
        return has_namespace_.load(std::memory_order_relaxed);
    }
    void push_call_frame(std::string_view name);
    // The same for a routine of the function table, whose name outlives the call.
    void push_call_frame(const Callable& routine) {
        WriteGuard guard(call_stack_lock_);
        call_stack_.push().stable = &routine.name;
    }
    void pop_call_frame() {
        WriteGuard guard(call_stack_lock_);
        if (call_stack_.depth > 0) --call_stack_.depth;
    }
    [[nodiscard]] std::vector<std::string> call_stack() const;
    // The number of call_stack's names, for this context's own thread (the debugger's step test).
    [[nodiscard]] std::size_t call_stack_depth() const noexcept { return call_stack_.depth; }
    [[nodiscard]] std::size_t call_depth() const noexcept { return call_depth_; }
    [[nodiscard]] std::optional<SourceLocation> current_location() const;
    // The statement executor records each statement's position here.
    void set_position(std::uint64_t line, std::uint64_t column) noexcept {
        set_position_word(position_word(line, column));
    }
    // The same with the position made beforehand by position_word.
    void set_position_word(std::uint64_t word) noexcept {
        position_.store(word, std::memory_order_relaxed);
    }
    [[nodiscard]] static constexpr std::uint64_t position_word(std::uint64_t line,
                                                               std::uint64_t column) noexcept {
        return (line & 0xffffffffu) << 32 | (column & 0xffffffffu);
    }
    void set_current_file(const std::shared_ptr<const std::string>& file);
    // The file recorded before (one of those set_current_file was given), or none.
    void restore_file(const std::string* file);

    // The statement position a routine call leaves behind: the callee's statements record their
    // own, and the caller's statement goes on after the call (an error in the rest of it is
    // reported at its own line, in its own file).
    class KeptPosition {
      public:
        explicit KeptPosition(Interpreter& interpreter) noexcept
            : interpreter_(interpreter),
              word_(interpreter.position_.load(std::memory_order_relaxed)),
              file_(interpreter.recorded_file) {}
        KeptPosition(const KeptPosition&) = delete;
        KeptPosition& operator=(const KeptPosition&) = delete;
        ~KeptPosition() {
            interpreter_.set_position_word(word_);
            if (interpreter_.recorded_file != file_) [[unlikely]]
                interpreter_.restore_file(file_);
        }

      private:
        Interpreter& interpreter_;
        std::uint64_t word_;
        const std::string* file_;
    };

    // ---- control flags
    void set_return_value(Value value) {
        return_value_ = std::move(value);
        set_flag(kReturn | kReturnValue);
    }
    void request_return() {
        return_value_ = Value();
        control_.store((control_.load(std::memory_order_relaxed) | kReturn) & ~kReturnValue,
                       std::memory_order_relaxed);
    }
    [[nodiscard]] bool return_requested() const noexcept {
        return (control_.load(std::memory_order_relaxed) & kReturn) != 0;
    }
    [[nodiscard]] std::optional<Value> take_return_value() {
        if (end_return()) return returned_value();
        return std::nullopt;
    }
    // take_return_value in two steps: end_return clears the flag and says whether the RETURN
    // gave a value; if so, returned_value hands it over (once).
    [[nodiscard]] bool end_return() noexcept {
        const std::uint32_t bits = control_.load(std::memory_order_relaxed);
        control_.store(bits & ~(kReturn | kReturnValue), std::memory_order_relaxed);
        return (bits & kReturnValue) != 0;
    }
    [[nodiscard]] Value returned_value() noexcept { return std::move(return_value_); }
    void request_loop_exit() noexcept { set_flag(kExitFor); }
    [[nodiscard]] bool loop_exit_requested() const noexcept { return has_flag(kExitFor); }
    void clear_loop_exit() noexcept { clear_flag(kExitFor); }
    void request_exit_do() noexcept { set_flag(kExitDo); }
    [[nodiscard]] bool exit_do_requested() const noexcept { return has_flag(kExitDo); }
    void clear_exit_do() noexcept { clear_flag(kExitDo); }
    void request_exit_while() noexcept { set_flag(kExitWhile); }
    [[nodiscard]] bool exit_while_requested() const noexcept { return has_flag(kExitWhile); }
    void clear_exit_while() noexcept { clear_flag(kExitWhile); }
    [[nodiscard]] bool any_exit_requested() const noexcept {
        return (control_.load(std::memory_order_relaxed) & (kExitFor | kExitDo | kExitWhile)) != 0;
    }
    // return_requested() || any_exit_requested() in one read.
    [[nodiscard]] bool return_or_exit_requested() const noexcept {
        return (control_.load(std::memory_order_relaxed) &
                (kReturn | kExitFor | kExitDo | kExitWhile)) != 0;
    }
    // Stop, ended, return requested or any loop exit.
    [[nodiscard]] bool should_stop_block() const noexcept {
        return shared_->stop.load(std::memory_order_acquire) || ended() ||
               (control_.load(std::memory_order_relaxed) & kBlockStops) != 0;
    }
    // Before a statement: nothing unusual (so no stop, end or debugger), no pause, and no
    // RETURN or loop exit pending; one flag instead of each of them.
    [[nodiscard, gnu::always_inline]] bool plain_statement_start() const noexcept {
        return !shared_->unusual.load(std::memory_order_acquire) &&
               !shared_->pause.load(std::memory_order_relaxed) &&
               (control_.load(std::memory_order_relaxed) & kBlockStops) == 0;
    }
    // The check after every pass of a loop: the block stops, or a GOTO leaves it.
    [[nodiscard]] bool pass_ends() noexcept {
        settle_unusual();
        return should_stop_block() || has_pending_goto();
    }
    // A GOTO whose label its block does not hold waits here for an enclosing block that does.
    // The label is the GOTO node's own name (the tree outlives every block that runs it), so a
    // jump copies no text; one given as text is kept by the context.
    void set_pending_goto(const ast::Name& label) noexcept {
        pending_label_ = &label;
        set_flag(kPendingGoto);
    }
    void set_pending_goto(std::string label);
    // The pending label, or null.
    [[nodiscard]] const ast::Name* pending_label() const noexcept {
        return has_flag(kPendingGoto) ? pending_label_ : nullptr;
    }
    [[nodiscard]] std::optional<std::string> pending_goto() const;
    [[nodiscard]] bool has_pending_goto() const noexcept { return has_flag(kPendingGoto); }
    void clear_pending_goto() noexcept { clear_flag(kPendingGoto); }

    [[nodiscard]] bool stop_requested() const noexcept {
        return shared_->stop.load(std::memory_order_acquire);
    }
    void request_stop() noexcept {
        shared_->unusual.fetch_or(kUnusualRaised, std::memory_order_seq_cst);
        shared_->stop.store(true, std::memory_order_seq_cst);
        shared_->wake->notify_all();
    }
    // The context has ended: END, a runtime error, or the stop flag of the procedure it runs.
    [[nodiscard]] bool ended() const noexcept {
        return ended_.load(std::memory_order_acquire) ||
               (procedure_stop_ && procedure_stop_->load(std::memory_order_acquire));
    }
    // The stop flag of the BASIC thread or event handler this context runs: once it is set, the
    // context has ended, so the procedure stops before its next statement in whatever block it
    // is, and its waits end. Only for a context made by fork_context: once the flag is set, the
    // contexts bit of the mode word stays up while this context lives, so that every statement
    // start of every thread looks at ended(); call before the procedure's thread starts.
    void end_with(const StopFlag& stop) {
        stop.raise_when_set(shared_->raised_stops);
        procedure_stop_owner_ = stop;
        procedure_stop_ = &stop.flag();
    }
    void set_ended() noexcept {
        shared_->unusual.fetch_or(kUnusualRaised, std::memory_order_seq_cst);
        ended_.store(true, std::memory_order_seq_cst);
        shared_->wake->notify_all();
    }
    // The stop flag or this context's ended flag.
    [[nodiscard]] bool must_stop() const noexcept { return stop_requested() || ended(); }
    // No other thread reaches this run's variables, arrays and objects while this context holds
    // the turn: no debugger (it raises the unusual flag before it starts), and no context waits
    // for the turn, so a store may write a number where it is, without the lock. Only this
    // thread's own code can start another context meanwhile.
    [[nodiscard, gnu::always_inline]] bool sole_context() const noexcept {
        return !shared_->unusual.load(std::memory_order_acquire);
    }
    // Anything that register code leaves to the tree walker: a stop, an end, a debugger, a
    // context waiting for the turn, a BASIC thread's stop, or a pause. Every context that holds
    // the turn (the program's, a BASIC thread, timer or event handler, the tick) runs compiled
    // code while the mode word is down: only it reaches the run's variables then.
    [[nodiscard, gnu::always_inline]] bool anything_unusual() const noexcept {
        return shared_->unusual.load(std::memory_order_acquire) ||
               shared_->pause.load(std::memory_order_relaxed);
    }
    // Sleeps up to `ms` milliseconds; true when the context must stop (it wakes at once then).
    bool sleep_unless_stopped(double ms) {
        TurnTaking::Away away(shared_->turns);
        return shared_->wake->sleep_ms(ms, [this] { return must_stop(); });
    }
    // At a statement start or a loop pass end: the runtime tick's turn when it waits for one,
    // and the run back to one context once the other contexts have gone.
    [[gnu::always_inline]] void settle_unusual() {
        const std::uint32_t unusual = shared_->unusual.load(std::memory_order_acquire);
        if (unusual & kUnusualTurnWanted) [[unlikely]]
            shared_->turns.give_if_wanted();
        if (unusual & kUnusualContexts) [[unlikely]]
            lower_contexts_when_gone();
    }
    // False once stop or ended is set during a pause; true at once without a pause.
    [[nodiscard]] bool wait_while_paused() {
        if (!shared_->pause.load(std::memory_order_acquire)) [[likely]]
            return true;
        return wait_out_pause();
    }

    // ---- statement budget
    // Stores the statement counter into the yield mark.
    void reset_statement_budget() noexcept {
        shared_->yield_mark.store(shared_->statement_counter.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
        shared_->turns.note_budget_reset();
    }
    // The statements since the last yield are more than the budget allows: false (and
    // reported) when that ends the run. The budget is there to catch a run that never gives the processor back,
    // and the time a context spends waiting never counts against it: while another context
    // is in a wait (or has handed over the turn) having run no more than a budget of its own
    // statements since its own last reset, or this one has not run that many itself, the
    // budget starts again from here and this statement runs (turn_taking.hpp). A run of one
    // context is held to the budget exactly; so is a run whose contexts all spin.
    [[nodiscard, gnu::cold, gnu::noinline]] bool budget_starts_again();
    // Counts one statement; the statements since the last yield.
    [[gnu::always_inline]] std::uint64_t count_statement() noexcept {
        auto& counter = shared_->statement_counter;
        std::uint64_t now;
        if (variables_locked()) {
            now = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        } else {
            now = counter.load(std::memory_order_relaxed) + 1;
            counter.store(now, std::memory_order_relaxed);
        }
        const std::uint64_t mark = shared_->yield_mark.load(std::memory_order_relaxed);
        return now > mark ? now - mark : 0;
    }
    // Counts `n` statements at once, as count_statement counts one (compiled code that has
    // made sure they fit in the budget).
    void count_statements(std::uint64_t n) noexcept {
        auto& counter = shared_->statement_counter;
        if (variables_locked())
            counter.fetch_add(n, std::memory_order_relaxed);
        else
            counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    [[nodiscard]] std::uint64_t statements_since_yield() const noexcept {
        const std::uint64_t now = shared_->statement_counter.load(std::memory_order_relaxed);
        const std::uint64_t mark = shared_->yield_mark.load(std::memory_order_relaxed);
        return now > mark ? now - mark : 0;
    }

    // ---- BYREF aliases
    // A frame per call that aliases, innermost last; an alias ties a parameter's symbol to the
    // symbol of the caller's variable it stands for.
    void push_byref_frame();
    void pop_byref_frame() { drop_byref_frame(); }
    // Drops the innermost frame; its storage serves the next push.
    void drop_byref_frame();
    void add_byref_alias(std::string_view local_name, std::string_view outer_name);
    void add_byref_alias(const Symbol* local, Symbol* outer);
    [[nodiscard]] std::optional<std::string> byref_alias(std::string_view name) const;
    // The caller's variable that `local` stands for in the innermost frame, or null.
    [[nodiscard]] Symbol* byref_alias_of(const Symbol* local) const;
    [[nodiscard]] bool has_byref_aliases() const noexcept {
        return byref_alias_count_.load(std::memory_order_relaxed) != 0;
    }

    // ---- states, labels, purchase cursor
    void set_current_state(std::optional<std::string> name);
    [[nodiscard]] std::optional<std::string> current_state() const;
    void push_running_state(std::string name);
    std::optional<std::string> pop_running_state();
    bool state_handler_current() override;
    void set_thread_label(std::string label);
    [[nodiscard]] std::optional<std::string> thread_label() const;
    std::int32_t read_purchase_cursor() override { return purchase_cursor_.get(); }
    void set_purchase_cursor(std::int32_t index) { purchase_cursor_.set(index); }

    // ---- random numbers, cooldowns, image targets, system requests
    double random_f64() override;
    void seed_random(std::uint64_t seed);
    bool cooldown_ready(std::uint64_t line, std::uint64_t column, std::uint64_t period);
    // 100 for the first image name, 101 for the next ...; none once the 156 ids from 100 to 255
    // are taken (an id below 100 would be an ordinary layer).
    std::optional<std::uint8_t> image_target_layer(std::string_view name);
    Result<SystemEvent> send_system_request(SystemCommand command);
    void stop_all_activity();

    // ---- drawing state (text cursors, layers, fonts, colours, screen size)
    [[nodiscard]] DrawingState& drawing() noexcept { return drawing_; }
    [[nodiscard]] const DrawingState& drawing() const noexcept { return drawing_; }

    // ---- scene scopes
    void push_scene_scope(SceneScope scope);
    std::optional<SceneScope> pop_scene_scope();
    // Runs f(SceneScope&) on the innermost record; nothing outside a SCENE block.
    template <typename F>
    void track_scene(F&& f) {
        if (scene_depth_.load(std::memory_order_relaxed) == 0) return;
        scene_scopes_.write([&](std::vector<SceneScope>& scopes) {
            if (!scopes.empty()) f(scopes.back());
        });
    }
    void track_scene_image(std::string_view name) {
        track_scene([&](SceneScope& scope) { scope.images.emplace_back(name); });
    }
    void track_scene_sprite(std::uint16_t id) {
        track_scene([&](SceneScope& scope) { scope.sprites.push_back(id); });
    }
    void track_scene_layer(std::uint8_t id) {
        track_scene([&](SceneScope& scope) { scope.layers.push_back(id); });
    }
    void track_scene_thread(std::string_view name) {
        track_scene([&](SceneScope& scope) { scope.threads.emplace_back(name); });
    }
    void track_scene_timer(std::string_view name) {
        track_scene([&](SceneScope& scope) { scope.timers.emplace_back(name); });
    }
    void track_scene_render_hook(std::string_view name) {
        track_scene([&](SceneScope& scope) { scope.render_hooks.emplace_back(name); });
    }
    void track_scene_event(std::string_view name) {
        track_scene([&](SceneScope& scope) { scope.event_handlers.emplace_back(name); });
    }
    void track_scene_sprite_behavior(std::uint16_t id, std::string_view behaviour) {
        track_scene([&](SceneScope& scope) { scope.behaviours[id].emplace_back(behaviour); });
    }
    void track_scene_sprite_pattern(std::uint16_t id) {
        track_scene([&](SceneScope& scope) { scope.pattern_sprites.insert(id); });
    }
    void track_scene_sprite_shader(std::uint16_t id) {
        track_scene([&](SceneScope& scope) { scope.shader_sprites.insert(id); });
    }
    void track_scene_layer_shader(std::uint8_t id) {
        track_scene([&](SceneScope& scope) { scope.shader_layers.insert(id); });
    }

    // ---- runtime errors (each ends the run)
    void report_runtime_error(std::string_view keyword, std::string_view message,
                              std::optional<std::string_view> hint = std::nullopt);
    // The same, placed `lines_below` lines under the statement's own line (a line of its block)
    // at `column`; 0 keeps the statement's place.
    void report_runtime_error_below(std::uint64_t lines_below, std::uint64_t column,
                                    std::string_view keyword, std::string_view message,
                                    std::optional<std::string_view> hint = std::nullopt);
    // A standard error text of veltoerror's runtime_messages.hpp.
    void report(const velto::error::RuntimeErrorText& text);
    void report_constant_assignment(std::string_view name);
    void report_statement_budget_exceeded();
    void report_array_bounds(std::string_view name, std::span<const std::int64_t> indices,
                             std::optional<std::vector<std::uint64_t>> dimensions);
    void report_argument_count_error(std::string_view name, std::size_t parameter_count,
                                     std::size_t argument_count,
                                     const std::vector<Parameter>& params);
    void report_undefined_routine(std::string_view name);
    void report_graphics_error(std::string_view operation, std::string_view detail);
    void report_shader_create_error(std::string_view name, std::string_view detail);
    void report_shader_not_found(std::string_view keyword, std::string_view name,
                                 const std::vector<std::string>& known);
    void report_shader_compile_error(std::string_view name, std::string_view detail);

    // ---- routine call bookkeeping used by the call protocol
    // The routine under a name through this context's cache (valid for the table's life).
    [[nodiscard]] const Callable* find_routine(std::string_view name);
    // The same for a name of the program tree, through its number.
    [[nodiscard]] const Callable* find_routine(const ast::Name& name) {
        const std::uint32_t id = name_id(name);
        const std::uint64_t generation = functions().generation();
        RoutineIdSlot& slot = (*routine_id_cache_)[id & (kRoutineIdSlots - 1)];
        if (slot.id == id && slot.generation == generation) [[likely]]
            return slot.routine;
        return find_routine_slow(name, slot, generation);
    }
    // find_routine through the cache alone: true with the routine (null for none) when the
    // cache knows the name under the current table, false when a look-up is needed.
    [[nodiscard, gnu::always_inline]] bool cached_routine(const ast::Name& name,
                                                          const Callable*& routine) {
        const std::uint32_t id = name.cached_id();
        const RoutineIdSlot& slot = (*routine_id_cache_)[id & (kRoutineIdSlots - 1)];
        if (id == 0 || slot.id != id || slot.generation != functions().generation()) return false;
        routine = slot.routine;
        return true;
    }
    // Counts a call level; false (after reporting) when the call would nest too deep.
    [[gnu::always_inline]] bool enter_call() {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (call_depth_ < kMaxCallDepth && here > detail::t_call_stack_floor) [[likely]] {
            ++call_depth_;
            return true;
        }
        return enter_call_checked();
    }
    // The same for a call that takes no room on the native stack (a frame of its own).
    [[gnu::always_inline]] bool enter_call_off_stack() {
        if (call_depth_ < kMaxCallDepth) [[likely]] {
            ++call_depth_;
            return true;
        }
        return enter_call_checked();
    }
    void leave_call() noexcept { --call_depth_; }
    // Set by the statement executor: the last file pointer recorded, to skip the lock.
    const std::string* recorded_file = nullptr;

  private:
    explicit Interpreter(std::shared_ptr<SharedComponents> shared);
    static std::shared_ptr<Interpreter> build(std::shared_ptr<NetState> net,
                                              std::optional<std::uint8_t> slot,
                                              InterpreterOptions options);

    static constexpr std::uint32_t kReturn = 1;
    static constexpr std::uint32_t kExitFor = 2;
    static constexpr std::uint32_t kExitDo = 4;
    static constexpr std::uint32_t kExitWhile = 8;
    static constexpr std::uint32_t kPendingGoto = 16;
    static constexpr std::uint32_t kReturnValue = 32;  // with kReturn: the RETURN gave a value
    static constexpr std::uint32_t kBlockStops = kReturn | kExitFor | kExitDo | kExitWhile;

    // The control bits are written only by the owning thread.
    void set_flag(std::uint32_t bit) noexcept {
        control_.store(control_.load(std::memory_order_relaxed) | bit, std::memory_order_relaxed);
    }
    void clear_flag(std::uint32_t bit) noexcept {
        control_.store(control_.load(std::memory_order_relaxed) & ~bit, std::memory_order_relaxed);
    }
    [[nodiscard]] bool has_flag(std::uint32_t bit) const noexcept {
        return (control_.load(std::memory_order_relaxed) & bit) != 0;
    }
    Value read_variable(std::string_view name, std::size_t hash);
    // The bit comes down once every stopped context has gone, or every other context (when some
    // were made outside the turns). Their last accesses come before their counts go down
    // (release). Only the holder of the turn gets here, and only a holder stops a context or
    // makes one (the stops of the run's end come with the raised bit, which stays up), so
    // nothing raises the bit again between the look and the lowering.
    void lower_contexts_when_gone() noexcept {
        const SharedComponents& shared = *shared_;
        if (shared.other_contexts.load(std::memory_order_acquire) == 0 ||
            (shared.raised_stops.alive() == 0 &&
             !shared.contexts_unturned.load(std::memory_order_acquire)))
            shared_->unusual.fetch_and(~kUnusualContexts, std::memory_order_seq_cst);
    }
    bool wait_out_pause();
    // enter_call past its quick test: finds the thread's stack floor on first use, reports.
    bool enter_call_checked();
    // A registered mutation read afresh from the graphics bus.
    Value refreshed_mutation(std::string_view name, Value value);
    // Reading and storing a tree name inside a namespace: a read finds the name qualified by
    // the namespace ("M.X" for X) when that has a variable, else the name itself; a store goes
    // to the name itself when that has a variable, else to the qualified name.
    [[gnu::noinline]] Value get_namespaced(const ast::Name& name);
    [[gnu::noinline]] void store_namespaced(const ast::Name& name, Value& value);
    [[nodiscard]] Symbol* namespaced_symbol(const ast::Name& name) {
        return namespaced_symbol(name_id(name), name.view());
    }
    [[nodiscard]] Symbol* namespaced_symbol(std::uint32_t id, std::string_view text);

    // Made by fork_context: counted among the run's other contexts until it goes.
    bool counted_ = false;
    std::shared_ptr<SharedComponents> shared_;
    VariableRegistry* const registry_;  // shared_->registry, which never changes

    // Per-context state: only this context's thread touches it (and a debugger's, which makes
    // every turn a locking one), so it is turn-guarded.
    OwnGuarded<std::unordered_map<std::string, std::uint64_t>> cooldowns_;
    OwnGuarded<std::shared_ptr<const std::string>> current_file_;
    // Every file recorded on this context, so that a call's end can record its caller's again.
    std::vector<std::shared_ptr<const std::string>> files_recorded_;
    DrawingState drawing_;
    std::atomic<std::uint64_t> position_{0};
    OwnGuarded<std::int32_t> purchase_cursor_{-1};
    Value return_value_;  // the value of the last RETURN, while kReturnValue is set
    std::atomic<std::uint32_t> control_{0};
    using ByrefFrame = std::vector<std::pair<const Symbol*, Symbol*>>;
    // The first `depth` frames are in use, innermost last; those above keep their storage.
    struct ByrefFrames {
        std::vector<ByrefFrame> frames;
        std::size_t depth = 0;
    };
    OwnGuarded<ByrefFrames> byref_frames_;
    std::atomic<std::size_t> byref_alias_count_{0};  // aliases in all frames
    // Read and written by this context's own thread only.
    const ast::Name* pending_label_ = nullptr;
    ast::Name given_label_;  // a label set as text
    OwnGuarded<std::optional<std::string>> current_state_;
    OwnGuarded<std::vector<std::string>> running_states_;
    // The routine names of the active calls are the first `depth` frames; the ones past it
    // keep their storage for the next calls.
    struct CallFrame {
        const std::string* stable = nullptr;  // a function-table name, else `own` holds it
        std::string own;
    };
    struct CallStack {
        std::vector<CallFrame> frames;
        std::size_t depth = 0;
        std::size_t made = 0;  // frames.size(), kept so that a push needs no division
        CallFrame& push() {
            if (depth == made) [[unlikely]]
                grow();
            return frames[depth++];
        }
        void grow();
    };
    mutable SharedLock call_stack_lock_{SharedLock::TurnGuarded{}};
    CallStack call_stack_;
    OwnGuarded<std::optional<std::string>> thread_label_;
    OwnGuarded<std::optional<std::string>> namespace_;
    std::atomic<bool> has_namespace_{false};
    // The symbols of the names qualified by one namespace, by name number, interned on first
    // use (a symbol without a variable reads as no variable, and symbols live as long as the
    // registry, so entries never go stale); kept for each namespace this context has been in.
    // Used by the owning thread only.
    struct NamespaceSymbols {
        std::string prefix;  // "M."
        std::vector<Symbol*> by_id;
    };
    std::vector<std::unique_ptr<NamespaceSymbols>> namespace_symbols_;
    NamespaceSymbols* current_symbols_ = nullptr;  // the current namespace's
    OwnGuarded<std::vector<SceneScope>> scene_scopes_;
    std::atomic<std::size_t> scene_depth_{0};  // spares the lock outside SCENE blocks
    std::atomic<bool> ended_{false};
    std::optional<StopFlag> procedure_stop_owner_;  // keeps procedure_stop_ alive
    const std::atomic<bool>* procedure_stop_ = nullptr;
    std::optional<std::uint8_t> player_slot_;
    std::size_t call_depth_ = 0;

    // Look-up caches of the owning thread. Symbols are found by the name's hash and checked
    // against the text on every hit; routines by the address of the name's text (names in the
    // program tree never move), checked against the text and the table's generation.
    struct SymbolSlot {
        std::size_t hash = 0;
        Symbol* symbol = nullptr;
    };
    struct RoutineSlot {
        const char* key = nullptr;
        std::size_t length = 0;
        std::uint64_t generation = 0;
        const Callable* routine = nullptr;
        std::string name;
    };
    struct RoutineIdSlot {
        std::uint32_t id = 0;
        std::uint64_t generation = 0;
        const Callable* routine = nullptr;
    };
    static constexpr std::size_t kSymbolSlots = 1024;
    static constexpr std::size_t kRoutineIdSlots = 1024;
    std::unique_ptr<std::array<SymbolSlot, kSymbolSlots>> symbol_cache_;
    std::unique_ptr<std::array<RoutineSlot, 256>> routine_cache_;
    std::unique_ptr<std::array<RoutineIdSlot, kRoutineIdSlots>> routine_id_cache_;
    const Callable* find_routine_slow(const ast::Name& name, RoutineIdSlot& slot,
                                      std::uint64_t generation);
    // Symbols by name number, filled as names are met; only the owning thread uses it.
    std::vector<Symbol*> symbols_by_id_;
    // Its storage and size as cached_symbol reads them, without working the size out each time.
    Symbol** symbol_table_ = nullptr;
    std::uint32_t symbol_table_size_ = 0;
    Symbol* cache_symbol(std::string_view name, std::uint32_t id);
};

// True when VELTOCORE_TRACE is set to any valid Unicode value (the empty value too); read afresh.
[[nodiscard]] bool trace_enabled();

// Registers the builtin families in their fixed order (builtins/builtin_table.cpp).
void register_builtin_modules(Interpreter& interpreter);

}  // namespace velto::core
