// Building, forking and the per-context operations of the Interpreter.
#include "veltocore/eval/state/interpreter.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "veltocore/builtins/multiplayer_variables.hpp"
#include "veltocore/builtins/pseudo_variables.hpp"
#include "veltocore/files/sandbox_file_access.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

// In a namespace's table of qualified symbols: a dotted name, which is never qualified.
Symbol kUnqualified;

// Walks the text one character at a time: the lead byte gives the length, and each byte after it
// must start with the bits 10. For C3 A9, C3 >> 5 is 6, so the length is 2, and A9 >> 6 is 2, so
// the pair passes.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        // A length of 0 means a byte that cannot start a character. The second test stops a
        // sequence cut off by the end of the text before the loop below reads past it.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

Value purchase_variable(InterpreterContext& context) {
    return purchase_object(context.read_purchase_cursor());
}

}  // namespace

// Setting the variable is what counts, not its value: "0" turns the trace on as well. A value that
// is not valid UTF-8 is taken as not set.
bool trace_enabled() {
    const char* value = std::getenv("VELTOCORE_TRACE");
    return value && valid_utf8(value);
}

// The bare registry_ pointer is taken from shared_, which keeps the registry alive for as long as
// this context lives. The three caches belong to this context alone; the 256 routine slots match
// the mask 255 in find_routine.
Interpreter::Interpreter(std::shared_ptr<SharedComponents> shared)
    : shared_(std::move(shared)),
      registry_(shared_->registry.get()),
      symbol_cache_(std::make_unique<std::array<SymbolSlot, kSymbolSlots>>()),
      routine_cache_(std::make_unique<std::array<RoutineSlot, 256>>()),
      routine_id_cache_(std::make_unique<std::array<RoutineIdSlot, kRoutineIdSlots>>()) {}

Interpreter::~Interpreter() {
    // What the context's own members still hold is counted atomically: every thread counts that
    // way once a context has been forked.
    if (procedure_stop_owner_) procedure_stop_owner_->stop_raising();
    // Only contexts made by fork_context were added to the count. A helper context or the first
    // one must not subtract, or the count would fall below the contexts that are really there.
    if (counted_) shared_->other_contexts.fetch_sub(1, std::memory_order_release);
}

