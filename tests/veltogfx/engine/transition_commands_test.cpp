// Cls and screen transitions on a controlled clock, and the shader commands' replies: the
// branches of Cls, the 16 ms pacing, fade halves with their outgoing picture, the final fill, one
// compile per effect, the events, and the shader bindings with their per-frame tick.
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "veltogfx/engine/transitions.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::test {
namespace {

using namespace std::chrono_literals;

class TransitionTest : public EngineTest {
  protected:
    TransitionTest() {
        engine->transitions().set_clock([this] { return now; });
    }

    gfxproto::Cls cls(std::optional<std::int32_t> color = std::nullopt,
                      std::optional<gfxproto::TransitionKind> effect = std::nullopt) {
        gfxproto::Cls command;
        command.color = color;
        command.effect = effect;
        return command;
    }

    // One rendered frame `step` after the last; the events it queued.
    std::vector<GfxEvent> frame(std::chrono::milliseconds step = 16ms) {
        now += step;
        engine->render_frame();
        return engine->take_pending_events();
    }

    // Frames until the layer's transition finishes; the count, or 0 after `limit`.
    std::size_t frames_to_finish(std::size_t limit) {
        for (std::size_t n = 1; n <= limit; ++n) {
            for (const GfxEvent& event : frame())
                if (std::holds_alternative<ev::TransitionFinished>(event)) return n;
        }
        return 0;
    }

    // The pixel composition showed for the layer in the last rendered frame: the layer's own
    // texture, or what a transition shows in its place.
    Rgba shown_pixel(LayerId layer, std::uint32_t x, std::uint32_t y) {
        const auto& items = renderer->present_list();
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            const auto* texture = std::get_if<present_item::Texture>(&item->draw);
            if (texture == nullptr || item->layer != layer) continue;
            return renderer->pixel(texture->texture, x, y).value_or(Rgba{});
        }
        ADD_FAILURE() << "nothing shown for layer " << int(layer);
        return {};
    }

    std::size_t calls_with(std::string_view part) const {
        std::size_t count = 0;
        for (const std::string& call : renderer->calls())
            count += call.find(part) != std::string::npos;
        return count;
    }

    Transitions::Clock::time_point now{};
};

TEST_F(TransitionTest, ClsWithoutEffectClearsToTheColourOrEntryZero) {
    paint(0, kRed);
    run(cls());
    EXPECT_EQ(front_pixel(0, 0, 0), (Rgba{0, 0, 0, 255}));
    run(cls(4));
    EXPECT_EQ(front_pixel(0, 3, 3), (Rgba{170, 0, 0, 255}));
    EXPECT_TRUE(engine->take_pending_events().empty());
}

TEST_F(TransitionTest, ClsRemovesTheTileMapEvenWithoutEffect) {
    gfxproto::CreateTilemap map;
    map.layer_id = 0;
    map.tileset = "tiles";
    map.width = 1;
    map.height = 1;
    map.tile_width = 8;
    map.tile_height = 8;
    map.tiles = {1};
    run(map);
    ASSERT_NE(engine->layers().tile_map(0), nullptr);
    run(cls());
    EXPECT_EQ(engine->layers().tile_map(0), nullptr);
}

TEST_F(TransitionTest, EffectsStartWithTheirEventAndLeaveTheLayerAsItWas) {
    paint(0, kRed);
    const std::vector<std::pair<gfxproto::TransitionKind, std::string>> effects{
        {gfxproto::TransitionKind::Fade, "Fade"},
        {gfxproto::TransitionKind::Melt, "Melt"},
        {gfxproto::TransitionKind::Block, "Block"},
        {gfxproto::TransitionKind::Dissolve, "Dissolve"},
        {gfxproto::TransitionKind::WipeX, "WipeX"},
        {gfxproto::TransitionKind::WipeY, "WipeY"}};
    for (const auto& [kind, name] : effects) {
        paint(0, kRed);
        const auto outcome = run(cls(15, kind));
        ASSERT_EQ(outcome.events.size(), 1u) << name;
        const auto* started = std::get_if<ev::TransitionStarted>(&outcome.events[0]);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->effect, name);
        frame(0ms);  // composes without advancing the transition
        EXPECT_EQ(shown_pixel(0, 1, 1), kRed) << name;
        EXPECT_EQ(renderer->layer_shader(0),
                  std::string(transition_effects()[std::size_t(kind)].shader));
    }
    // Each effect is compiled once, however often it runs.
    run(cls(15, gfxproto::TransitionKind::Block));
    EXPECT_EQ(calls_with("create_shader(\"_cls_block\""), 1u);
    EXPECT_EQ(calls_with("create_shader("), 6u);
}

