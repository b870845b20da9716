/*
 * Moves the sprite world on by one tick and passes the outcome to BASIC code and the graphics bus.
 * On a primary tick one BehaviorStepResult travels through the event, send and cleanup steps;
 * mutation points and patterns are advanced on every tick. The helpers share no state of their own
 * and reach everything through the Interpreter. Patterns of expired sprites are cleared before the
 * pattern pass collects its sprite ids, so it does not start from stale entries.
 */
#include "veltocore/sprites/frame_tick.hpp"

#include "veltobase/unicode_case.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/sprites/pattern_advance.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {
namespace {

void raise_frame_events(Interpreter& context, const std::vector<FrameEvent>& events) {
    for (const FrameEvent& event : events) {
        // An image named hero raises HERO_FRAME, with the sprite id first and the frame second.
        const Value args[] = {Value::from_int(event.sprite_id), Value::from_int(event.frame)};
        fire_event(context, unicode::to_upper(event.image) + "_FRAME", args);
    }
}

// MP3 cues become events; other audio events are dropped; a channel failure ends the draining.
void raise_audio_cues(Interpreter& context) {
    AudioBus* audio = context.audio_bus();
    if (!audio) return;
    for (;;) {
        Result<std::optional<audioproto::AudioEvent>> next = audio->try_recv_event();
        // An empty queue arrives as a result without an event and ends the loop just as a failure
        // does.
        if (!next || !*next) return;
        if (const auto* cue = std::get_if<audioproto::event::Mp3Cue>(&(*next)->as_variant())) {
            const Value args[] = {Value::from_float(cue->timestamp)};
            fire_event(context, unicode::to_upper(cue->name) + "_CUE", args);
        }
    }
}

// The shader commands of every change first, then all their states in one update.
void send_step_results(GraphicsBus& bus, BehaviorStepResult& result) {
    for (const SpriteStateChange& change : result.state_changes) send_shader_changes(bus, change);
    if (!result.state_changes.empty()) {
        gfxproto::SpriteStateUpdate update;
        update.updates.reserve(result.state_changes.size());
        // The entries are moved out here, so the shader commands, which read the same changes,
        // have to be sent before. The expired list stays intact for frame_tick.
        for (SpriteStateChange& change : result.state_changes)
            update.updates.push_back(std::move(change.entry));
        (void)bus.send(std::move(update));
    }
    for (const std::uint16_t id : result.expired) (void)bus.send(gfxproto::DisableSprite{id});
}

// Variables that hold a mutation with behaviours get its points afresh.
void refresh_mutation_variables(Interpreter& context) {
    SpriteWorld& world = *context.shared().sprites;
    for (const std::string& name : world.mutations_with_behaviors()) {
        std::optional<std::vector<Point2I>> points = world.mutation_points(name);
        // A variable that has since been given another kind of value is left alone rather than
        // overwritten.
        if (!points || !context.get_variable(name).is_mutation()) continue;
        context.assign_variable(name,
                                Value::from_mutation(Mutation{std::move(*points), name, true}));
    }
}

// The BASIC routine registered under the name; null when there is none or it is a builtin.
std::shared_ptr<const Callable> basic_routine(Interpreter& context, const std::string& name) {
    std::shared_ptr<const Callable> routine = context.functions().get(name);
    if (!routine || routine->is_builtin || !routine->body) return nullptr;
    return routine;
}

}  // namespace

void run_render_routines(Interpreter& context) {
    for (const RenderHook& hook : context.schedule().render_hooks.entries()) {
        auto routine = basic_routine(context, hook.routine);
        if (!routine || routine->params.size() != hook.args.size()) continue;
        run_routine(context, *routine, hook.args, true, nullptr);
        // Otherwise the statements of one routine would count against the next.
        context.reset_statement_budget();
    }
}

void frame_tick(Interpreter& context, bool primary) {
    SharedComponents& shared = context.shared();
    GraphicsBus& bus = context.graphics_bus();
    if (primary) {
        BehaviorStepResult result = shared.sprites->step_behaviors(SpriteRandom::for_this_thread());
        raise_frame_events(context, result.frame_events);
        raise_audio_cues(context);
        send_step_results(bus, result);
        // Expired particles take their patterns with them.
        for (const std::uint16_t id : result.expired) shared.patterns->clear_sprite_pattern(id);
    }
    shared.sprites->step_mutation_behaviors(SpriteRandom::for_this_thread());
    refresh_mutation_variables(context);

    // This object lives until the function returns, so the render routines and room events below
    // also run while it exists.
    PatternRuntime::PassTables tables(*shared.patterns);
    std::vector<std::uint16_t> sprites = tables.sprite_ids();
    NetState* net = context.net_state();
    const std::optional<std::uint8_t> slot = context.player_slot();
    // For slot 1, sprites owned by slot 1 and sprites without an owner stay, and those of slot 2
    // are dropped. Without a network state or a slot nothing is filtered.
    if (net && slot)
        std::erase_if(sprites, [&](std::uint16_t id) {
            const std::optional<std::uint8_t> owner = net->sprite_owner(id);
            return owner && *owner != *slot;
        });
    PatternPass pass(context, tables);
    for (const std::uint16_t id : sprites) pass.advance_sprite(id);
    if (primary) run_render_routines(context);
    if (net && slot) dispatch_room_events(context);
}

}  // namespace velto::core