// Sets up the shared components in the order they need each other: file access before the
// graphics, audio and video buses that take it, the registry and function table before the context
// whose builtins fill them. A non-null `net` is what makes the run a networked one.
std::shared_ptr<Interpreter> Interpreter::build(std::shared_ptr<NetState> net,
                                                std::optional<std::uint8_t> slot,
                                                InterpreterOptions options) {
    auto shared = std::make_shared<SharedComponents>(ChaChaGenerator::from_entropy());
    const bool networked = net != nullptr;
    // A file access or callback given by the host is used in a local run only; a networked run
    // passes both branches by and ends at one of the sandboxed forms below.
    if (!networked && options.file_access) {
        shared->file_access = std::move(options.file_access);
    } else if (!networked && options.vfs_callback) {
        shared->file_access =
            std::make_shared<VfsClientFileAccess>(std::move(*options.vfs_callback));
    } else if (options.game_directory && options.save_directory) {
        shared->file_access =
            SandboxFileAccess::over_cart(*options.save_directory, *options.game_directory);
    } else {
        // Reached when the two directories are not both given. The game directory alone becomes
        // the root, and without it the sandbox is made with no root.
        std::optional<std::filesystem::path> root;
        if (options.game_directory) root = std::filesystem::path(*options.game_directory);
        shared->file_access = std::make_shared<SandboxFileAccess>(std::move(root));
    }
    shared->graphics = std::make_shared<GraphicsBus>(options.graphics_channel, shared->file_access);
    if (networked) shared->graphics->set_upload_slot(slot);
    // Without an audio channel there is no bus, and the sound statements say so.
    if (options.audio_channel)
        shared->audio = std::make_shared<AudioBus>(options.audio_channel, shared->file_access);
    // A networked run has no video bus even when the host gives a channel.
    if (!networked && options.video_channel)
        shared->video = std::make_shared<VideoBus>(*options.video_channel, shared->file_access);
    // Never left null, since send_system_request calls through it without a test.
    shared->system = options.system ? options.system : std::make_shared<RecordingSystemSink>();
    shared->registry = std::make_shared<VariableRegistry>();
    register_pseudo_variables(*shared->registry);
    shared->registry->register_context_pseudo_variable("PURCHASE", purchase_variable);
    shared->functions = std::make_shared<FunctionTable>();
    if (networked) {
        // These belong to the room, so every interpreter built over the same NetState works on the
        // same patterns and sprites.
        shared->patterns = net->pattern_runtime;
        shared->sprites = net->sprite_world;
        shared->net = net;
        // The network thread lets go of values (texts of the players' data) outside the turns,
        // so counts are atomic from the start; the room's tables, sprite world and pattern
        // runtime lock on their own, and the run's variables are reached only in turns.
        enable_concurrency();
    } else {
        shared->patterns = std::make_shared<PatternRuntime>();
        shared->sprites = std::make_shared<SpriteWorld>();
    }
    shared->file_handles = std::make_shared<BasicFileHandles>();
    shared->trace = trace_enabled();
    // Kept as the calls test them, one flag each: frame code and slot calls are kinds of register
    // code, off with it (frame code also while every routine body is to have register code).
    shared->code_paths = options.code_paths;
    CodePaths& paths = shared->code_paths;
    // With body_code off all three kinds go off; with body_code and every_routine both on, only
    // frame_code does.
    paths.frame_code = paths.frame_code && paths.body_code && !paths.every_routine;
    paths.slot_calls = paths.slot_calls && paths.body_code;
    paths.inline_calls = paths.inline_calls && paths.body_code;

    // `shared` is empty after this move, so the lines below reach the components through the
    // interpreter.
    std::shared_ptr<Interpreter> interpreter(new Interpreter(std::move(shared)));
    interpreter->player_slot_ = slot;
    register_builtin_modules(*interpreter);
    register_multiplayer_variables(interpreter->registry(), interpreter->shared_->net, slot);
    return interpreter;
}

std::shared_ptr<Interpreter> Interpreter::create(InterpreterOptions options) {
    return build(nullptr, std::nullopt, std::move(options));
}

// A missing NetState is replaced by a new one, because build tells a networked run by the pointer
// and would otherwise set up a local one.
std::shared_ptr<Interpreter> Interpreter::create_networked(std::shared_ptr<NetState> net_state,
                                                           std::uint8_t player_slot,
                                                           InterpreterOptions options) {
    return build(net_state ? std::move(net_state) : std::make_shared<NetState>(), player_slot,
                 std::move(options));
}

// Makes a context that may run beside this one and is counted in other_contexts until it is
// destroyed. Helper contexts skip both the counting and the switch to shared turns.
std::shared_ptr<Interpreter> Interpreter::fork_context() {
    // Values may still be let go outside a turn (a finished timer's arguments), so their counts
    // become atomic; the variables are the turn holder's alone.
    enable_concurrency();
    shared_->other_contexts.fetch_add(1, std::memory_order_seq_cst);
    // A thread that runs statements without the turn (a test driving statements itself) shares
    // the variables with the new context: everyone locks, and the compiled forms stay off
    // until the other contexts have gone.
    if (!shared_->turns.held_here()) {
        shared_->turns.share_with_other_threads();
        shared_->contexts_unturned.store(true, std::memory_order_seq_cst);
        // The bit is added with OR, so other reasons already recorded in `unusual` stay set.
        shared_->unusual.fetch_or(kUnusualContexts, std::memory_order_seq_cst);
    }
    std::shared_ptr<Interpreter> fork = fork_helper_context();
    // Pairs with the increment above: the destructor subtracts only when this is set.
    fork->counted_ = true;
    return fork;
}

