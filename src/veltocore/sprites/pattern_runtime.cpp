/*
 * Turns PATTERN definitions into stored plans, keeps track of where sprites are in them, and hands
 * out the counters and stop flags of the tick threads. A definition is planned once, in the
 * SpritePattern constructor, then published under its name while generation_ goes up. A sprite's
 * progress refers to the pattern by name and caches a handle, which resolve looks up again when
 * the generations differ. The PatternRuntime operations lock for themselves, while the PassTables
 * methods take no lock and rely on the two that their object holds.
 */
#include "veltocore/sprites/pattern_runtime.hpp"

#include <shared_mutex>

namespace velto::core {
namespace {

// The text of a string literal; any other expression names nothing and is never evaluated.
std::string literal_name(const ast::Expr& expression) {
    if (const auto* text = std::get_if<ast::String>(&expression.node)) return text->text;
    return {};
}

// Copies a command's operands into its plan. Where a kind has its own overload, that one wins over
// the template, which leaves the plan's defaults alone. A new command with operands would compile
// through the template and lose them unless it gets an overload here.
struct CommandPlanner {
    PatternStepPlan& plan;
    void operator()(const ast::PatternCommand::Fade& fade) const { plan.fade = &fade.speed; }
    void operator()(const ast::PatternCommand::Retag& retag) const {
        plan.name = literal_name(retag.tag);
    }
    void operator()(const ast::PatternCommand::GotoPattern& go) const {
        plan.name = literal_name(go.name);
    }
    void operator()(const ast::PatternCommand::BEvent& event) const {
        plan.name = literal_name(event.handler);
        plan.sync = event.sync;
    }
    template <typename Other>
    void operator()(const Other&) const {}
};

// plan_step casts the variant's index straight to PatternCommandKind, so the enum and the variant
// must list the commands in the same order. These checks pin the count at 9, BEvent at index 8 and
// Disable at index 2; the order of the others has to be kept by hand.
static_assert(std::variant_size_v<decltype(ast::PatternCommand::node)> == 9);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(PatternCommandKind::BEvent),
                                              decltype(ast::PatternCommand::node)>,
                   ast::PatternCommand::BEvent>);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(PatternCommandKind::Disable),
                                              decltype(ast::PatternCommand::node)>,
                   ast::PatternCommand::Disable>);

PatternStepPlan plan_step(const ast::PatternStep& step) {
    PatternStepPlan plan;
    if (const auto* wait = std::get_if<ast::PatternStep::WaitForStep>(&step.node)) {
        plan.kind = StepKind::WaitFor;
        plan.name = literal_name(wait->condition);
        plan.ticks = wait->timeout ? &*wait->timeout : nullptr;
    } else if (const auto* command = std::get_if<ast::PatternStep::CommandStep>(&step.node)) {
        plan.kind = StepKind::Command;
        plan.command = static_cast<PatternCommandKind>(command->cmd.node.index());
        plan.has_when = command->when_condition.has_value();
        plan.condition = plan.has_when ? &*command->when_condition : nullptr;
        std::visit(CommandPlanner{plan}, command->cmd.node);
    } else {
        const auto& behavior = std::get<ast::PatternStep::BehaviorStep>(step.node);
        plan.kind = StepKind::Behavior;
        plan.name = literal_name(behavior.name);
        // Holds for a behaviour without a mode; the branches below replace it. DURATION sets
        // ticks, WHEN sets condition and the combined mode sets both, so each end comes with the
        // expressions it needs.
        plan.end = StepEnd::UntilFinished;
        if (behavior.mode) {
            const auto& mode = behavior.mode->node;
            if (const auto* duration = std::get_if<ast::StepModeExpr::Duration>(&mode)) {
                plan.end = StepEnd::Duration;
                plan.ticks = &duration->ticks;
            } else if (const auto* when = std::get_if<ast::StepModeExpr::When>(&mode)) {
                plan.end = StepEnd::When;
                plan.condition = &when->condition;
            } else {
                const auto& both = std::get<ast::StepModeExpr::DurationWhen>(mode);
                plan.end = StepEnd::WhenDuration;
                plan.ticks = &both.ticks;
                plan.condition = &both.condition;
            }
        }
    }
    return plan;
}

