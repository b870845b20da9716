// Behaviour definitions, and attaching them to sprites and detaching them again: a detach undoes
// the shaders its behaviour put on, the velocity it gave, a blink that left the sprite hidden and
// its bounce factors, and keeps the phases an oscillation reached for the next attach.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "veltobase/unicode_case.hpp"
#include "veltocore/sprites/name_compare.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core {
namespace {

namespace cmd = gfxproto::behavior;

// Only a Fixed value of 0 counts as standing still. Definitions are examined before their
// parameters are filled in, so a velocity given through a parameter counts as movement even if it
// resolves to 0.
bool fixed_zero(const gfxproto::VariantValue& value) {
    const auto* fixed = std::get_if<gfxproto::variant_value::Fixed>(&value.as_variant());
    return fixed && fixed->value == 0.0;
}

// The phase an oscillation has reached, in [0, 2 pi).
double reached_phase(const BehaviorInstance& instance) {
    // With speed 0.1, angle 0 and 100 steps the sum is 10, which fmod reduces to about 3.717. fmod
    // keeps the sign, so speed -0.1 after 10 steps gives -1, and adding 2 pi makes that about
    // 5.283.
    constexpr double kTwoPi = 2 * std::numbers::pi;
    const double speed = instance.params.find(ParamKey::speed).value_or(0);
    double phase =
        std::fmod(static_cast<double>(instance.step_count) * speed + instance.angle, kTwoPi);
    if (phase < 0) phase += kTwoPi;
    if (phase >= kTwoPi) phase = 0;  // a tiny negative remainder rounds up to 2 pi
    return phase;
}

std::pair<double, double> restitution_of(const BehaviorInstance& bounce) {
    return {bounce.params.find(ParamKey::x_restitution).value_or(0),
            bounce.params.find(ParamKey::y_restitution).value_or(0)};
}

// The factors of the last Bounce among the attached behaviours, in attach order.
std::optional<std::pair<double, double>> remaining_restitution(const SpriteRecord& sprite) {
    std::optional<std::pair<double, double>> out;
    // A later Bounce overwrites an earlier one, so of two that remain the one attached last
    // decides. With none left the result stays empty, which clears the sprite's factors.
    for (const std::string& name : sprite.behavior_names) {
        const auto found = sprite.behaviors.find(name);
        if (found == sprite.behaviors.end()) continue;
        for (const BehaviorInstance& instance : found->second)
            if (std::holds_alternative<cmd::Bounce>(instance.command))
                out = restitution_of(instance);
    }
    return out;
}

// What a detach tells the engine: where the sprite stands on screen (a child's parents added, as
// every other update sends it), the sprite shown again after a blink, and the shaders taken off;
// none when there was no blink and no shader.
std::optional<SpriteStateChange> detach_change(const SpriteTable& sprites, std::uint16_t id,
                                               SpriteRecord& sprite, bool blink,
                                               std::vector<std::string> detached) {
    if (!blink && detached.empty()) return std::nullopt;
    SpriteStateChange change;
    change.entry.id = id;
    const auto [x, y] = sprite_world_position(sprites, id);
    change.entry.x = static_cast<float>(x);
    change.entry.y = static_cast<float>(y);
    // Sets the sprite's record and the message in one statement, so that both agree; without a
    // blink neither is touched. This write is why the caller must hold sprites_lock_ exclusively.
    if (blink) change.entry.visible = sprite.visible = true;
    change.pending_shader_detachments = std::move(detached);
    return change;
}

}  // namespace

void SpriteWorld::define_behavior(std::string_view name,
                                  std::vector<gfxproto::BehaviorCmd> commands,
                                  BehaviorParamValues params) {
    BehaviorDefinition definition{std::move(commands), std::move(params)};
    std::unique_lock lock(definitions_lock_);
    definitions_.insert_or_assign(std::string(name), std::move(definition));
}

std::optional<BehaviorDefinition> SpriteWorld::get_behavior_definition(
    std::string_view name) const {
    std::shared_lock lock(definitions_lock_);
    const auto found = definitions_.find(name);
    if (found == definitions_.end()) return std::nullopt;
    return found->second;
}