// The new context shares all components and copies the drawing state and player slot. Namespace,
// call stack, BYREF aliases, scene scopes and caches are its own and start empty.
std::shared_ptr<Interpreter> Interpreter::fork_helper_context() {
    std::shared_ptr<Interpreter> fork(new Interpreter(shared_));
    fork->drawing_.copy_from(drawing_);
    fork->player_slot_ = player_slot_;
    return fork;
}

void Interpreter::set_debugger(std::shared_ptr<Debugger> debugger) {
    // A stopped thread answers the debug client itself, so no other thread reads the variables;
    // the client's thread reads the call stacks and positions, so the turns lock.
    if (debugger) {
        // Locking is switched on before the debugger is stored, so it is in force by the time the
        // handle can be used. A null handle skips this and only replaces the stored one.
        shared_->turns.share_with_other_threads();
        shared_->unusual.fetch_or(kUnusualRaised, std::memory_order_seq_cst);
    }
    shared_->debugger = std::move(debugger);
}

// ---- variables

Symbol* Interpreter::symbol(std::string_view name, std::size_t hash, bool create) {
    // One slot per folded hash, so a colliding name simply takes the slot over. The mask needs
    // kSymbolSlots to be a power of two.
    SymbolSlot& slot = (*symbol_cache_)[(hash ^ hash >> 17) & (kSymbolSlots - 1)];
    // The name is compared as well, since two names can share a full hash.
    if (slot.hash == hash && slot.symbol && slot.symbol->name == name) return slot.symbol;
    Symbol* found = create ? registry().intern(name) : registry().find_symbol(name);
    // A name that was not found is not remembered: it may be interned later, and the slot would
    // then hide it.
    if (found) slot = {hash, found};
    return found;
}

Symbol* Interpreter::cache_symbol(std::string_view name, std::uint32_t id) {
    Symbol* found = registry().symbol_by_id(id, name);
    // Numbers grow with every distinct name of the process; very large ones stay uncached.
    constexpr std::uint32_t kMaxCachedId = 1u << 20;
    if (found && id < kMaxCachedId) {
        if (id >= symbols_by_id_.size()) {
            // Grows past the id so that a run of new ids does not resize each time: id 100 in a
            // table of 100 gives 164 entries, enough up to id 163. New entries are null, meaning
            // not looked up yet.
            symbols_by_id_.resize(std::size_t{id} + 64, nullptr);
            // The resize may have moved the storage, so the bare pointer and the size kept beside
            // it must be renewed together.
            symbol_table_ = symbols_by_id_.data();
            symbol_table_size_ = static_cast<std::uint32_t>(symbols_by_id_.size());
        }
        symbols_by_id_[id] = found;
    }
    return found;
}

// Looks the name up without creating it, so reading an unknown variable adds nothing to the
// registry and gives a default Value.
Value Interpreter::read_variable(std::string_view name, std::size_t hash) {
    const Symbol* found = symbol(name, hash, false);
    return found ? registry().get(found, *this) : Value();
}

// Tries the name inside the current namespace first and the bare name second. A name with a dot is
// already complete and goes straight to the second step.
Value Interpreter::get_variable(std::string_view name, std::size_t hash) {
    Value value;
    std::string chosen_storage;
    std::string_view chosen = name;
    if (has_namespace() && name.find('.') == std::string_view::npos) {
        namespace_.read([&](const std::optional<std::string>& current) {
            if (!current) return;
            std::string qualified = *current + "." + std::string(name);
            // The hash passed in belongs to the bare name, so the qualified one needs its own.
            Value read = read_variable(qualified, std::hash<std::string_view>{}(qualified));
            // A 0 may just mean that nothing is there, so it counts only if the variable exists.
            // In namespace LIB, X reads LIB.X when that is non-zero or exists, and otherwise X.
            if (!read.is_integer_zero() || registry().exists(qualified)) {
                // The chosen name is moved out of the callback because `chosen` is a view and
                // `qualified` ends with the callback.
                chosen_storage = std::move(qualified);
                value = std::move(read);
            }
        });
    }
    if (!chosen_storage.empty())
        chosen = chosen_storage;
    else
        value = read_variable(name, hash);
    if (value.is_mutation()) return refreshed_mutation(chosen, std::move(value));
    return value;
}

