// The engine's sprite table: every 16-bit id, the translucency rule, scale_to, sprite states, the
// bulk switches, and the draw items and screen draws of a composed frame.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine_fixture.hpp"

namespace velto::gfx::test {
namespace {

gfxproto::SetSprite set_sprite(std::uint16_t id, std::string image, float x = 0, float y = 0) {
    gfxproto::SetSprite command;
    command.id = id;
    command.texture = std::move(image);
    command.x = x;
    command.y = y;
    command.visible = true;
    return command;
}

class SpriteTest : public EngineTest {
  protected:
    // A 64 x 32 image of 16 x 16 frames.
    void add_sheet(const std::string& name = "sheet") {
        ImageData image;
        image.width = 64;
        image.height = 32;
        image.pixels.assign(64 * 32 * 4, 255);
        image.frame_width = 16;
        image.frame_height = 16;
        engine->textures().insert_pixels(*renderer, name, std::move(image));
    }
    const EngineSprite& slot(std::uint16_t id) { return *engine->sprites().slot(id); }
    std::size_t calls_with(std::string_view part) const {
        std::size_t count = 0;
        for (const std::string& call : renderer->calls())
            count += call.find(part) != std::string::npos;
        return count;
    }
    std::vector<SpriteDrawItem> items() {
        std::vector<SpriteDrawItem> out;
        engine->sprites().build_draw_items(engine->textures(), engine->layers(), out);
        return out;
    }
};

TEST_F(SpriteTest, EverySixteenBitIdHasASlotAndIsDrawnInIdOrder) {
    add_sheet();
    for (const std::uint16_t id : {65535, 3000, 2048, 2047, 5})
        run(set_sprite(id, "sheet", static_cast<float>(id)));
    run(gfxproto::EnableSprite{4000});
    EXPECT_TRUE(slot(4000).enabled);
    std::vector<std::uint16_t> drawn;
    for (const SpriteDrawItem& item : items()) drawn.push_back(item.id);
    EXPECT_EQ(drawn, (std::vector<std::uint16_t>{5, 2047, 2048, 3000, 65535}));
    EXPECT_EQ(slot(65535).x, 65535.0f);
    // A high id's slot goes with DisableSprite; a low id's stays, emptied.
    run(gfxproto::DisableSprite{3000});
    run(gfxproto::DisableSprite{2047});
    EXPECT_EQ(engine->sprites().slot(3000), nullptr);
    EXPECT_FALSE(slot(2047).enabled);
    EXPECT_EQ(items().size(), 3u);
    // The bulk switches reach the high ids too.
    engine->sprites().switch_off_showing("SHEET");
    EXPECT_FALSE(slot(65535).enabled);
    EXPECT_TRUE(items().empty());
}

TEST_F(SpriteTest, TranslucencyBindsThePassThroughShaderOnce) {
    // Before the shader exists the binding fails, and the slot records it all the same.
    auto early = set_sprite(3, "sheet");
    early.alpha = 0.25f;
    run(early);
    EXPECT_EQ(slot(3).shader, std::string(kPassthroughShader));
    EXPECT_FALSE(renderer->sprite_shader(3));
    (void)renderer->take_calls();

    gfxproto::CreateShader passthrough;
    passthrough.name = kPassthroughShader;
    run(passthrough);
    auto half = set_sprite(1, "sheet");
    half.alpha = 0.5f;
    run(half);
    EXPECT_EQ(slot(1).shader, std::string(kPassthroughShader));
    EXPECT_EQ(renderer->sprite_shader(1), std::string(kPassthroughShader));
    EXPECT_EQ(calls_with("set_sprite_shader_alpha"), 1u);
    run(half);  // the same alpha again tells the renderer nothing
    EXPECT_EQ(calls_with("set_sprite_shader_alpha"), 1u);
    auto opaque = half;
    opaque.alpha = 1.0f;
    run(opaque);
    EXPECT_EQ(calls_with("set_sprite_shader_alpha"), 2u);
    EXPECT_EQ(slot(1).shader, std::string(kPassthroughShader));
    // SetSpriteAlpha with 1.0 on a slot without a shader binds nothing but sends the alpha.
    run(gfxproto::SetSpriteAlpha{2, 1.0f});
    EXPECT_FALSE(slot(2).shader);
    EXPECT_EQ(calls_with("set_sprite_shader_alpha"), 3u);
    EXPECT_EQ(calls_with("set_sprite_shader("), 1u);
}

TEST_F(SpriteTest, ScaleToFitsOneFrameAndOverridesScale) {
    add_sheet();
    auto command = set_sprite(3, "sheet");
    command.scale = gfxproto::Vec2F{9, 9};
    command.scale_to = gfxproto::Vec2F{64, 32};
    run(command);
    EXPECT_FLOAT_EQ(slot(3).scale.x, 4.0f);
    EXPECT_FLOAT_EQ(slot(3).scale.y, 2.0f);
    // Without image data the plain scale holds.
    command.texture = "missing";
    run(command);
    EXPECT_FLOAT_EQ(slot(3).scale.x, 9.0f);

    gfxproto::SpriteState state;
    state.id = 3;
    state.x = 5;
    state.texture = "sheet";
    state.scale_to = gfxproto::Vec2F{32, 16};
    state.flip_x = true;
    run(gfxproto::SpriteStateUpdate{{state}});
    EXPECT_FLOAT_EQ(slot(3).scale.x, 2.0f);
    EXPECT_EQ(slot(3).image, "sheet");
    EXPECT_TRUE(slot(3).flip_x);
    EXPECT_FLOAT_EQ(slot(3).x, 5.0f);
    // Missing values leave the slot's.
    gfxproto::SpriteState bare;
    bare.id = 3;
    run(gfxproto::SpriteStateUpdate{{bare}});
    EXPECT_TRUE(slot(3).flip_x);
    EXPECT_EQ(slot(3).image, "sheet");
}

TEST_F(SpriteTest, DisableForgetsTheSlotAndBulkSwitchesKeepIt) {
    add_sheet();
    run(set_sprite(1, "sheet"));
    run(gfxproto::DisableSprite{1});
    run(gfxproto::EnableSprite{1});
    EXPECT_TRUE(items().empty());  // the image name went with the slot

    auto on_layer = [&](std::uint16_t id, std::uint8_t layer, std::string image) {
        auto command = set_sprite(id, std::move(image));
        command.layer = layer;
        run(command);
    };
    add_sheet("other");
    on_layer(10, 0, "sheet");
    on_layer(11, 2, "sheet");
    on_layer(12, 3, "other");
    on_layer(13, 0, "other");
    run(gfxproto::FreeLayer{3});
    EXPECT_FALSE(slot(12).enabled);
    EXPECT_FALSE(slot(12).visible);
    EXPECT_EQ(slot(12).image, "other");
    run(gfxproto::ResetLayers{});
    EXPECT_FALSE(slot(11).enabled);
    EXPECT_TRUE(slot(10).enabled);
    run(gfxproto::FreeTexture{"other"});
    EXPECT_FALSE(slot(13).enabled);
    EXPECT_TRUE(slot(10).enabled);
    // Enabling alone does not show a switched-off sprite again.
    run(gfxproto::EnableSprite{11});
    EXPECT_FALSE(slot(11).visible);
}

TEST_F(SpriteTest, DrawItemsSortByLayerThenZOrderAndPickAFrameInsideTheGrid) {
    add_sheet();
    auto command = [&](std::uint16_t id, std::uint8_t layer, std::int32_t z, std::uint32_t f) {
        auto c = set_sprite(id, "sheet");
        c.layer = layer;
        c.z_order = z;
        c.frame = f;
        run(c);
    };
    command(5, 1, 0, 9);  // 8 frames: frame 9 draws frame 0
    command(6, 0, 2, 5);
    command(7, 0, -1, 0);
    command(8, 0, 2, 7);
    run(set_sprite(9, "missing"));  // no image data: skipped
    const auto list = items();
    std::vector<std::uint16_t> ids;
    for (const auto& item : list) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{7, 6, 8, 5}));
    EXPECT_EQ(list[3].frame, 0u);
    EXPECT_EQ(list[1].frame, 5u);
}