// Sums up what a definition's commands can do to a sprite, so that a detach knows what to undo. It
// takes no lock; the caller holds definitions_lock_. A Velocity of fixed 0 in x and 5 in y sets
// only moves_y, and an unknown name has no traits.
SpriteWorld::DefinitionTraits SpriteWorld::traits_of(const Definitions& definitions,
                                                     std::string_view name) {
    DefinitionTraits out;
    const auto found = definitions.find(name);
    if (found == definitions.end()) return out;
    for (const gfxproto::BehaviorCmd& command : found->second.commands) {
        if (std::holds_alternative<cmd::Blink>(command)) out.blink = true;
        if (const auto* velocity = std::get_if<cmd::Velocity>(&command.as_variant())) {
            out.moves_x = out.moves_x || !fixed_zero(velocity->vx);
            out.moves_y = out.moves_y || !fixed_zero(velocity->vy);
        }
    }
    return out;
}

// A trait holds if one of the named definitions has it, so an empty list gives none. Here too the
// caller holds the lock.
SpriteWorld::DefinitionTraits SpriteWorld::traits_of_any(const Definitions& definitions,
                                                         const std::vector<std::string>& names) {
    DefinitionTraits any;
    for (const std::string& name : names) {
        const DefinitionTraits t = traits_of(definitions, name);
        any.blink = any.blink || t.blink;
        any.moves_x = any.moves_x || t.moves_x;
        any.moves_y = any.moves_y || t.moves_y;
    }
    return any;
}

SpriteWorld::DefinitionTraits SpriteWorld::definition_traits(std::string_view name) const {
    std::shared_lock lock(definitions_lock_);
    return traits_of(definitions_, name);
}

bool SpriteWorld::definition_has_blink(std::string_view name) const {
    return definition_traits(name).blink;
}

bool SpriteWorld::definition_moves_x(std::string_view name) const {
    return definition_traits(name).moves_x;
}

bool SpriteWorld::definition_moves_y(std::string_view name) const {
    return definition_traits(name).moves_y;
}

// Resolves the definition into commands of the sprite's own, then turns them into instances. False
// means an unknown behaviour or sprite; true means the behaviour is attached on return, even if it
// was before. The two locks are held one after the other, never together.
bool SpriteWorld::attach_behavior(std::uint16_t id, std::string_view name,
                                  const BehaviorParamValues& params, SpriteRandom& random) {
    std::vector<gfxproto::BehaviorCmd> commands;
    {
        std::shared_lock lock(definitions_lock_);
        const auto found = definitions_.find(name);
        if (found == definitions_.end()) return false;
        // Starts from the definition's defaults and lets the caller's values win: a default speed
        // of 2 with an override of 5 resolves to 5, and other keys keep their default.
        BehaviorParamValues values = found->second.params;
        for (const auto& [key, value] : params) values.insert_or_assign(key, value);
        commands = found->second.commands;
        for (gfxproto::BehaviorCmd& command : commands) resolve_param_refs(command, values);
    }
    std::unique_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return false;
    SpriteRecord& sprite = found->second;
    if (sprite.behaviors.contains(name)) return true;  // keeps its instances and their state

    std::vector<BehaviorInstance> instances;
    instances.reserve(commands.size());
    for (gfxproto::BehaviorCmd& command : commands)
        instances.push_back(instantiate_behavior(std::move(command), random));
    // An oscillation without a phase of its own goes on from where a detached one stopped.
    if (std::optional<std::vector<double>> saved = std::exchange(sprite.saved_phases, {})) {
        // With 1.2 and 4.0 saved, the first two oscillations that lack a phase get the angles 1.2
        // and 4.0. The exchange has already emptied saved_phases, so this attach uses them up even
        // if it contains no oscillation.
        std::size_t next = 0;
        for (BehaviorInstance& instance : instances) {
            if (next == saved->size()) break;
            const auto* oscillate = std::get_if<cmd::Oscillate>(&instance.command.as_variant());
            if (oscillate && !oscillate->phase) instance.angle = (*saved)[next++];
        }
    }
    for (const BehaviorInstance& instance : instances)
        if (std::holds_alternative<cmd::Bounce>(instance.command))
            sprite.restitution = restitution_of(instance);
    // The list keeps the attach order and the map the instances, and both must hold the same
    // names. The contains check above keeps a name from entering the list twice.
    sprite.behavior_names.emplace_back(name);
    sprite.behaviors.emplace(std::string(name), std::move(instances));
    return true;
}