// A registered mutation takes its points from the graphics bus at each read, under its upper-case
// name. The refreshed points go into a copy, so the stored variable keeps its own; if the bus has
// none for the name, the value comes back as read.
Value Interpreter::refreshed_mutation(std::string_view name, Value value) {
    if (!value.as_mutation().registered) return value;
    const std::string key = upper_name(name);
    if (auto points = graphics_bus().mutation_points(key)) {
        Mutation refreshed = value.as_mutation();
        refreshed.coords = std::move(*points);
        refreshed.registered = true;
        return Value::from_mutation(std::move(refreshed));
    }
    return value;
}

std::string Interpreter::qualify_name(std::string_view name) {
    if (!has_namespace() || name.find('.') != std::string_view::npos) return std::string(name);
    return namespace_.read([&](const std::optional<std::string>& current) {
        if (!current) return std::string(name);
        const Symbol* found = symbol(name, false);
        // A bare name that already exists keeps its bare form. In namespace LIB, assigning X goes
        // to X if there is such a variable, and otherwise to LIB.X.
        if (found && registry().exists(found)) return std::string(name);
        return *current + "." + std::string(name);
    });
}

void Interpreter::assign_variable(std::string_view name, std::size_t hash, Value value) {
    if (!has_namespace()) {
        // Outside a namespace the caller's hash is still right for the name, so the symbol is
        // found without hashing again. A false result from set is reported as an assignment to a
        // constant.
        if (!registry().set(symbol(name, hash, true), std::move(value)))
            report_constant_assignment(name);
        return;
    }
    const std::string qualified = qualify_name(name);
    if (!registry().set(symbol(qualified, true), std::move(value)))
        report_constant_assignment(qualified);
}

// Assigns a name that may stand for a BYREF parameter: the value then goes both to the caller's
// variable and to the local one.
void Interpreter::assign_variable_byref(std::string_view name, std::size_t hash, Value value) {
    // The count covers all live frames, so 0 rules out an alias without taking the lock on the
    // frames.
    if (byref_alias_count_.load(std::memory_order_relaxed) == 0) {
        assign_variable(name, hash, std::move(value));
        return;
    }
    // Aliased names were interned when their alias was made.
    Symbol* local = symbol(name, hash, false);
    Symbol* outer = local ? byref_alias_of(local) : nullptr;
    // No alias in the topmost frame: the name is an ordinary variable, even if a frame further
    // down has an alias for it.
    if (!outer) {
        if (local && !has_namespace()) {  // as assign_variable stores it, without the look-up
            if (!registry().set(local, std::move(value))) report_constant_assignment(name);
            return;
        }
        assign_variable(name, hash, std::move(value));
        return;
    }
    // The caller's variable comes first: if it is a constant, the error names it and the local
    // variable keeps its old value. The value is not moved here because the local store below
    // still needs it.
    if (!registry().store_for_caller(outer, value)) {
        report_constant_assignment(outer->name);
        return;
    }
    (void)registry().set(local, std::move(value));
}

void Interpreter::declare_const(std::string_view name, Value value) {
    // The constant is qualified as an assignment would be: in namespace LIB, PI is declared as
    // LIB.PI unless a PI exists already.
    registry().declare_const(qualify_name(name), std::move(value));
}

// ---- namespace, call stack, position

void Interpreter::set_namespace(std::optional<std::string> name) {
    // Cleared first, so that leaving a namespace ends with no table and namespaced_symbol gives
    // null.
    current_symbols_ = nullptr;
    if (name) {
        for (const std::unique_ptr<NamespaceSymbols>& space : namespace_symbols_) {
            const std::string_view prefix = space->prefix;
            // Prefixes are kept with their dot, so "LIB." fits LIB by its length of 3 + 1 and its
            // start, without building a string to compare.
            if (prefix.size() == name->size() + 1 && prefix.starts_with(*name)) {
                current_symbols_ = space.get();
                break;
            }
        }
        if (!current_symbols_) {
            // Each table stays for the context's life, so entering a namespace again finds its
            // symbols resolved. Held by unique_ptr, the tables do not move when the list grows,
            // which the bare current_symbols_ relies on.
            namespace_symbols_.push_back(std::make_unique<NamespaceSymbols>());
            current_symbols_ = namespace_symbols_.back().get();
            current_symbols_->prefix = *name + ".";
        }
    }
    has_namespace_.store(name.has_value(), std::memory_order_relaxed);
    // Last, because the move empties `name`, which the lines above still read.
    namespace_.set(std::move(name));
}

