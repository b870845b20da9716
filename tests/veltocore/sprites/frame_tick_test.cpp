// One frame tick at a time: what it sends in what order, frame and cue events, render routines,
// mutations, the player-slot ticks of multiplayer, and the faults it must not have (tables taken
// again by code it runs, patterns left on removed sprites, stop flags shared by threads).
#include <mutex>
#include <thread>

#include "tick_fixture.hpp"
#include "veltocore/sprites/tick_thread.hpp"

namespace velto::core::test {
namespace {

using FrameTick = TickTest;

// One word per command, in sending order, with the count or id where the tests need it. An
// unexpected kind shows up as "other" instead of vanishing, so comparing the whole text also
// proves that nothing extra was sent.
std::string kinds(const std::vector<gfxproto::GfxCommand>& commands) {
    std::string out;
    for (const auto& command : commands) {
        std::visit(
            [&](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                // One command type serves both ways: with a shader it attaches, without one it
                // detaches.
                if constexpr (std::is_same_v<C, gfxproto::SetSpriteShader>)
                    out += c.shader ? "attach " : "detach ";
                else if constexpr (std::is_same_v<C, gfxproto::UpdateSpriteShaderParams>)
                    out += "params ";
                else if constexpr (std::is_same_v<C, gfxproto::SpriteStateUpdate>)
                    out += "state" + std::to_string(c.updates.size()) + " ";
                else if constexpr (std::is_same_v<C, gfxproto::DisableSprite>)
                    out += "disable" + std::to_string(c.id) + " ";
                else if constexpr (std::is_same_v<C, gfxproto::ShowSprite>)
                    out += "show" + std::to_string(c.id) + " ";
                else
                    out += "other ";
            },
            command.as_variant());
    }
    return out;
}

TEST_F(FrameTick, SendsShaderWorkThenOneStateUpdateThenExpiriesThenPatternCommands) {
    moving("walk", 1);
    sprite(1);
    sprite(2);
    ASSERT_TRUE(world().attach_behavior(1, "walk", {}, SpriteRandom::for_this_thread()));
    ASSERT_TRUE(world().attach_behavior(2, "walk", {}, SpriteRandom::for_this_thread()));
    // The three requests wait in the sprite's own lists until the tick sends them.
    world().edit_sprite(2, [](SpriteRecord& s) {
        s.pending_shader_attachments.push_back({"glow", "strength", 0.5f});
        s.pending_shader_params.push_back({"glow", "strength", 0.7f});
        s.pending_shader_detachments.push_back("old");
    });
    // A life of one tick ends in the very tick under test. The particle is still one of the three
    // entries in the state update, next to sprites 1 and 2, and its disable follows after that.
    const auto particle = world().emit_particle(0, 0, "SPARK", "", 1, false, 0);
    ASSERT_TRUE(particle.has_value());
    // WAITFOR names an event that nothing raises, so the pattern sends SHOW once and then stays on
    // the sprite.
    load("PATTERN \"p\"\nSHOW\nWAITFOR \"NEVER\"\nEND PATTERN\n");
    run_pattern(1, "p");
    const auto out = tick();
    EXPECT_EQ(kinds(out),
              "attach params detach state3 disable" + std::to_string(*particle) + " show1 ");
    const auto shaders = sent<gfxproto::SetSpriteShader>(out);
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_EQ(shaders[0].id, 2);
    // The attachment goes out with its own 0.5; the later 0.7 travels in the separate params
    // command and is not merged into it.
    EXPECT_EQ(shaders[0].params, (gfxproto::FloatParams{{"strength", 0.5f}}));
    EXPECT_TRUE(shaders[1].params.empty() && shaders[1].image_params.empty());
    // Nothing stepped, nothing expired: no state update at all.
    world().remove_sprite(1);
    world().remove_sprite(2);
    // Pattern progress is kept apart from the world, so removing the sprite there is not relied on
    // to end it.
    patterns().clear_sprite_pattern(1);
    EXPECT_EQ(kinds(tick()), "");
}

TEST_F(FrameTick, FrameAndCueEventsCarryTheirArguments) {
    struct FakeAudio final : audioproto::AudioMessageChannel {
        std::mutex mutex;
        std::vector<audioproto::AudioEvent> events;
        bool fail = false;
        Status send(audioproto::AudioCommand) override { return ok_status(); }
        Result<audioproto::AudioEvent> send_blocking(audioproto::AudioCommand) override {
            return make_error("not here");
        }
        Result<std::optional<audioproto::AudioEvent>> try_recv_event() override {
            std::lock_guard lock(mutex);
            // The queue is handed out one event per call, and an empty optional tells the tick to
            // stop asking. The failure is reported only after the queue has run dry.
            if (events.empty()) {
                if (fail) return make_error("gone");
                return std::optional<audioproto::AudioEvent>();
            }
            audioproto::AudioEvent next = std::move(events.front());
            events.erase(events.begin());
            return std::optional<audioproto::AudioEvent>(std::move(next));
        }
        Result<audioproto::AudioEvent> recv_event() override { return make_error("not here"); }
    };
    auto audio = std::make_shared<FakeAudio>();
    audio->events = {audioproto::event::Mp3Cue{"Drum", 1.5f},
                     audioproto::event::MusicComplete{"song"},
                     audioproto::event::Mp3Cue{"drum", 2.0f}};
    // The audio channel is given at creation, so the fixture's interpreter is replaced before any
    // behaviour, sprite or script is set up in it.
    InterpreterOptions options;
    options.system = sink;
    options.graphics_channel = channel;
    options.audio_channel = audio;
    interpreter = Interpreter::create(std::move(options));

    // Frame 3 is the one listed for an event. Four ticks reach it once, which gives a single
    // HERO_FRAME with sprite 4 and frame 3, logged as "4/3;".
    behavior("run", {bcmd::Animate{"Hero", {1, 2, 3}, {3}, fixed(60)}});
    sprite(4);
    ASSERT_TRUE(world().attach_behavior(4, "run", {}, SpriteRandom::for_this_thread()));
    load(
        "GOT$ = \"\"\nFIRST = 0\nSECOND = 0\nSUB OnFrame(id, frame)\n  GOT$ = GOT$ + STR$(id) + "
        "\"/\" + "
        "STR$(frame) + \";\"\nEND SUB\n"
        // Each cue's handler may run beside the other, so each writes a variable of its own.
        "SUB OnCue(t)\n  IF t < 1.75 THEN FIRST = t ELSE SECOND = t\nEND SUB\n"
        "CALL EVENT OnFrame() AS \"HERO_FRAME\"\nCALL EVENT OnCue() AS \"DRUM_CUE\"\n");
    (void)ticks(4);
    EXPECT_EQ(fired("HERO_FRAME"), 1u);
    // "Drum" and "drum" raise the same event, as the name is put in capitals. The MusicComplete
    // between them neither counts as a cue nor stops the draining.
    EXPECT_EQ(fired("DRUM_CUE"), 2u);
    // Handlers need not have finished when the tick returns, so their variables are waited for
    // instead of read once.
    EXPECT_TRUE(eventually("FIRST", "1.5"));
    EXPECT_TRUE(eventually("SECOND", "2"));
    EXPECT_TRUE(eventually("GOT$", "4/3;"));
    // A failing channel ends the draining and nothing else.
    audio->fail = true;
    (void)tick();
    // The queue is empty by now, so the failing call brings no new cue and the count stays at 2.
    EXPECT_EQ(fired("DRUM_CUE"), 2u);
}

TEST_F(FrameTick, RenderRoutinesRunWhenTheyFitAndEachStartsTheBudgetAfresh) {
    load(
        "X = 0\nY = 0\nRUNS = 0\nNEVER = 0\n"
        "SUB Busy(n)\n  FOR i = 1 TO n\n    X = X + 1\n    Y = Y + 1\n  NEXT i\n  RUNS = RUNS + "
        "1\nEND "
        "SUB\n"
        "SUB Never()\n  NEVER = 1\nEND SUB\n"
        "CALL RENDER Busy(30000) AS \"a\"\nCALL RENDER Busy(30000) AS \"b\"\n");
    // Registered with two arguments for a SUB of none: never runs.
    in().schedule().render_hooks.register_hook("c", "NEVER",
                                               {Value::from_int(1), Value::from_int(2)});
    // This name has no SUB behind it. Both misfits are passed over without a message, as the empty
    // message list below shows.
    in().schedule().render_hooks.register_hook("d", "NOSUCH", {});
    (void)tick();
    (void)tick(false);  // not the primary tick: no render routines
    // Busy raises RUNS as its last step, so 2 means that both 30000-round loops ran to their end
    // within one tick. Had the second tick run them too, it would be 4.
    EXPECT_EQ(global("RUNS"), "2");
    EXPECT_EQ(global("NEVER"), "0");
    EXPECT_TRUE(messages().empty());
    // The routines' statements are not left on the tick's own count, which would otherwise shorten
    // what runs next.
    EXPECT_EQ(context->statements_since_yield(), 0u);
}

TEST_F(FrameTick, MutationVariablesFollowTheirSteppedPoints) {
    behavior("drift", {bcmd::Move{fixed(1.5), fixed(0), false, false}});
    world().register_mutation("M", {{0, 0}, {10, -2}});
    world().register_mutation("PLAIN", {{1, 1}});
    world().set_mutation_behavior("M", "drift", SpriteRandom::for_this_thread());
    // The variable starts with a single point and is not marked as registered. The tick replaces
    // its contents with the points kept in the world, so both differences are gone afterwards.
    in().assign_variable("M", Value::from_mutation(Mutation{{{0, 0}}, std::string("M"), false}));
    (void)ticks(3);
    const Value m = in().get_variable("M");
    ASSERT_TRUE(m.is_mutation());
    // The world keeps exact positions and rounds only the copy in the variable. Three steps of 1.5
    // make 4.5, shown as 5; rounding at every step would go 2, 4, 6 instead.
    EXPECT_EQ(m.as_mutation().coords, (std::vector<Point2I>{{5, 0}, {15, -2}}));  // 4.5 rounds up
    EXPECT_TRUE(m.as_mutation().registered);
    // PLAIN is registered but has no behaviour, so it is not listed.
    EXPECT_EQ(world().mutations_with_behaviors(), std::vector<std::string>{"M"});
    EXPECT_FALSE(world().mutation_points("NONE").has_value());
    // A variable of another kind is left alone.
    in().assign_variable("M", Value::from_int(7));
    (void)tick();
    // The world still holds a mutation called M, but the tick writes only into a variable that is
    // a mutation itself.
    EXPECT_EQ(global("M"), "7");
}

TEST_F(FrameTick, SetMutationPointMovesAPointTheTickSteps) {
    load(
        "BEHAVIOR \"drift\"\nBMOVE 1, 0\nEND BEHAVIOR\n"
        "m = MUTATION((0, 0), (10, 10))\nSET MUTATION m BEHAVIOR \"drift\"\n");
    (void)ticks(2);
    // Points count from 0, so this moves the second one. After two ticks the points stand at 2,0
    // and 12,10; the next step has to give 101,50 and not 13,10.
    load("SET MUTATIONPOINT m, 1, 100, 50\n");
    // The next tick steps the point from where the statement put it, not from where it was.
    (void)tick();
    EXPECT_EQ(in().get_variable("M").as_mutation().coords,
              (std::vector<Point2I>{{3, 0}, {101, 50}}));
    (void)tick();
    // The world's own points must agree with the variable, or the two would drift apart on later
    // ticks.
    EXPECT_EQ(world().mutation_points("M"), (std::vector<Point2I>{{4, 0}, {102, 50}}));
    EXPECT_TRUE(messages().empty());
}

// ---- multiplayer

class SlotTick : public TickTest {
  protected:
    // Replaces the fixture's interpreter with one that plays the given slot and shares the room
    // state in net, so it must come before any sprites, behaviours or scripts.
    void networked(std::uint8_t slot) {
        InterpreterOptions options;
        options.system = sink;
        options.graphics_channel = channel;
        interpreter = Interpreter::create_networked(net, slot, std::move(options));
    }
    std::shared_ptr<NetState> net = std::make_shared<NetState>();
};

TEST_F(SlotTick, AdvancesOnlyOwnAndUnownedSpritesAndLeavesPrimaryWorkToSlotZero) {
    networked(1);
    moving("walk", 1);
    for (const std::uint16_t id : {1, 2, 3}) {
        sprite(id);
        ASSERT_TRUE(world().attach_behavior(id, "walk", {}, SpriteRandom::for_this_thread()));
    }
    // Sprites 1 and 2 get owners and sprite 3 gets none, which leaves slot 1 with its own sprite
    // and the unowned one to advance.
    net->assign_sprite(1, 1);
    net->assign_sprite(2, 2);
    load(
        "DRAWN = 0\nSUB Draw()\n  DRAWN = DRAWN + 1\nEND SUB\nCALL RENDER Draw() AS \"d\"\n"
        "PATTERN \"p\"\nBEVENT \"STEP\"\nWAITFOR \"NEVER\"\nEND PATTERN\n");
    for (const std::uint16_t id : {1, 2, 3}) run_pattern(id, "p");
    EXPECT_FALSE(primary_tick(std::uint8_t{1}));
    (void)tick(primary_tick(std::uint8_t{1}));
    EXPECT_EQ(fired("STEP"), 2u);  // sprites 1 and 3
    // Sprite 1 belongs to this slot and still does not move: patterns follow ownership, while
    // behaviours step only on a primary tick.
    EXPECT_EQ(x_of(1), 0);         // no behaviour step
    EXPECT_EQ(global("DRAWN"), "0");
    EXPECT_TRUE(primary_tick(std::uint8_t{0}));
    EXPECT_TRUE(primary_tick(std::nullopt));
    (void)tick(true);
    // The interpreter still plays slot 1. It is the flag passed to the tick, not the slot, that
    // brings in behaviours and render routines.
    EXPECT_EQ(x_of(1), 1);
    EXPECT_EQ(global("DRAWN"), "1");
}

TEST_F(SlotTick, PlayerEventsReachTheHandlersThatFit) {
    networked(1);
    net->add_player(3, "ann");
    load(
        "LOG$ = \"\"\nBAD = 0\nHOSTED = 0\nSUB OnJoin(p)\n  LOG$ = LOG$ + STR$(p.SLOT) + \":\" + "
        "p.NAME$ + \":\" + STR$(p.JOINED) + "
        "\";\"\nEND SUB\n"
        "SUB NoArgs()\n  BAD = 1\nEND SUB\n"
        "SUB TwoArgs(a, b)\n  BAD = 2\nEND SUB\n"
        "SUB OnHost(a, b)\n  HOSTED = HOSTED + 1\nEND SUB\n");
    // The event arrives as one record, so a handler fits only with exactly one parameter. The SUBs
    // with none and with two are registered the same way and must be skipped, leaving BAD at 0.
    net->register_player_routine("join", "ONJOIN", "j");
    net->register_player_routine("join", "NOARGS", "n");
    net->register_player_routine("join", "TWOARGS", "t");
    // A host handler takes two arguments and answers to host events. Nothing here changes the
    // host, so HOSTED stays 0 even though players come and go.
    net->register_host_routine("h", "ONHOST");
    // The room logs what happens to its players: ann joined above; bob joins and leaves.
    net->add_player(5, "bob");
    net->remove_player(5);
    (void)tick(false);
    // Ann joined before any handler was registered and is still reported, because the events wait
    // in the room's log. Bob's leaving reaches the same join handler with JOINED at 0.
    EXPECT_EQ(global("LOG$"), "3:ann:1;5:bob:1;5:bob:0;");
    EXPECT_EQ(global("BAD"), "0");
    EXPECT_EQ(global("HOSTED"), "0");
    (void)tick(false);  // each event once per reader
    EXPECT_EQ(global("LOG$"), "3:ann:1;5:bob:1;5:bob:0;");
    // Reading positions are kept per slot, so slot 1 having read the log takes nothing away from
    // slot 7.
    EXPECT_EQ(net->take_player_events(7).size(), 3u);  // a new reader starts at the beginning
    EXPECT_TRUE(net->take_player_events(7).empty());
    EXPECT_EQ(net->sprite_owner(9), std::nullopt);
}

TEST_F(SlotTick, SlotThreadsStartOncePerSlotAndCountTheirTicks) {
    PatternRuntime& runtime = *net->pattern_runtime;
    const TickStopFlag first = runtime.begin_slot_tick(2);
    ASSERT_TRUE(first);
    // An empty flag means that the slot already has a running thread. The caller must not start
    // another until end_slot_tick has been called.
    EXPECT_FALSE(runtime.begin_slot_tick(2));
    runtime.end_slot_tick(2);
    const TickStopFlag second = runtime.begin_slot_tick(2);
    ASSERT_TRUE(second);
    // The flags themselves are compared, not their values: a restarted slot must not get the old
    // thread's flag back.
    EXPECT_NE(first, second);
    runtime.count_tick(std::uint8_t{2});
    runtime.count_tick(std::uint8_t{0});
    runtime.count_tick(std::nullopt);
    EXPECT_EQ(runtime.tick_count(std::uint8_t{2}), 1u);
    EXPECT_EQ(runtime.tick_count(std::uint8_t{0}), 1u);
    EXPECT_EQ(runtime.tick_count(std::uint8_t{9}), 0u);
    // Three ticks were counted, yet the count without a slot is 2, while slot 0 also keeps its own
    // count of 1.
    EXPECT_EQ(runtime.tick_count(std::nullopt), 2u);
}

// ---- the mends

// Test builtins that reach the pattern tables the way PATTERN and SET SPRITE PATTERN do.
Value define_again(Interpreter& interpreter, std::vector<Value>&&) {
    PatternDefinition definition{"OTHER", {}, false};
    // Writes to the pattern tables while a tick is under way. If the pass held their lock during
    // script code, this call would wait for it forever.
    interpreter.shared().patterns->define_pattern(std::move(definition));
    return Value::from_int(0);
}
Value give_pattern(Interpreter& interpreter, std::vector<Value>&& args) {
    // Both arguments are read without a size check, which relies on the builtin being registered
    // with two parameters.
    interpreter.shared().patterns->set_sprite_pattern(static_cast<std::uint16_t>(args[0].to_f64()),
                                                      args[1].display());
    return Value::from_int(0);
}

TEST_F(FrameTick, CodeRunByThePassMayUseEveryPatternOperation) {
    in().functions().insert(Callable::new_builtin("DEFINEAGAIN", {}, define_again));
    in().functions().insert(Callable::new_builtin("GIVEPATTERN", {"ID", "NAME$"}, give_pattern));
    for (const std::uint16_t id : {0, 1, 2}) sprite(id);
    // Shared by the event handler and the render routine, so each kind of code run by the tick
    // both reads and changes the pattern tables.
    const char* body =
        "  A = HASPATTERN(id)\n  N$ = SPRITEPATTERN$(id)\n  D = DEFINEAGAIN()\n"
        "  G = GIVEPATTERN(2, \"OTHER\")\n";
    load(std::string("A = 0\nN$ = \"\"\nBEATS = 0\nDRAWS = 0\n") + "SUB OnBeat(id)\n" + body +
         "  BEATS = BEATS + 1\nEND SUB\n" + "SUB Draw(id)\n" + body +
         "  DRAWS = DRAWS + 1\nEND SUB\n" +
         "CALL EVENT OnBeat() AS \"BEAT\"\nCALL RENDER Draw(1) AS \"d\"\n" +
         "PATTERN \"p\"\nBEVENT \"BEAT\" SYNC\nBEVENT \"AFTER\"\nEND PATTERN\n" +
         "PATTERN \"q\"\nSHOW WHEN GIVEPATTERN(0, \"p\") = 0\nBEVENT \"Q\"\nEND PATTERN\n");
    run_pattern(0, "q");
    run_pattern(1, "p");
    context = in().fork_context();
    std::vector<gfxproto::GfxCommand> out;
    std::thread ticking([&] { out = tick(); });  // a deadlock would hang here
    // The join also makes it sound to read out afterwards, since the other thread has finished
    // writing to it.
    ticking.join();
    EXPECT_EQ(global("BEATS"), "1");
    // AFTER follows the synchronous BEAT in the same tick: the pass picks up sprite 1's pattern
    // again although the handler changed the tables in between.
    EXPECT_EQ(fired("AFTER"), 1u);
    EXPECT_EQ(global("DRAWS"), "1");
    EXPECT_EQ(global("A"), "1");
    EXPECT_EQ(global("N$"), "p");
    EXPECT_TRUE(patterns().has_definition("OTHER"));
    // Sprite 0's WHEN condition replaced its own progress: the pass left it there, so neither
    // its command nor the rest of its pattern ran. The handler gave sprite 2 a pattern too.
    EXPECT_EQ(count<gfxproto::ShowSprite>(out), 0u);
    EXPECT_EQ(fired("Q"), 0u);
    EXPECT_EQ(patterns().sprite_pattern_name(0), std::optional<std::string>("p"));
    EXPECT_EQ(patterns().sprite_pattern_name(2), std::optional<std::string>("OTHER"));
    EXPECT_TRUE(messages().empty());
    // Sprite 0 runs its new pattern from the next tick on.
    (void)tick();
    // One more beat, not two: sprite 1's pattern ended after its last step, so this one comes from
    // sprite 0 alone.
    EXPECT_EQ(global("BEATS"), "2");
}

TEST_F(FrameTick, ADisableStepAndAnExpiredParticleEndTheirSpritesPatterns) {
    sprite(1);
    load(
        "PATTERN \"gone\"\nDISABLE\nEND PATTERN\n"
        "PATTERN \"spin\"\nBEVENT \"SPIN\"\nWAITFOR \"NEVER\"\nEND PATTERN\n");
    run_pattern(1, "gone");
    // The DISABLE step has to end three things at once: the client is sent one command, the sprite
    // leaves the world and its pattern leaves the tables.
    EXPECT_EQ(count<gfxproto::DisableSprite>(tick()), 1u);
    EXPECT_FALSE(world().has_sprite(1));
    EXPECT_FALSE(patterns().has_pattern(1));
    sprite(1);  // a new sprite under the id is not removed again
    EXPECT_EQ(count<gfxproto::DisableSprite>(ticks(3)), 0u);
    EXPECT_TRUE(world().has_sprite(1));

    const auto particle = world().emit_particle(0, 0, "SPARK", "", 2, false, 0);
    ASSERT_TRUE(particle);
    // The pattern waits for an event that never comes, so only the particle's expiry after its two
    // ticks can end it. Left behind, it would go on for a sprite that no longer exists.
    run_pattern(*particle, "spin");
    (void)ticks(3);
    EXPECT_FALSE(world().has_sprite(*particle));
    EXPECT_FALSE(patterns().has_pattern(*particle));
}

TEST_F(FrameTick, EveryStartedThreadHasAStopFlagOfItsOwn) {
    // Before the first start there is no running thread, and that reads as a requested stop.
    EXPECT_TRUE(patterns().tick_stop_requested());
    const TickStopFlag first = patterns().begin_tick();
    ASSERT_TRUE(first);
    EXPECT_FALSE(patterns().begin_tick());  // SCREEN again: no second thread
    EXPECT_FALSE(patterns().tick_stop_requested());
    patterns().stop_tick();                               // END
    // Starting again hands out a new flag instead of clearing the old one. With a single shared
    // flag, a thread still asleep since the stop would wake to find it cleared and go on ticking
    // beside the new thread.
    const TickStopFlag second = patterns().begin_tick();  // the next SCREEN
    ASSERT_TRUE(second);
    // The old thread, even if it has not woken up yet, sees its own flag set.
    EXPECT_TRUE(first->load());
    EXPECT_FALSE(second->load());
    // A stop reaches the flag handed out last, so the current thread is the one that ends.
    patterns().stop_tick();
    EXPECT_TRUE(second->load());
}

}  // namespace
}  // namespace velto::core::test