// Takes the behaviour off, then works out the bounce factors and velocities again from what is
// left. The name must leave behavior_names before that, or the behaviour would still count among
// those remaining.
std::optional<SpriteStateChange> SpriteWorld::remove_behavior(std::uint16_t id,
                                                              std::string_view name) {
    const DefinitionTraits traits = definition_traits(name);
    std::unique_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    SpriteRecord& sprite = found->second;

    if (const auto attached = sprite.behaviors.find(name); attached != sprite.behaviors.end()) {
        // The phases have to be read before the erase destroys the instances. Removing a behaviour
        // without an oscillation leaves phases saved earlier as they are.
        std::vector<double> phases;
        for (const BehaviorInstance& instance : attached->second)
            if (std::holds_alternative<cmd::Oscillate>(instance.command))
                phases.push_back(reached_phase(instance));
        if (!phases.empty()) sprite.saved_phases = std::move(phases);
        sprite.behaviors.erase(attached);
    }
    std::erase(sprite.behavior_names, name);
    sprite.restitution = remaining_restitution(sprite);

    std::vector<std::string> detached;
    if (const auto shaders = sprite.behavior_shaders.find(name);
        shaders != sprite.behavior_shaders.end()) {
        for (const std::string& shader : shaders->second) {
            sprite.shaders.erase(shader);
            sprite.pending_shader_detachments.push_back(shader);
            detached.push_back(shader);
        }
        sprite.behavior_shaders.erase(shaders);
    }

    // The step velocity of an axis stops unless a remaining behaviour moves on it.
    if (traits.moves_x || traits.moves_y) {
        // This takes definitions_lock_ while sprites_lock_ is held, so no code may take them the
        // other way round, or two threads could wait for each other. If the removed behaviour
        // moved on both axes and a remaining one moves on x only, step_vx stays and step_vy
        // becomes 0.
        std::shared_lock definitions(definitions_lock_);
        const DefinitionTraits others = traits_of_any(definitions_, sprite.behavior_names);
        if (traits.moves_x && !others.moves_x) sprite.step_vx = 0;
        if (traits.moves_y && !others.moves_y) sprite.step_vy = 0;
    }
    // The velocity is the sum of the step and inertia parts and must be formed again when either
    // changes. Inertia survives a single removal: step_vx 0 with inertia_vx 3 leaves vx at 3.
    sprite.vx = sprite.step_vx + sprite.inertia_vx;
    sprite.vy = sprite.step_vy + sprite.inertia_vy;
    return detach_change(sprites_, id, sprite, traits.blink, std::move(detached));
}

// Works in three stages, each under its own lock: copy the names, gather their traits, change the
// sprite. No lock is nested in another, but the sprite can vanish between the stages, so it is
// looked up again.
std::optional<SpriteStateChange> SpriteWorld::clear_behaviors(std::uint16_t id) {
    std::vector<std::string> names;
    {
        std::shared_lock lock(sprites_lock_);
        const auto found = sprites_.find(id);
        if (found == sprites_.end()) return std::nullopt;
        names = found->second.behavior_names;
    }
    DefinitionTraits any;
    {
        std::shared_lock lock(definitions_lock_);
        any = traits_of_any(definitions_, names);
    }
    std::unique_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return std::nullopt;
    SpriteRecord& sprite = found->second;
    sprite.behaviors.clear();
    sprite.behavior_names.clear();
    std::vector<std::string> detached;
    for (const auto& [behavior, shaders] : std::exchange(sprite.behavior_shaders, {}))
        for (const std::string& shader : shaders) {
            sprite.shaders.erase(shader);
            detached.push_back(shader);
        }
    // An axis on which none of the listed behaviours moves keeps its step velocity. Inertia is
    // dropped here, unlike in remove_behavior, so the totals are the step parts alone.
    if (any.moves_x) sprite.step_vx = 0;
    if (any.moves_y) sprite.step_vy = 0;
    sprite.inertia_vx = sprite.inertia_vy = 0;
    sprite.vx = sprite.step_vx;
    sprite.vy = sprite.step_vy;
    return detach_change(sprites_, id, sprite, any.blink, std::move(detached));
}