// Gives the symbol of the name inside the current namespace, cached by id. An entry has three
// states: null for not resolved yet, kUnqualified for a dotted name, and otherwise the symbol. The
// qualified name is interned even if no such variable exists, so a caller must ask the registry
// before it takes the result for a variable.
Symbol* Interpreter::namespaced_symbol(std::uint32_t id, std::string_view text) {
    NamespaceSymbols* space = current_symbols_;
    if (!space) return nullptr;
    if (id < space->by_id.size()) [[likely]] {
        if (Symbol* found = space->by_id[id]) [[likely]]
            return found == &kUnqualified ? nullptr : found;
    }
    Symbol* found = text.find('.') == std::string_view::npos
                        ? registry().intern(space->prefix + std::string(text))
                        : &kUnqualified;
    // Numbers grow with every distinct name of the process; very large ones stay uncached.
    constexpr std::uint32_t kMaxCachedId = 1u << 20;
    if (id < kMaxCachedId) {
        if (id >= space->by_id.size()) space->by_id.resize(std::size_t{id} + 64, nullptr);
        space->by_id[id] = found;
    }
    return found == &kUnqualified ? nullptr : found;
}

const Callable* Interpreter::namespaced_routine(std::string_view name) {
    if (!current_symbols_) return nullptr;
    // Kept per thread so that its buffer is reused; a look-up allocates only when a name is longer
    // than the buffer has room for.
    thread_local std::string qualified;
    qualified.assign(current_symbols_->prefix);
    qualified.append(name);
    return functions().find(qualified);
}

Value Interpreter::get_namespaced(const ast::Name& name) {
    if (Symbol* qualified = namespaced_symbol(name)) {
        VariableRegistry& variables = registry();
        // A pseudo-variable of that name counts when it gives something other than 0.
        const bool reserved = qualified->reserved.load(std::memory_order_acquire);
        // A symbol may be interned without being a variable, so its existence is checked before it
        // is read.
        if (reserved || variables.exists(qualified)) {
            Value read = variables.get(qualified, *this);
            // For a reserved name 0 means no answer, unless a variable of that name exists too;
            // the read then goes on to the bare name. An ordinary variable holding 0 is returned
            // as it is.
            if (!reserved || !read.is_integer_zero() || variables.exists(qualified)) {
                if (read.is_mutation()) return refreshed_mutation(qualified->name, std::move(read));
                return read;
            }
        }
    }
    const Symbol* found = cached_symbol(name);
    return found ? read_symbol(found) : Value();
}

void Interpreter::store_namespaced(const ast::Name& name, Value& value) {
    Symbol* target = cached_symbol(name);
    // An existing bare variable takes the value. Otherwise the qualified symbol does, and for a
    // dotted name, or outside a namespace, the bare symbol, interned here if it is new.
    if (!target || !registry().exists(target)) {
        if (Symbol* qualified = namespaced_symbol(name))
            target = qualified;
        else if (!target)
            target = registry().intern(name.view());
    }
    if (!registry().store(target, value)) report_constant_assignment(target->name);
}

std::optional<std::string> Interpreter::current_namespace() const {
    if (!has_namespace()) return std::nullopt;
    return namespace_.get();
}

void Interpreter::push_call_frame(std::string_view name) {
    WriteGuard guard(call_stack_lock_);
    CallFrame& frame = call_stack_.push();
    // Frames are reused, so the pointer of an earlier call must go; call_stack would otherwise
    // show that name instead of the copy made below.
    frame.stable = nullptr;
    frame.own.assign(name);
}