// A progress entry as a snapshot keeps it: no cached look-up.
PatternProgress detached_copy(const PatternProgress& progress) {
    PatternProgress copy = progress;
    // Generation 0 never equals the table's, which starts at 1 and goes up, so a restored entry is
    // looked up anew when resolve first sees it. Dropping the handle also keeps a snapshot from
    // holding an old pattern alive.
    copy.resolved.reset();
    copy.resolved_generation = 0;
    return copy;
}

}  // namespace

PatternDefinition pattern_definition(const ast::PatternDef& definition) {
    return PatternDefinition{literal_name(definition.name), definition.steps, definition.is_loop};
}

// Plans the steps of the member, not of a caller's copy, because the plan entries point into them.
// The steps must therefore stay unchanged for as long as the plan is used.
SpritePattern::SpritePattern(PatternDefinition from) : definition(std::move(from)) {
    plan.reserve(definition.steps.size());
    for (const ast::PatternStep& step : definition.steps) plan.push_back(plan_step(step));
}

// ---- definitions

void PatternRuntime::define_pattern(PatternDefinition definition) {
    // Planning is done before the lock is taken, so look-ups and passes wait only for the exchange
    // of the entry. Whoever holds the old handle keeps a complete pattern.
    auto pattern = std::make_shared<const SpritePattern>(std::move(definition));
    std::unique_lock lock(patterns_lock_);
    patterns_.insert_or_assign(pattern->definition.name, std::move(pattern));
    ++generation_;
}

std::shared_ptr<const SpritePattern> PatternRuntime::get_pattern(std::string_view name) const {
    std::shared_lock lock(patterns_lock_);
    const auto found = patterns_.find(name);
    return found == patterns_.end() ? nullptr : found->second;
}

bool PatternRuntime::has_definition(std::string_view name) const {
    std::shared_lock lock(patterns_lock_);
    return patterns_.find(name) != patterns_.end();
}

// ---- progress

void PatternRuntime::set_sprite_pattern(std::uint16_t sprite, std::string_view name,
                                        BehaviorParamValues params) {
    if (!has_definition(name)) return;
    auto fresh = std::make_shared<PatternProgress>();
    fresh->pattern_name = std::string(name);
    fresh->params = std::move(params);
    std::unique_lock lock(progress_lock_);
    // Puts in a new object instead of resetting the old one: is_current compares addresses, so
    // restarting even the same pattern counts as a replacement.
    progress_.insert_or_assign(sprite, std::move(fresh));
}

void PatternRuntime::clear_sprite_pattern(std::uint16_t sprite) {
    std::unique_lock lock(progress_lock_);
    progress_.erase(sprite);
}

bool PatternRuntime::has_pattern(std::uint16_t sprite) const {
    std::shared_lock lock(progress_lock_);
    return progress_.contains(sprite);
}

std::optional<std::string> PatternRuntime::sprite_pattern_name(std::uint16_t sprite) const {
    std::shared_lock lock(progress_lock_);
    const auto found = progress_.find(sprite);
    if (found == progress_.end()) return std::nullopt;
    return found->second->pattern_name;
}

PatternSnapshot PatternRuntime::snapshot_patterns() const {
    PatternSnapshot snapshot;
    std::shared_lock lock(progress_lock_);
    for (const auto& [sprite, progress] : progress_)
        snapshot.progress.emplace(sprite, detached_copy(*progress));
    return snapshot;
}

void PatternRuntime::restore_patterns(PatternSnapshot snapshot) {
    ProgressTable table;
    // Built before the lock is taken. Each entry gets a new address, so a pass whose BASIC code
    // restores a snapshot sees the sprite's entry as replaced.
    for (auto& [sprite, progress] : snapshot.progress)
        table.emplace(sprite, std::make_shared<PatternProgress>(std::move(progress)));
    std::unique_lock lock(progress_lock_);
    progress_.swap(table);
    lock.unlock();
    // The entries replaced go outside the lock.
}

