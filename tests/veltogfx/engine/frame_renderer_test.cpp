// Frame composition on the software renderer: the order of the present list, what each layer,
// tile map and sprite puts in it, the gamepad overlay, the once-per-map tile-map errors, and a
// composed scene's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "engine/input_fixture.hpp"
#include "veltogfx/engine/frame_renderer.hpp"

namespace velto::gfx::test {
namespace {

// A sprite as a test sets it; origin and pivot are fractions of the drawn size.
struct TestSprite {
    std::uint16_t id = 0;
    std::string image;
    std::uint8_t layer = 0;
    // Orders sprites within their layer, lowest first; sprites with equal values keep the order in
    // which they were added.
    std::int32_t z_order = 0;
    float x = 0.0f;
    float y = 0.0f;
    float alpha = 1.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float rotation = 0.0f;
    // At 0 the position is the sprite's top left corner; at 0.5 it is the centre.
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    // The point a rotation turns about; the default is the centre.
    float pivot_x = 0.5f;
    float pivot_y = 0.5f;
    // Index into the image's grid of frames, counted left to right and then down. It has no effect
    // on an image without frame sizes.
    std::uint32_t frame = 0;
    bool flip_x = false;
    bool flip_y = false;
};

// The sprites a test sets, handed to the engine's sprite table through the interpreter's
// commands before each frame, as a game's sprite world does.
class Sprites {
  public:
    // The returned reference stays valid while more sprites are added, so a test can keep it and
    // change the sprite between frames.
    TestSprite& add(std::uint16_t id, std::string image, std::uint8_t layer = 0) {
        TestSprite& sprite = sprites_.emplace_back();
        sprite.id = id;
        sprite.image = std::move(image);
        sprite.layer = layer;
        return sprite;
    }
    // Sends each sprite in full, in the order added, so a field changed since the last frame takes
    // effect and the table order is the order of the add() calls.
    void send(GfxEngine& engine) const {
        for (const TestSprite& sprite : sprites_) {
            gfxproto::SetSprite command;
            command.id = sprite.id;
            command.x = sprite.x;
            command.y = sprite.y;
            command.texture = sprite.image;
            command.frame = sprite.frame;
            command.alpha = sprite.alpha;
            command.scale = gfxproto::Vec2F{sprite.scale_x, sprite.scale_y};
            command.rotate = sprite.rotation;
            command.flip_x = sprite.flip_x;
            command.flip_y = sprite.flip_y;
            command.layer = sprite.layer;
            command.z_order = sprite.z_order;
            command.visible = true;
            command.rotate_origin = gfxproto::Vec2F{sprite.pivot_x, sprite.pivot_y};
            (void)engine.handle_command(command);
            // The SetSprite above is sent without an origin, so a state update for the same id
            // follows it. It repeats x and y so that both commands agree on the position.
            gfxproto::SpriteState origin;
            origin.id = sprite.id;
            origin.x = sprite.x;
            origin.y = sprite.y;
            origin.origin = gfxproto::Vec2F{sprite.origin_x, sprite.origin_y};
            (void)engine.handle_command(gfxproto::SpriteStateUpdate{{origin}});
        }
    }