void Interpreter::CallStack::grow() {
    frames.emplace_back();
    // `made` repeats the number of frames and has to change with it.
    made = frames.size();
}

std::vector<std::string> Interpreter::call_stack() const {
    ReadGuard guard(call_stack_lock_);
    std::vector<std::string> names;
    names.reserve(call_stack_.depth);
    // Frames from `depth` on are left over from calls that have ended and are kept for reuse, so
    // the loop stops at the depth and not at the vector's size.
    for (std::size_t i = 0; i < call_stack_.depth; ++i) {
        const CallFrame& frame = call_stack_.frames[i];
        names.push_back(frame.stable ? *frame.stable : frame.own);
    }
    return names;
}

std::optional<SourceLocation> Interpreter::current_location() const {
    const std::uint64_t packed = position_.load(std::memory_order_relaxed);
    if (packed == 0) return std::nullopt;
    return SourceLocation{current_file_.get(), packed >> 32, packed & 0xffffffffu};
}

void Interpreter::set_current_file(const std::shared_ptr<const std::string>& file) {
    recorded_file = file.get();
    current_file_.set(file);
    // Each file is listed once, by pointer. The list holds a reference to it, so a bare pointer
    // saved from recorded_file stays valid and restore_file can find its owner again.
    if (file && std::none_of(files_recorded_.begin(), files_recorded_.end(),
                             [&](const auto& known) { return known == file; }))
        files_recorded_.push_back(file);
}

void Interpreter::restore_file(const std::string* file) {
    for (const auto& known : files_recorded_) {
        if (known.get() == file) {
            // `known` refers into files_recorded_; a listed file is not added again, so the list
            // does not move under it during this call.
            set_current_file(known);
            return;
        }
    }
    set_current_file(nullptr);
}

// ---- control flags

void Interpreter::set_pending_goto(std::string label) {
    // The label is stored in a member, since pending_goto reads it through a pointer after this
    // call has returned.
    given_label_ = ast::Name(std::move(label));
    set_pending_goto(given_label_);
}

std::optional<std::string> Interpreter::pending_goto() const {
    if (const ast::Name* label = pending_label()) return label->text();
    return std::nullopt;
}