TEST_F(TransitionTest, ATransitionAdvancesOnlyEvery16MsAndFillsTheLayerAtItsEnd) {
    paint(0, kRed);
    gfxproto::Cls wipe = cls(15, gfxproto::TransitionKind::WipeX);
    wipe.speed = 1200;  // 3600 / 1200 = 3 updates
    run(wipe);
    EXPECT_TRUE(frame(15ms).empty());  // too soon: no update
    EXPECT_EQ(calls_with("update_layer_shader_params"), 0u);
    EXPECT_TRUE(frame().empty());
    EXPECT_TRUE(frame().empty());
    const auto last = frame();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(std::get<ev::TransitionFinished>(last[0]).layer, 0);
    EXPECT_FALSE(renderer->layer_shader(0));
    EXPECT_EQ(front_pixel(0, 1, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(frame().empty());
}

// The fade shows the old picture going out to the colour, then comes back in to what the game
// drew after its Cls, which stays when the fade is over.
TEST_F(TransitionTest, AFadeComesBackInToWhatWasDrawnAfterItsClsAndKeepsIt) {
    paint(0, kRed);
    gfxproto::Cls fade = cls(1, gfxproto::TransitionKind::Fade);
    fade.speed = 1200;  // three updates a half
    run(fade);
    plot(0, 2, 2, kGreen);
    const Rgba blue{0, 0, 170, 255};
    for (int update = 1; update <= 2; ++update) {
        frame();
        EXPECT_EQ(shown_pixel(0, 0, 0), kRed) << update;
        EXPECT_EQ(shown_pixel(0, 2, 2), kRed) << update;
    }
    // The layer itself holds the colour and the new drawing from the start.
    EXPECT_EQ(front_pixel(0, 0, 0), blue);
    EXPECT_EQ(front_pixel(0, 2, 2), kGreen);
    frame();  // the midpoint: from here the layer itself is shown
    ASSERT_NE(engine->transitions().find(0), nullptr);
    EXPECT_TRUE(engine->transitions().find(0)->second_half);
    EXPECT_EQ(shown_pixel(0, 0, 0), blue);
    EXPECT_EQ(shown_pixel(0, 2, 2), kGreen);
    EXPECT_EQ(calls_starting("free_texture("), 1u) << "the outgoing picture is let go";
    EXPECT_EQ(frames_to_finish(10), 3u);
    EXPECT_FALSE(renderer->layer_shader(0));
    EXPECT_EQ(front_pixel(0, 0, 0), blue);
    EXPECT_EQ(front_pixel(0, 2, 2), kGreen);
    frame();
    EXPECT_EQ(shown_pixel(0, 2, 2), kGreen);
}

// Stopping a fade early lets its outgoing picture go too.
TEST_F(TransitionTest, AFadeReplacedOrDroppedLetsItsOutgoingPictureGo) {
    run(cls(1, gfxproto::TransitionKind::Fade));
    run(cls(2, gfxproto::TransitionKind::Fade));
    EXPECT_EQ(calls_starting("free_texture("), 1u);
    run(gfxproto::ResetLayers{});
    EXPECT_GE(calls_starting("free_texture("), 2u);
    EXPECT_EQ(engine->transitions().find(0), nullptr);
}

TEST_F(TransitionTest, DurationsSetTheNumberOfUpdates) {
    for (const auto& [speed, updates] : std::vector<std::pair<std::uint32_t, std::size_t>>{
             {3600, 1}, {1800, 2}, {60, 60}, {0, 3600}}) {
        gfxproto::Cls wipe = cls(1, gfxproto::TransitionKind::Dissolve);
        wipe.speed = speed;
        run(wipe);
        const std::size_t n = frames_to_finish(4000);
        // Float steps may land one update either side of the exact quotient.
        EXPECT_LE(n, updates + 1) << speed;
        EXPECT_GE(n + 1, updates) << speed;
    }
}

TEST_F(TransitionTest, ACustomShaderTransitionIsNamedByItsShaderAndAMissingImageIsSkipped) {
    paint(0, kRed);
    gfxproto::CreateShader swirl;
    swirl.name = "swirl";
    run(swirl);
    gfxproto::Cls custom = cls(15);
    custom.custom_shader = "swirl";
    custom.target_image = "nowhere";
    const auto outcome = run(custom);
    ASSERT_EQ(outcome.events.size(), 1u);
    EXPECT_EQ(std::get<ev::TransitionStarted>(outcome.events[0]).effect, "swirl");
    EXPECT_EQ(calls_with("create_shader("), 1u);
    ASSERT_NE(engine->transitions().find(0), nullptr);
    EXPECT_FALSE(engine->transitions().find(0)->use_target_image);
}

TEST_F(TransitionTest, AShaderThatCannotBeBoundLeavesNoTransitionButTheEventIsQueued) {
    gfxproto::Cls custom = cls(15);
    custom.custom_shader = "never_created";
    const auto outcome = run(custom);
    EXPECT_EQ(outcome.events.size(), 1u);
    EXPECT_EQ(engine->transitions().find(0), nullptr);
}

TEST_F(TransitionTest, ANewTransitionReplacesTheOldAndDestroyingTheLayerDropsIt) {
    run(cls(1, gfxproto::TransitionKind::Melt));
    run(cls(2, gfxproto::TransitionKind::Block));
    EXPECT_EQ(engine->transitions().find(0)->shader, "_cls_block");
    run(gfxproto::ResetLayers{});
    EXPECT_EQ(engine->transitions().find(0), nullptr);
    EXPECT_TRUE(frame().empty());
}

TEST(TransitionEffects, EveryEffectTranslatesAndIsFoundByWordOrShaderName) {
    for (const TransitionEffect& effect : transition_effects()) {
        const auto translated = wgsl::translate_user_shader({effect.shader, effect.wgsl});
        EXPECT_TRUE(translated.ok())
            << effect.shader << ": " << (translated.ok() ? "" : translated.error());
        EXPECT_EQ(find_transition_effect(effect.word), &effect);
        EXPECT_EQ(find_transition_effect(std::string(effect.shader)), &effect);
    }
    EXPECT_EQ(find_transition_effect("wipex"), &transition_effects()[4]);
    EXPECT_EQ(find_transition_effect("_CLS_MELT"), &transition_effects()[1]);
    EXPECT_EQ(find_transition_effect("spiral"), nullptr);
}

TEST_F(TransitionTest, ShaderCommandsAnswerAndFailWithTheirTexts) {
    renderer->fail_shader("bad", "no main");
    gfxproto::CreateShader bad;
    bad.name = "bad";
    const auto failed = run(bad).reply;
    ASSERT_TRUE(failed);
    const auto* error = std::get_if<ev::Error>(&*failed);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, "Failed to create shader 'bad': no main");
    EXPECT_EQ(error->operation, "CreateShader");
    EXPECT_EQ(error->hint,
              "This may be a bug in the shader compiler. Check the SHADER block syntax.");

    gfxproto::CreateShader good;
    good.name = "glow";
    EXPECT_TRUE(std::holds_alternative<ev::Ack>(*run(good).reply));

    gfxproto::SetLayerShader layer_shader;
    layer_shader.id = 3;
    layer_shader.shader = "glow";
    layer_shader.image_params = {{"mask", "nowhere"}};
    const auto missing = run(layer_shader).reply;
    const auto* missing_error = std::get_if<ev::Error>(&*missing);
    ASSERT_NE(missing_error, nullptr);
    EXPECT_EQ(missing_error->message, "Image 'nowhere' not found for shader parameter '@mask'");
    EXPECT_EQ(missing_error->operation, "SetLayerShader");
    EXPECT_FALSE(renderer->layer_shader(3));
    ASSERT_NE(engine->layer_shader(3), nullptr);
    EXPECT_EQ(engine->layer_shader(3)->shader, "glow");  // recorded before the images

    layer_shader.image_params.clear();
    EXPECT_TRUE(std::holds_alternative<ev::Ack>(*run(layer_shader).reply));
    gfxproto::SetSpriteShader sprite_shader;
    sprite_shader.id = 9;
    sprite_shader.shader = "glow";
    EXPECT_TRUE(std::holds_alternative<ev::Ack>(*run(sprite_shader).reply));
    EXPECT_EQ(engine->sprites().slot(9)->shader, "glow");

    // The frame's shader tick counts the frames since binding.
    frame();
    frame();
    EXPECT_EQ(engine->sprites().slot(9)->shader_tick, 2u);
    EXPECT_EQ(engine->layer_shader(3)->tick, 2u);
    run(gfxproto::FreeLayer{3});
    EXPECT_FALSE(engine->layer_shader(3)->shader);

    // Updating a layer without a shader fails; with one it answers nothing.
    const auto update = run(gfxproto::UpdateLayerShaderParams{7, {}, 0}).reply;
    ASSERT_TRUE(update);
    EXPECT_EQ(std::get<ev::Error>(*update).operation, "UpdateLayerShaderParams");
}

}  // namespace
}  // namespace velto::gfx::test