// ---- the pass

std::vector<std::uint16_t> PatternRuntime::PassTables::sprite_ids() const {
    // A copy, since code run while the pass goes through the ids may insert or erase entries. An
    // id can be stale when its turn comes; progress then returns null.
    std::vector<std::uint16_t> ids;
    ids.reserve(runtime_.progress_.size());
    for (const auto& entry : runtime_.progress_) ids.push_back(entry.first);
    return ids;
}

std::shared_ptr<PatternProgress> PatternRuntime::PassTables::progress(std::uint16_t sprite) const {
    const auto found = runtime_.progress_.find(sprite);
    return found == runtime_.progress_.end() ? nullptr : found->second;
}

bool PatternRuntime::PassTables::is_current(std::uint16_t sprite,
                                            const PatternProgress& progress) const {
    const auto found = runtime_.progress_.find(sprite);
    return found != runtime_.progress_.end() && found->second.get() == &progress;
}

void PatternRuntime::PassTables::end_pattern(std::uint16_t sprite,
                                             const PatternProgress& progress) {
    if (is_current(sprite, progress)) runtime_.progress_.erase(sprite);
}

const std::shared_ptr<const SpritePattern>& PatternRuntime::PassTables::resolve(
    PatternProgress& progress) const {
    // A failed look-up is cached too, as null, until the next definition. The reference returned
    // leads to the cache inside `progress`, so a caller that needs the pattern across a later
    // resolve must copy the handle.
    if (progress.resolved_generation != runtime_.generation_) {
        const auto found = runtime_.patterns_.find(progress.pattern_name);
        progress.resolved = found == runtime_.patterns_.end() ? nullptr : found->second;
        progress.resolved_generation = runtime_.generation_;
    }
    return progress.resolved;
}

// ---- tick counters and threads

std::uint64_t PatternRuntime::tick_count(std::optional<std::uint8_t> player_slot) const {
    if (!player_slot) return global_tick.load();
    std::lock_guard lock(ticks_lock_);
    const auto found = slot_ticks_.find(*player_slot);
    return found == slot_ticks_.end() ? 0 : found->second;
}

void PatternRuntime::count_tick(std::optional<std::uint8_t> player_slot) {
    // Slot 0 counts twice: its tick raises global_tick and its own slot counter. A tick of slot 2
    // raises only slot 2's counter, and a tick without a slot only global_tick.
    if (!player_slot || *player_slot == 0) global_tick.fetch_add(1);
    if (!player_slot) return;
    std::lock_guard lock(ticks_lock_);
    ++slot_ticks_[*player_slot];
}

TickStopFlag PatternRuntime::begin_tick() {
    // Under the lock, so that a stop between the start and the new flag cannot be lost.
    std::lock_guard lock(ticks_lock_);
    if (tick_started.exchange(true)) return nullptr;
    stop_flag_ = std::make_shared<std::atomic<bool>>(false);
    return stop_flag_;
}

TickStopFlag PatternRuntime::begin_slot_tick(std::uint8_t slot) {
    std::lock_guard lock(ticks_lock_);
    // insert reports whether the slot was absent, so of two starts only the first gets a flag. The
    // slot stays taken until end_slot_tick, which the thread's end must therefore reach.
    if (!running_slots_.insert(slot).second) return nullptr;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    slot_stop_flags_.insert_or_assign(slot, flag);
    return flag;
}

void PatternRuntime::end_slot_tick(std::uint8_t slot) {
    std::lock_guard lock(ticks_lock_);
    running_slots_.erase(slot);
}

bool PatternRuntime::slot_tick_running(std::uint8_t slot) const {
    std::lock_guard lock(ticks_lock_);
    return running_slots_.contains(slot);
}

void PatternRuntime::stop_tick() {
    std::lock_guard lock(ticks_lock_);
    if (stop_flag_) stop_flag_->store(true);
    tick_started.store(false);
}

bool PatternRuntime::tick_stop_requested() const {
    std::lock_guard lock(ticks_lock_);
    return !stop_flag_ || stop_flag_->load();
}

}  // namespace velto::core