// Returns true once the pause is over, or at once if there is none, and false if a stop or the end
// of the run cuts it short. The flag is polled, so either is noticed after about 50 ms.
bool Interpreter::wait_out_pause() {
    // The turn is given up for the whole wait, so other contexts are not held back by it; leaving
    // the function by either return ends that.
    TurnTaking::Away away(shared_->turns);
    while (shared_->pause.load(std::memory_order_acquire)) {
        if (stop_requested() || ended()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// ---- BYREF aliases

void Interpreter::push_byref_frame() {
    byref_frames_.write([](ByrefFrames& all) {
        // A frame left by an earlier call is cleared and used again, which keeps its storage. The
        // clearing happens here and not in drop_byref_frame.
        if (all.depth == all.frames.size())
            all.frames.emplace_back();
        else
            all.frames[all.depth].clear();
        ++all.depth;
    });
}

void Interpreter::drop_byref_frame() {
    byref_frames_.write([&](ByrefFrames& all) {
        if (all.depth == 0) return;
        const ByrefFrame& frame = all.frames[--all.depth];
        // Takes off as many aliases as the dropped frame holds, so the count stays the sum over
        // the live frames: with 1 alias on top of 2, it goes from 3 to 2.
        byref_alias_count_.fetch_sub(frame.size(), std::memory_order_relaxed);
    });
}

void Interpreter::add_byref_alias(std::string_view local_name, std::string_view outer_name) {
    add_byref_alias(registry().intern(local_name), registry().intern(outer_name));
}

void Interpreter::add_byref_alias(const Symbol* local, Symbol* outer) {
    byref_frames_.write([&](ByrefFrames& all) {
        // Without an open frame the alias is ignored, so push_byref_frame has to come first.
        if (all.depth == 0) return;
        ByrefFrame& frame = all.frames[all.depth - 1];
        for (auto& [own, caller] : frame) {
            // A second alias for the same local name replaces the first. The count stays, because
            // the frame has not grown.
            if (own == local) {
                caller = outer;
                return;
            }
        }
        frame.emplace_back(local, outer);
        byref_alias_count_.fetch_add(1, std::memory_order_relaxed);
    });
}

std::optional<std::string> Interpreter::byref_alias(std::string_view name) const {
    return byref_frames_.read([&](const ByrefFrames& all) -> std::optional<std::string> {
        if (all.depth == 0) return std::nullopt;
        // Only the topmost frame is searched: the aliases of a calling routine do not apply inside
        // the routine it called.
        for (const auto& [local, outer] : all.frames[all.depth - 1])
            if (local->name == name) return outer->name;
        return std::nullopt;
    });
}

// Like byref_alias, but by symbol address, which spares the string comparison on each assignment.
Symbol* Interpreter::byref_alias_of(const Symbol* local) const {
    return byref_frames_.read([&](const ByrefFrames& all) -> Symbol* {
        if (all.depth == 0) return nullptr;
        for (const auto& [own, outer] : all.frames[all.depth - 1])
            if (own == local) return outer;
        return nullptr;
    });
}

// ---- states, labels

void Interpreter::set_current_state(std::optional<std::string> name) {
    current_state_.set(std::move(name));
}

std::optional<std::string> Interpreter::current_state() const {
    return current_state_.get();
}

void Interpreter::push_running_state(std::string name) {
    running_states_.write(
        [&](std::vector<std::string>& states) { states.push_back(std::move(name)); });
}

std::optional<std::string> Interpreter::pop_running_state() {
    // An empty stack gives no name, so a pop without a matching push does no harm to the list.
    return running_states_.write(
        [](std::vector<std::string>& states) -> std::optional<std::string> {
            if (states.empty()) return std::nullopt;
            std::string top = std::move(states.back());
            states.pop_back();
            return top;
        });
}

// True when the innermost running state is the current one: with PLAY current, the stack MENU,
// PLAY gives true and PLAY, MENU gives false. With no current state it is true only if nothing is
// running.
bool Interpreter::state_handler_current() {
    const std::optional<std::string> current = current_state_.get();
    const std::vector<std::string> running = running_states_.get();
    if (!current) return running.empty();
    return !running.empty() && running.back() == *current;
}

void Interpreter::set_thread_label(std::string label) {
    thread_label_.set(std::move(label));
}

std::optional<std::string> Interpreter::thread_label() const {
    return thread_label_.get();
}

// ---- random numbers, cooldowns, image targets, system requests

double Interpreter::random_f64() {
    // Drawing a number changes the generator, which all contexts of the run share, so even this
    // read takes the write lock.
    WriteGuard guard(shared_->random_lock);
    return shared_->random.next_f64();
}

void Interpreter::seed_random(std::uint64_t seed) {
    // Built before the lock is taken, so other contexts wait only for the copy.
    ChaChaGenerator fresh = ChaChaGenerator::from_seed(seed);
    WriteGuard guard(shared_->random_lock);
    shared_->random = fresh;
}

// Each statement has its own entry under its line and column, so two on one line do not share a
// cooldown. The first call is ready at once, having no entry.
bool Interpreter::cooldown_ready(std::uint64_t line, std::uint64_t column, std::uint64_t period) {
    const std::string key = std::to_string(line) + ":" + std::to_string(column);
    const std::uint64_t tick = shared_->patterns->tick_count(player_slot_);
    return cooldowns_.write([&](std::unordered_map<std::string, std::uint64_t>& table) {
        const auto it = table.find(key);
        if (it != table.end()) {
            const std::uint64_t stored = it->second;
            // The sum stops at the largest value instead of wrapping round to an early tick.
            // Stored 100 with period 30 is due at 130: tick 129 is refused, tick 130 passes.
            const std::uint64_t due = stored > UINT64_MAX - period ? UINT64_MAX : stored + period;
            if (tick < due) return false;
        }
        // The tick is stored only when the call is granted, so refused calls do not push the
        // cooldown further out.
        table[key] = tick;
        return true;
    });
}

std::optional<std::uint8_t> Interpreter::image_target_layer(std::string_view name) {
    WriteGuard guard(shared_->image_targets_lock);
    auto& targets = shared_->image_targets;
    const auto it = targets.find(name);
    // Looked up before the limit is tested, so known names keep working when the table is full.
    if (it != targets.end()) return it->second;
    // Ids run from 100 to 255, which is 156 of them; one more would wrap round in a byte. They are
    // taken from the table's size, so erasing an entry would make a later name reuse an id.
    if (targets.size() >= 156) return std::nullopt;
    const auto id = static_cast<std::uint8_t>(targets.size() + 100);
    targets.emplace(std::string(name), id);
    return id;
}

Result<SystemEvent> Interpreter::send_system_request(SystemCommand command) {
    reset_statement_budget();
    // The inner scope gives the turn up just for the blocking call, so the input state is reset
    // with the turn held again. The statement budget is reset on both sides of the wait.
    Result<SystemEvent> reply = [&] {
        TurnTaking::Away away(shared_->turns);
        return shared_->system->send_blocking(std::move(command));
    }();
    reset_input_state();
    reset_statement_budget();
    return reply;
}

void Interpreter::stop_all_activity() {
    shared_->patterns->stop_tick();
    shared_->schedule.threads.stop_all();
    shared_->schedule.timers.stop_all();
    // The audio bus is missing when the host gave no channel; the other parts are set in every run
    // that build makes.
    if (shared_->audio) (void)shared_->audio->stop_all();
}

// ---- scene scopes

void Interpreter::push_scene_scope(SceneScope scope) {
    scene_scopes_.write(
        [&](std::vector<SceneScope>& scopes) { scopes.push_back(std::move(scope)); });
    // The depth repeats the number of scopes in an atomic, so it can be read without the lock on
    // the list.
    scene_depth_.fetch_add(1, std::memory_order_relaxed);
}

std::optional<SceneScope> Interpreter::pop_scene_scope() {
    return scene_scopes_.write(
        [this](std::vector<SceneScope>& scopes) -> std::optional<SceneScope> {
            if (scopes.empty()) return std::nullopt;
            SceneScope top = std::move(scopes.back());
            scopes.pop_back();
            // Reached only after a real pop; taking one off for an empty list would put the depth
            // out of step with it.
            scene_depth_.fetch_sub(1, std::memory_order_relaxed);
            return top;
        });
}

// ---- routines

const Callable* Interpreter::find_routine(std::string_view name) {
    FunctionTable& table = functions();
    // Read before the look-up: if a definition lands in between, the slot is stored under the old
    // number and the next call looks again.
    const std::uint64_t generation = table.generation();
    // The slot comes from the address and length of the name's text, which needs no hashing; names
    // that share a slot push each other out.
    RoutineSlot& slot =
        (*routine_cache_)[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3 ^ name.size()) & 255];
    // Address and length alone are not enough, because the same memory may hold another name by
    // now, so the slot's own copy of the text is compared last.
    if (slot.key == name.data() && slot.length == name.size() && slot.generation == generation &&
        slot.name == name)
        return slot.routine;
    // A null result is cached as well. It stays right until something is defined, since that
    // changes the generation.
    const Callable* found = table.find(name);
    slot.key = name.data();
    slot.length = name.size();
    slot.generation = generation;
    slot.routine = found;
    slot.name.assign(name);
    return found;
}

// Fills the slot for a name's id after a miss. `generation` must be the number read before this
// look-up, for the same reason as in find_routine; an unknown routine is stored as null.
const Callable* Interpreter::find_routine_slow(const ast::Name& name, RoutineIdSlot& slot,
                                               std::uint64_t generation) {
    const Callable* found = functions().find(name.view());
    slot = {name_id(name), generation, found};
    return found;
}

}  // namespace velto::core