  private:
    // Growing a deque at its end leaves references to its elements valid. In a vector, a later
    // add() could leave an earlier result dangling.
    std::deque<TestSprite> sprites_;
};

// Frame sizes are optional and make the image a sheet of cells when both are given.
ImageData solid_image(std::uint32_t width, std::uint32_t height, Rgba color,
                      std::optional<std::uint32_t> frame_width = std::nullopt,
                      std::optional<std::uint32_t> frame_height = std::nullopt) {
    ImageData image{{}, width, height, frame_width, frame_height};
    // Four bytes are added per pixel, so a 3 by 2 image gets 24.
    for (std::uint32_t i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), color.begin(), color.end());
    return image;
}

// "clear", "layer 2", "tilemap 2", "wrap 1", "sprite 7": one word per queued item.
std::vector<std::string> outline(const std::vector<PresentItem>& items) {
    std::vector<std::string> words;
    for (const PresentItem& item : items) {
        // Plain texture draws and the quads of flipped or rotated sprites both give "texture"
        // here.
        std::string word = std::visit(
            [](const auto& draw) -> std::string {
                using T = std::decay_t<decltype(draw)>;
                if constexpr (std::is_same_v<T, present_item::Clear>) return "clear";
                if constexpr (std::is_same_v<T, present_item::TileMap>) return "tilemap";
                if constexpr (std::is_same_v<T, present_item::LayerWrap>) return "wrap";
                return "texture";
            },
            item.draw);
        // A sprite's id replaces the word, so its layer does not show in the outline. The clear
        // has neither sprite nor layer and stays a bare "clear".
        if (item.sprite) {
            word = "sprite " + std::to_string(*item.sprite);
        } else if (item.layer) {
            word += " " + std::to_string(*item.layer);
        }
        words.push_back(word);
    }
    return words;
}

class CompositionTest : public EngineTest {
  protected:
    // Using a name again replaces the image, which the sprite cases rely on when they give "HERO"
    // a new picture each time.
    void image(std::string name, ImageData data) {
        engine->textures().insert_pixels(*renderer, std::move(name), std::move(data));
    }
    // The layer made with these settings, its textures of their size.
    void layer(LayerId id, LayerParams params) {
        // A layer already in the table takes its settings before ensure_layer runs. A new one has
        // no params until that call has made it, so they are written again afterwards.
        if (LayerParams* old = engine->layers().params(id)) *old = params;
        engine->layers().ensure_layer(*renderer, id, params.width, params.height);
        *engine->layers().params(id) = params;
    }
    // A map of two cells side by side, each 2 by 2 pixels, so it covers 4 by 2 pixels. Passing
    // false leaves out the map's texture, which is the state the error test needs.
    LayerTileMap tile_map(std::string tileset, bool with_texture = true) {
        LayerTileMap map;
        map.tileset = std::move(tileset);
        map.width = 2;
        map.height = 1;
        map.tile_width = 2;
        map.tile_height = 2;
        map.tiles = {1, 2};
        if (with_texture) map.map_texture = *renderer->create_tilemap_texture(2, 1, map.tiles);
        return map;
    }
    // Sends the sprites first, so the frame is built from their current values, and returns the
    // renderer's own list, not a copy. A test that composes again calls present() in between, as
    // its checks count on the list holding a single frame.
    const std::vector<PresentItem>& compose() {
        sprites.send(*engine);
        engine->render_frame();
        return renderer->present_list();
    }
    // Copies the draws of one kind out of the list in their present order, so the result can still
    // be read after the next frame replaces the list.
    template <typename T>
    std::vector<T> items_of() {
        std::vector<T> found;
        for (const PresentItem& item : renderer->present_list()) {
            if (const T* draw = std::get_if<T>(&item.draw)) found.push_back(*draw);
        }
        return found;
    }