bool SpriteWorld::has_behavior(std::uint16_t id, std::string_view name) const {
    const std::string wanted = unicode::to_upper(name);
    std::shared_lock lock(sprites_lock_);
    const auto found = sprites_.find(id);
    if (found == sprites_.end()) return false;
    // The attached names are the keys of `behaviors`, each once.
    return std::any_of(found->second.behavior_names.begin(), found->second.behavior_names.end(),
                       [&](const std::string& attached) { return upper_equals(attached, wanted); });
}

std::vector<std::string> SpriteWorld::behavior_names(std::uint16_t id) const {
    return read_sprite(id, [](const SpriteRecord& s) { return s.behavior_names; })
        .value_or(std::vector<std::string>{});
}

}  // namespace velto::core

namespace velto::core {
namespace {

// Whether an instance is one that ends: true with its end, none for endless kinds.
std::optional<bool> ending_instance_done(const BehaviorInstance& instance) {
    // Path reports its end in path_done, the other ending kinds in finished. A Shader without
    // param has nothing that ends, even when it does not loop. Kinds that reach the last branch
    // count as endless, so a new kind that ends needs a branch of its own.
    return std::visit(
        [&](const auto& command) -> std::optional<bool> {
            using Kind = std::decay_t<decltype(command)>;
            if constexpr (std::is_same_v<Kind, cmd::Path>) {
                if (command.loop || command.pingpong) return std::nullopt;
                return instance.path_done;
            } else if constexpr (std::is_same_v<Kind, cmd::Alpha> ||
                                 std::is_same_v<Kind, cmd::Scale> ||
                                 std::is_same_v<Kind, cmd::Rotate>) {
                if (command.loop) return std::nullopt;
                return instance.finished;
            } else if constexpr (std::is_same_v<Kind, cmd::Shader>) {
                if (command.loop || !command.param) return std::nullopt;
                return instance.finished;
            } else {
                return std::nullopt;
            }
        },
        instance.command.as_variant());
}

}  // namespace

// True when at least one instance has ended and none that must end is still under way. Endless
// instances are passed over, so a behaviour made only of them never finishes; an unknown sprite or
// an unattached behaviour gives false too.
bool SpriteWorld::behavior_finished(std::uint16_t id, std::string_view name) const {
    std::shared_lock lock(sprites_lock_);
    const auto sprite = sprites_.find(id);
    if (sprite == sprites_.end()) return false;
    const auto attached = sprite->second.behaviors.find(name);
    if (attached == sprite->second.behaviors.end()) return false;
    bool any_end = false;
    for (const BehaviorInstance& instance : attached->second) {
        // An Animate can speak for the end but not hold it up. Beside a finished Alpha the result
        // is true even in mid-cycle; beside an unfinished Alpha it is false even after a full
        // cycle.
        if (std::holds_alternative<cmd::Animate>(instance.command.as_variant())) {
            any_end = any_end || instance.cycle_done;
            continue;
        }
        const std::optional<bool> done = ending_instance_done(instance);
        if (!done) continue;
        if (!*done) return false;
        any_end = true;
    }
    return any_end;
}

std::optional<double> SpriteWorld::sprite_alpha(std::uint16_t id) const {
    return read_sprite(id, [](const SpriteRecord& s) { return s.alpha; });
}

}  // namespace velto::core