TEST_F(SpriteTest, LayerSpritesQueueTheirFrameAtTheAnchoredPlace) {
    add_sheet();
    auto command = set_sprite(1, "sheet", 100, 100);
    command.frame = 5;
    command.scale = gfxproto::Vec2F{2, 2};
    run(command);
    gfxproto::SpriteState anchor;
    anchor.id = 1;
    anchor.x = 100;
    anchor.y = 100;
    anchor.origin = gfxproto::Vec2F{0.5f, 0.5f};
    run(gfxproto::SpriteStateUpdate{{anchor}});
    run(gfxproto::SetScroll{10, 0, 0});
    auto flipped = set_sprite(2, "sheet", 0, 0);
    flipped.flip_x = true;
    flipped.layer = 1;
    run(flipped);
    engine->layers().ensure_layer(*renderer, 1, kWidth, kHeight);
    (void)renderer->take_calls();
    engine->render_frame();
    std::optional<present_item::Texture> drawn;
    std::size_t quads = 0;
    for (const PresentItem& item : renderer->present_list()) {
        if (item.sprite == std::optional<std::uint16_t>(1)) {
            if (const auto* draw = std::get_if<present_item::Texture>(&item.draw)) drawn = *draw;
        }
        if (item.sprite == std::optional<std::uint16_t>(2))
            quads += std::holds_alternative<present_item::Region>(item.draw);
    }
    // Frame 5 of a 4-column grid is (16, 16); 32 x 32 anchored at its centre, scrolled by 10.
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->source, (std::optional(TextureRegion{16, 16, 16, 16})));
    EXPECT_EQ(drawn->destination, (DestRect{74, 84, 32, 32}));
    // Only the flipped sprite on layer 1 is a quad.
    EXPECT_EQ(quads, 1u);
    EXPECT_EQ(calls_with("queue_draw_texture_region"), 1u);
}

}  // namespace
}  // namespace velto::gfx::test