    Sprites sprites;
};

// The layers are made as 3 then 2 and the sprites added as 7 then 5, so the expected order can't
// come from the order of creation.
TEST_F(CompositionTest, ClearThenLayersAscendingEachWithMapAndSprites) {
    image("HERO", solid_image(2, 2, kRed));
    image("TILES", solid_image(4, 2, kGreen));
    layer(3, {kWidth, kHeight, 1, 0, 0, false, false});
    layer(2, {kWidth, kHeight, 1, 0, 0, false, false});
    // The map belongs between its layer's texture and that layer's sprites.
    engine->layers().set_tile_map(2, tile_map("TILES"));
    sprites.add(7, "HERO", 3);
    sprites.add(5, "HERO", 2);
    sprites.add(6, "HERO", 9);   // layer 9 is not in the table
    sprites.add(8, "GHOST", 2);  // no such image
    sprites.add(9, "", 2);       // no image name
    // Layer 0 is there without being made here, since it comes with the window. Sprites 6, 8 and 9
    // leave no item at all, not even an empty one.
    EXPECT_EQ(outline(compose()),
              (std::vector<std::string>{"clear", "texture 0", "texture 2", "tilemap 2", "sprite 5",
                                        "texture 3", "sprite 7"}));
    // The clear is opaque black and comes first, so nothing of an earlier frame shows through.
    EXPECT_EQ(std::get<present_item::Clear>(renderer->present_list().front().draw).color,
              (ColorF{0, 0, 0, 1}));
}

TEST_F(CompositionTest, LayerAlphaScrollAndWrap) {
    struct Case {
        const char* name;
        LayerParams params;
        bool tile_map;
        // The layer's alpha as a byte, limited to 255 and cut, not rounded: 0.5 * 255 = 127.5
        // gives 127, and 3.0 gives 255.
        std::uint8_t alpha;
        std::optional<DestRect> destination;  // else a wrapped draw
    };
    // Scroll moves a plain layer the other way: 10, 5 puts it at -10, -5. A wrapped layer hands
    // its scroll to the wrap draw instead. With a tile map the layer's own texture stays at 0, 0,
    // even with wrap on, and the scroll goes to the map.
    const std::vector<Case> cases = {
        {"half transparent",
         {kWidth, kHeight, 0.5f, 0, 0, false, false},
         false,
         127,
         DestRect{0, 0, kWidth, kHeight}},
        {"alpha above 1",
         {kWidth, kHeight, 3.0f, 0, 0, false, false},
         false,
         255,
         DestRect{0, 0, kWidth, kHeight}},
        {"scrolled", {16, 12, 1, 10, 5, false, false}, false, 255, DestRect{-10, -5, 16, 12}},
        {"wrapped", {16, 12, 1, 10, 5, true, false}, false, 255, std::nullopt},
        {"with a tile map", {16, 12, 1, 10, 5, true, true}, true, 255, DestRect{0, 0, 16, 12}},
    };
    image("TILES", solid_image(4, 2, kGreen));
    for (const Case& c : cases) {
        layer(1, c.params);
        if (c.tile_map) {
            engine->layers().set_tile_map(1, tile_map("TILES"));
        } else {
            // Layer 1 is reused by all the cases, so a map left by an earlier one must go or it
            // would change how the layer is drawn.
            engine->layers().destroy_tile_map(*renderer, 1);
        }
        (void)renderer->take_calls();
        (void)compose();
        // Looked up again for each case, because a layer of another size may have other textures.
        const TextureHandle front = *engine->layers().front_texture(1);
        EXPECT_EQ(renderer->texture(front)->alpha, c.alpha) << c.name;
        // Item 0 is the clear and item 1 is layer 0's texture, so layer 1 comes at index 2.
        const PresentItem& item = renderer->present_list()[2];
        EXPECT_EQ(item.layer, std::optional<std::uint8_t>(1)) << c.name;
        if (c.destination) {
            const auto* draw = std::get_if<present_item::Texture>(&item.draw);
            ASSERT_NE(draw, nullptr) << c.name;
            EXPECT_EQ(draw->destination, *c.destination) << c.name;
            EXPECT_EQ(draw->texture, front) << c.name;
        } else {
            const auto* draw = std::get_if<present_item::LayerWrap>(&item.draw);
            ASSERT_NE(draw, nullptr) << c.name;
            const LayerWrapDraw& wrap = draw->draw;
            // The texture size is the layer's, 16 by 12, while the destination is the window's, 8
            // by 6.
            EXPECT_EQ(std::tuple(wrap.texture_width, wrap.texture_height, wrap.scroll_x,
                                 wrap.scroll_y, wrap.wrap_x, wrap.wrap_y, wrap.destination_width,
                                 wrap.destination_height),
                      std::tuple(16u, 12u, 10, 5, true, false, kWidth, kHeight));
        }
        if (c.tile_map) {
            // The map fills the window's 8 by 6 pixels and carries the scroll as numbers, unlike a
            // plain layer, whose destination moves.
            const TileMapDraw map = items_of<present_item::TileMap>().at(0).draw;
            EXPECT_EQ(std::pair(map.scroll_x, map.scroll_y), std::pair(10, 5));
            EXPECT_EQ(map.destination, (DestRect{0, 0, kWidth, kHeight}));
            EXPECT_FALSE(map.wrap_x);  // the map's own wrap, not the layer's
        }
        // Ends this case's frame, so that index 2 is right for the next case too.
        renderer->present();
    }
}

TEST_F(CompositionTest, TileMapDrawCarriesSizesTimeAndEightAnimations) {
    image("TILES", solid_image(6, 4, kGreen));
    LayerTileMap map = tile_map("TILES");
    // Nine animations, one more than a draw carries. The first frame number and the tile number
    // differ in each, so a mix-up between them would show.
    for (std::int32_t i = 0; i < 9; ++i)
        map.animations.push_back({{10 + i, 20, 30, 40, 50, 60, 70}, std::uint32_t(i + 1), 250});
    // A single frame, to show how unused slots are filled.
    map.animations[1].frames = {4};
    engine->layers().set_tile_map(0, map);
    // 1.5 seconds of frame time becomes a time_ms of 1500.
    renderer->add_frame_time(1.5f);
    (void)compose();
    TileMapDraw draw = items_of<present_item::TileMap>().at(0).draw;
    EXPECT_EQ(std::tuple(draw.map, draw.map_width, draw.map_height, draw.tile_width,
                         draw.tile_height, draw.tileset_width, draw.tileset_height, draw.time_ms),
              std::tuple(*map.map_texture, 2u, 1u, 2u, 2u, 6u, 4u, 1500u));
    // Eight animations of eight floats each; the ninth is dropped.
    ASSERT_EQ(draw.animations.size(), 64u);
    // Each group holds the tile, the milliseconds per frame, the frame count and up to five
    // frames. The first animation reports all 7 of its frames although 60 and 70 do not fit, and
    // the second pads its one frame with zeros.
    EXPECT_EQ(std::vector<float>(draw.animations.begin(), draw.animations.begin() + 16),
              (std::vector<float>{1, 250, 7, 10, 20, 30, 40, 50,  //
                                  2, 250, 1, 4, 0, 0, 0, 0}));
    // A map speed sets every animation's pace.
    map.speed = 8;
    engine->layers().set_tile_map(0, map);
    renderer->present();
    (void)compose();
    draw = items_of<present_item::TileMap>().at(0).draw;
    // Speed 8 means 1000 / 8 = 125 ms per frame in place of the animations' own 250. Indices 1 and
    // 9 are the pace slots of the first two groups.
    EXPECT_EQ(draw.animations[1], 125.0f);
    EXPECT_EQ(draw.animations[9], 125.0f);
}

TEST_F(CompositionTest, TileMapErrorsAreQueuedOncePerMap) {
    image("TILES", solid_image(4, 2, kGreen));
    // Taking the pending events empties the queue, so each call reports just the errors raised
    // since the one before.
    const auto errors = [&] {
        std::vector<std::string> messages;
        for (const GfxEvent& event : engine->take_pending_events()) {
            if (const auto* error = std::get_if<ev::Error>(&event))
                messages.push_back(*error->operation + ": " + error->message + " / " +
                                   error->hint.value_or(""));
        }
        return messages;
    };
    const std::string missing =
        "CREATE MAP: Tilemap has no GPU texture. The map needs to be reloaded after a scene "
        "transition. / Call CREATE MAP again after END SCENE to reload the tilemap";
    engine->layers().set_tile_map(0, tile_map("TILES", false));
    // Three frames try to draw the same broken map, and the check below expects one error, not
    // three.
    for (int frame = 0; frame < 3; ++frame) {
        (void)compose();
        renderer->present();
    }
    EXPECT_EQ(errors(), std::vector{missing});
    // The map that failed is also left out of the list.
    EXPECT_TRUE(items_of<present_item::TileMap>().empty());
    // A map made again may fail again, and says so again.
    engine->layers().set_tile_map(0, tile_map("TILES", false));
    (void)compose();
    EXPECT_EQ(errors(), std::vector{missing});
    // A tile set without a texture skips the map silently.
    engine->layers().set_tile_map(0, tile_map("NO SUCH TILES", false));
    renderer->present();
    (void)compose();
    // This map has no texture either, but the tile set is looked at first, so the missing map
    // texture is not reported.
    EXPECT_TRUE(errors().empty());
}

// Each case draws one sprite and checks which part of the image is read and where it lands.
TEST_F(CompositionTest, SpriteSourcesFramesOriginsAndScroll) {
    struct Case {
        const char* name;
        ImageData image;
        std::uint32_t frame;
        // Both values are used for x and y alike.
        float scale, origin;
        std::int32_t scroll;
        TextureRegion source;
        DestRect destination;
    };
    // A 4 by 4 sheet of 2 by 2 cells has two columns, so frame 3 is column 1, row 1, at 2, 2;
    // frame 4 would be in row 2, outside the image, and falls back to the first cell. With a
    // single frame size there is no grid and the whole image is used. A negative scale gives a
    // size of 0. Scroll is subtracted before truncation: 1.5 - 3 = -1.5 gives -1, where cutting
    // first would give -2.
    const std::vector<Case> cases = {
        {"whole image", solid_image(3, 2, kRed), 4, 1, 0, 0, {0, 0, 3, 2}, {2, 1, 3, 2}},
        {"second cell", solid_image(4, 4, kRed, 2, 2), 1, 1, 0, 0, {2, 0, 2, 2}, {2, 1, 2, 2}},
        {"last cell", solid_image(4, 4, kRed, 2, 2), 3, 1, 0, 0, {2, 2, 2, 2}, {2, 1, 2, 2}},
        {"outside the sheet",
         solid_image(4, 4, kRed, 2, 2),
         4,
         1,
         0,
         0,
         {0, 0, 2, 2},
         {2, 1, 2, 2}},
        {"one frame size only", solid_image(4, 4, kRed, 2), 1, 1, 0, 0, {0, 0, 4, 4}, {2, 1, 4, 4}},
        // No frame fits across: frame 0 of a one-column grid, not the whole image.
        {"frames wider than the image",
         solid_image(4, 4, kRed, 8, 2),
         1,
         1,
         0,
         0,
         {0, 0, 8, 2},
         {2, 1, 8, 2}},
        // (2.5 - 3, 1.5 - 2) truncates toward zero.
        {"scaled about its centre",
         solid_image(3, 2, kRed),
         0,
         2,
         0.5f,
         0,
         {0, 0, 3, 2},
         {0, 0, 6, 4}},
        {"negative scale", solid_image(3, 2, kRed), 0, -1, 0, 0, {0, 0, 3, 2}, {2, 1, 0, 0}},
        {"on a scrolled layer", solid_image(3, 2, kRed), 0, 1, 0, 3, {0, 0, 3, 2}, {0, -1, 3, 2}},
    };
    // The position has fractions on purpose: 2.5, 1.5 is drawn at 2, 1 when nothing else moves it.
    TestSprite& sprite = sprites.add(4, "HERO");
    sprite.x = 2.5f;
    sprite.y = 1.5f;
    for (const Case& c : cases) {
        image("HERO", c.image);
        sprite.frame = c.frame;
        sprite.scale_x = sprite.scale_y = c.scale;
        sprite.origin_x = sprite.origin_y = c.origin;
        engine->layers().params(0)->scroll_x = engine->layers().params(0)->scroll_y = c.scroll;
        (void)compose();
        const auto draws = items_of<present_item::Texture>();
        // One draw for layer 0 and one for the sprite, which comes second.
        ASSERT_EQ(draws.size(), 2u) << c.name;
        EXPECT_EQ(draws[1].source, std::optional(c.source)) << c.name;
        EXPECT_EQ(draws[1].destination, c.destination) << c.name;
        EXPECT_EQ(renderer->present_list().back().sprite, std::optional<std::uint16_t>(4));
        renderer->present();
    }
}

TEST_F(CompositionTest, FlippedAndRotatedSpritesUseQuads) {
    image("HERO", solid_image(4, 2, kRed));
    TestSprite& sprite = sprites.add(1, "HERO");
    sprite.x = 2;
    sprite.y = 2;
    struct Case {
        const char* name;
        bool flip_x, flip_y;
        float rotation;
        // Corners run top left, top right, bottom left, bottom right, and the texture coordinates
        // follow the same order.
        Corners corners;
        Corners coords;
    };
    // A flip keeps the corners and swaps the texture coordinates; a rotation does the opposite.
    // For the quarter turn, the top left corner is -2, -1 from the centre 4, 3. With y pointing
    // down, that offset becomes 1, -2, which gives 5, 1.
    const std::vector<Case> cases = {
        {"flip x",
         true,
         false,
         0,
         {{{2, 2}, {6, 2}, {2, 4}, {6, 4}}},
         {{{1, 0}, {0, 0}, {1, 1}, {0, 1}}}},
        {"flip y",
         false,
         true,
         0,
         {{{2, 2}, {6, 2}, {2, 4}, {6, 4}}},
         {{{0, 1}, {1, 1}, {0, 0}, {1, 0}}}},
        // A quarter turn about the centre (4, 3): the top-left corner goes to the top right.
        {"90 degrees",
         false,
         false,
         90,
         {{{5, 1}, {5, 5}, {3, 1}, {3, 5}}},
         {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
    };
    for (const Case& c : cases) {
        sprite.flip_x = c.flip_x;
        sprite.flip_y = c.flip_y;
        sprite.rotation = c.rotation;
        (void)compose();
        // Layer 0 is a plain texture draw, so the one quad in the list must be the sprite.
        const auto quads = items_of<present_item::Region>();
        ASSERT_EQ(quads.size(), 1u) << c.name;
        for (std::size_t i = 0; i < 4; ++i) {
            // The corners go through sine and cosine, so they are compared with a tolerance; the
            // texture coordinates below are exact.
            EXPECT_NEAR(quads[0].corners[i].x, c.corners[i].x, 1e-4) << c.name << " " << i;
            EXPECT_NEAR(quads[0].corners[i].y, c.corners[i].y, 1e-4) << c.name << " " << i;
        }
        EXPECT_EQ(quads[0].texture_coords, c.coords) << c.name;
        EXPECT_EQ(quads[0].source, (std::optional(TextureRegion{0, 0, 4, 2}))) << c.name;
        renderer->present();
    }
    // A rotation too small to see is a plain draw.
    sprite.rotation = 0.00005f;
    // The flips have to be cleared as well, since either of them alone would still make a quad.
    sprite.flip_x = sprite.flip_y = false;
    (void)compose();
    EXPECT_TRUE(items_of<present_item::Region>().empty());
}

// Each row of the table is id, layer and z order. On layer 0, sprites 2 and 5 tie at 9 and keep
// their table order. On layer 1 the order is 3 (-2), 6 (0), then 1 and 4, tied at 5.
TEST_F(CompositionTest, SpritesSortByLayerThenZKeepingTableOrder) {
    image("HERO", solid_image(1, 1, kRed));
    layer(1, {kWidth, kHeight, 1, 0, 0, false, false});
    const std::vector<std::tuple<std::uint16_t, std::uint8_t, std::int32_t>> table = {
        {1, 1, 5}, {2, 0, 9}, {3, 1, -2}, {4, 1, 5}, {5, 0, 9}, {6, 1, 0}};
    for (const auto& [id, on_layer, z] : table) sprites.add(id, "HERO", on_layer).z_order = z;
    EXPECT_EQ(outline(compose()),
              (std::vector<std::string>{"clear", "texture 0", "sprite 2", "sprite 5", "texture 1",
                                        "sprite 3", "sprite 6", "sprite 1", "sprite 4"}));
}

// The alpha is read back from the texture, so each sprite needs an image of its own; with a shared
// one, just the last value set could be seen.
TEST_F(CompositionTest, SpriteAlphaUnlessItHasAShader) {
    image("HERO", solid_image(1, 1, kRed));
    image("GLOW", solid_image(1, 1, kBlue));
    sprites.add(1, "HERO").alpha = 0.25f;
    sprites.add(2, "GLOW").alpha = 0.25f;
    ASSERT_TRUE(renderer->create_shader("S", "", {}, {}, {}).ok());
    ASSERT_TRUE(renderer->set_sprite_shader(2, "S", {}, {}).ok());
    (void)compose();
    // 0.25 * 255 = 63.75 is cut to 63.
    EXPECT_EQ(renderer->texture(*engine->textures().sprite_texture("HERO"))->alpha, 63);
    // With a shader the texture is drawn at full alpha, although the sprite's own alpha is also
    // 0.25.
    EXPECT_EQ(renderer->texture(*engine->textures().sprite_texture("GLOW"))->alpha, 255);
}

// The one composition test here that checks the finished pixels and not the queued items. Each
// layer covers a different part of the window, so a wrong order, scroll, wrap or flip changes a
// pixel that is checked below.
TEST_F(CompositionTest, SceneOfLayersMapAndSpritesGivesItsPicture) {
    paint(0, kRed);
    layer(1, {kWidth, kHeight, 0.5f, 0, 0, false, false});
    paint(1, kBlue);
    // Layer 2: 4 pixels wide, green at x 0..1 of its top row, scrolled by -2 and wrapped.
    layer(2, {4, kHeight, 1, -2, 0, true, false});
    engine->draw_on_layer(2, [&](Canvas& canvas) {
        canvas.set_color(0, 255, 0, 255);
        canvas.fill_rect(0, 0, 2, 1);
    });
    image("TILES", solid_image(2, 2, {255, 255, 0, 255}));
    LayerTileMap map = tile_map("TILES");
    map.tiles = {0, 1};  // one empty cell, one yellow tile
    // The helper already made a texture for its own tiles, so the map needs a new one that matches
    // the changed cells.
    map.map_texture = *renderer->create_tilemap_texture(2, 1, map.tiles);
    layer(3, {kWidth, kHeight, 1, 0, 0, false, false});
    engine->layers().set_tile_map(3, map);
    ImageData hero = solid_image(2, 1, {255, 255, 255, 255});
    // Bytes 4 to 6 are the second pixel's colour; byte 7, its alpha, stays 255, so the black is
    // opaque.
    hero.pixels[4] = 0;  // the right pixel black
    hero.pixels[5] = hero.pixels[6] = 0;
    image("HERO", hero);
    TestSprite& flipped = sprites.add(1, "HERO", 3);
    flipped.x = 0;
    flipped.y = 5;
    flipped.flip_x = true;
    (void)compose();
    engine->present();
    const PresentedFrame& frame = renderer->frames().back();
    // Red under half-transparent blue.
    const auto expect_purple = [&](std::uint32_t x, std::uint32_t y) {
        // Layer 1's alpha byte is 127, so red keeps 255 - 127 = 128 and blue adds 127. The
        // tolerance of 1 allows for rounding in the blend.
        const Rgba pixel = frame.pixel(x, y);
        EXPECT_NEAR(pixel[0], 128, 1) << x << ", " << y;
        EXPECT_EQ(pixel[1], 0) << x << ", " << y;
        EXPECT_NEAR(pixel[2], 127, 1) << x << ", " << y;
    };
    expect_purple(7, 4);
    // A gap in the strip: screen x 4 with scroll -2 is layer x 2, which was not painted.
    expect_purple(4, 0);
    // The wrapped strip: the layer's x 0..1 repeats every 4 pixels from screen x 2.
    EXPECT_EQ(frame.pixel(6, 0), kGreen);
    // Screen x 7 is layer x 5, which wraps to 1 in a layer 4 pixels wide, the second green pixel.
    EXPECT_EQ(frame.pixel(7, 0), kGreen);
    // The map's second cell, x 2..3, y 0..1, in yellow above the strip.
    EXPECT_EQ(frame.pixel(2, 0), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(frame.pixel(3, 1), (Rgba{255, 255, 0, 255}));
    expect_purple(1, 1);  // the map's empty cell
    // The flipped sprite: black then white.
    EXPECT_EQ(frame.pixel(0, 5), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(frame.pixel(1, 5), (Rgba{255, 255, 255, 255}));
}

// The first frame makes and fills the overlay after its present list is settled, so the pad shows
// one frame late. From then on it is the last item, above the game's own layers.
TEST_F(PadScreenTest, GamepadOverlayIsLayer255FromTheNextFrame) {
    show_pad();
    engine->render_frame();
    // The layer exists after the first frame although the loop below finds no item for it.
    ASSERT_NE(engine->layers().params(255), nullptr);
    for (const PresentItem& item : renderer->present_list()) EXPECT_NE(item.layer, 255);
    renderer->present();
    engine->render_frame();
    EXPECT_EQ(renderer->present_list().back().layer, std::optional<std::uint8_t>(255));
    engine->present();
    const PresentedFrame& frame = renderer->frames().back();
    EXPECT_EQ(frame.pixel(700, 444), (Rgba{0xAA, 0x44, 0x44, 255}));  // A's disc
    EXPECT_EQ(frame.pixel(400, 100), (Rgba{0, 0, 0, 255}));           // the black clear

    // Hiding destroys the layer, even one the game made itself.
    (void)run(gfxproto::VirtualGamepadVisible{false});
    engine->render_frame();
    EXPECT_EQ(engine->layers().params(255), nullptr);
    // The pad is still hidden here, so the next frame removes this layer as well: a program can't
    // keep layer 255 for itself.
    engine->layers().ensure_layer(*renderer, 255, 800, 600);
    engine->render_frame();
    EXPECT_EQ(engine->layers().params(255), nullptr);
}

TEST_F(PadScreenTest, ImageButtonsAreDrawnFromTheirTexturesOnTheOverlay) {
    // Four red pixels of four bytes each, without frame sizes, so the button shows the whole
    // image.
    ImageData red{{}, 2, 2, std::nullopt, std::nullopt};
    for (int i = 0; i < 4; ++i) red.pixels.insert(red.pixels.end(), {255, 0, 0, 255});
    engine->textures().insert_pixels(*renderer, "BTN", red);
    (void)run(gfxproto::GamepadSetButtonImage{"A", "BTN"});
    (void)run(gfxproto::GamepadSetButtonImage{"B", "MISSING"});
    show_pad();
    // The press reaches the pad through poll_events, so that call has to come before the frame for
    // A to be drawn as pressed.
    renderer->push_window_event(input::MouseDown{0, kAX, kAY});
    (void)engine->poll_events();
    (void)renderer->take_calls();
    // The overlay's texture is filled in this first frame already, so the pixels can be read
    // without waiting for the frame that shows it.
    engine->render_frame();
    const TextureHandle texture = *engine->textures().sprite_texture("BTN");
    EXPECT_EQ(renderer->texture(texture)->alpha, 180);  // pressed
    const TextureHandle overlay = *engine->layers().front_texture(255);
    // The 78-pixel square around A's centre, red where A's disc would be.
    const Rgba inside = *renderer->pixel(overlay, 720 - 39, 444);
    // The picture is drawn with alpha 180, so the check asks for more red than blue instead of an
    // exact colour.
    EXPECT_GT(inside[3], 0);
    EXPECT_GT(inside[0], inside[2]);
    // Half of 78 is 39, so the square starts at x 681; x 680 is just outside and must still be
    // fully transparent.
    EXPECT_EQ(renderer->pixel(overlay, 720 - 40, 444)->at(3), 0);
    // The base image was uploaded, drawn and freed in the same frame.
    std::size_t uploads = 0;
    // Counts uploads of the overlay's full size, 800 by 600. The small button texture was uploaded
    // earlier and has another size, so it is not counted.
    for (const std::string& call : renderer->calls())
        uploads += call.rfind("texture_from_pixels(800, 600", 0) == 0;
    EXPECT_EQ(uploads, 1u);
}

}  // namespace
}  // namespace velto::gfx::test
