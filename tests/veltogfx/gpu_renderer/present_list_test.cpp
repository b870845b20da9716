// Converting a frame's present list into screen draws: painter's order kept across clears, tile
// maps and wrapped layers, ranges merged only for one texture, blend flag and shader keys, and
// 32-bit indices for frames beyond 65,536 vertices. Also the tile-map parameter block.
#include <gtest/gtest.h>

#include "veltogfx/gpu_renderer/present_list.hpp"

namespace velto::gfx::gpu_renderer {
namespace {

// A draw reduced to what the tests compare. Only a batch carries ranges; the other kinds leave
// them empty, so the defaulted comparison checks just their kind and place in the list.
struct Summary {
    std::string kind;
    std::vector<DrawRange> ranges;
    bool operator==(const Summary&) const = default;
};

class PresentListTest : public ::testing::Test {
  protected:
    // Registers a record in the table alone, with no GPU texture behind it: these tests give the
    // builder nothing but a size and a blend flag.
    TextureHandle add(std::uint32_t width, std::uint32_t height, bool blend = true) {
        const TextureHandle id = table_.take_id();
        table_.textures[id] = TextureRecord{.width = width, .height = height, .blend = blend};
        return id;
    }
    // Runs the builder and flattens each variant into a Summary. The ranges are copied, so several
    // results can be compared while the same builder_ is used again.
    std::vector<Summary> build(const std::vector<PresentItem>& items) {
        const ScreenFrame& frame = builder_.build(items, {64, 48}, table_, keys_);
        std::vector<Summary> out;
        for (const ScreenDraw& draw : frame.draws) {
            if (const auto* batch = std::get_if<screen_draw::Batch>(&draw)) {
                out.push_back({"batch", batch->ranges});
            } else if (std::holds_alternative<present_item::Clear>(draw)) {
                out.push_back({"clear", {}});
            } else if (std::holds_alternative<present_item::TileMap>(draw)) {
                out.push_back({"tilemap", {}});
            } else {
                // Whatever is not a batch, a clear or a tile map ends here, so a new kind of draw
                // would also be reported as a wrap.
                out.push_back({"wrap", {}});
            }
        }
        return out;
    }
    static PresentItem texture(TextureHandle t, std::optional<std::uint16_t> sprite = {},
                               std::optional<std::uint8_t> layer = {}) {
        return present_item::Texture{layer, sprite, std::nullopt, t, {0, 0, 8, 8}};
    }

    TextureTable table_;
    ScreenDrawBuilder builder_;
    std::vector<std::uint16_t> shaded_sprites_;
    std::vector<std::uint8_t> shaded_layers_;
    // Both predicates search the vectors when they are called, so a test may fill shaded_sprites_
    // or shaded_layers_ after the fixture is built. With both empty, no range gets a shader key.
    ShaderKeys keys_{[this](std::uint16_t s) {
                         return std::find(shaded_sprites_.begin(), shaded_sprites_.end(), s) !=
                                shaded_sprites_.end();
                     },
                     [this](std::uint8_t l) {
                         return std::find(shaded_layers_.begin(), shaded_layers_.end(), l) !=
                                shaded_layers_.end();
                     }};
};

TEST_F(PresentListTest, BatchesKeepPaintersOrderAroundClearsAndTileMaps) {
    const TextureHandle a = add(8, 8);
    const TextureHandle s = add(8, 8);
    const PresentItem clear = present_item::Clear{{0, 0, 0, 1}};
    const PresentItem map = present_item::TileMap{};
    const auto summary =
        build({clear, texture(a, {}, 0), texture(s, 1), texture(s, 2), map, texture(s, 3)});
    // A range reads as texture, first index, index count, layer key, sprite key, blend. Each quad
    // takes 6 indices: a has 0 to 5, sprites 1 and 2 share 6 to 17, and sprite 3 starts at 18,
    // because offsets run on through the whole frame instead of restarting with each batch.
    EXPECT_EQ(summary, (std::vector<Summary>{
                           {"clear", {}},
                           {"batch", {{a, 0, 6, {}, {}, true}, {s, 6, 12, {}, {}, true}}},
                           {"tilemap", {}},
                           {"batch", {{s, 18, 6, {}, {}, true}}},
                       }));
}

TEST_F(PresentListTest, RangesSplitOnTextureBlendAndShaderKeys) {
    const TextureHandle s = add(8, 8);
    const TextureHandle opaque = add(8, 8, /*blend=*/false);
    // Only sprite 2 and layer 5 have shaders, so sprites 1 and 3 and layer 4 must come out with
    // empty keys.
    shaded_sprites_ = {2};
    shaded_layers_ = {5};
    struct Case {
        const char* name;
        std::vector<PresentItem> items;
        std::vector<Summary> expected;
    };
    const Case cases[] = {
        {"two sprites without shaders share a range",
         {texture(s, 1), texture(s, 3)},
         {{"batch", {{s, 0, 12, {}, {}, true}}}}},
        {"a sprite with a shader instance gets a range of its own",
         {texture(s, 1), texture(s, 2)},
         {{"batch", {{s, 0, 6, {}, {}, true}, {s, 6, 6, {}, 2, true}}}}},
        {"a layer with a shader is keyed, one without is not",
         {texture(s, {}, 4), texture(s, {}, 5)},
         {{"batch", {{s, 0, 6, {}, {}, true}, {s, 6, 6, 5, {}, true}}}}},
        {"the blend flag splits",
         {texture(s), texture(opaque)},
         {{"batch", {{s, 0, 6, {}, {}, true}, {opaque, 6, 6, {}, {}, false}}}}},
        {"a clear between textures makes two batches",
         {texture(s), present_item::Clear{}, texture(s)},
         {{"batch", {{s, 0, 6, {}, {}, true}}},
          {"clear", {}},
          {"batch", {{s, 6, 6, {}, {}, true}}}}},
        {"unknown textures make no range",
         {texture(TextureHandle{999}), present_item::LayerWrap{}},
         {{"wrap", {}}}},
    };
    // All cases go through one builder, and the first range of each is expected at index 0, so a
    // build must keep nothing from the one before.
    for (const Case& c : cases) EXPECT_EQ(build(c.items), c.expected) << c.name;
}

TEST_F(PresentListTest, IndicesAddressVerticesBeyondSixteenBits) {
    const TextureHandle s = add(8, 8);
    // At four vertices a quad, 17,500 quads make 70,000 vertices, past the 65,536 that 16-bit
    // indices can address.
    std::vector<PresentItem> items(17'500, texture(s));
    const ScreenFrame& frame = builder_.build(items, {64, 48}, table_, keys_);
    ASSERT_EQ(frame.vertices.size(), 70'000u);
    // The last quad starts at vertex 17,499 x 4 = 69,996, and its two triangles take its corners
    // in the order 0, 2, 1 and 1, 2, 3.
    const std::size_t last = frame.indices.size() - 6;
    EXPECT_EQ(std::vector<std::uint32_t>(frame.indices.begin() + static_cast<std::ptrdiff_t>(last),
                                         frame.indices.end()),
              (std::vector<std::uint32_t>{69'996, 69'998, 69'997, 69'997, 69'998, 69'999}));
}

TEST(TileMapParams, TheBlockHoldsTheDrawAndAtMostSixAnimations) {
    TileMapDraw draw;
    draw.scroll_x = -5;
    draw.tile_width = 8;
    draw.tile_height = 4;
    draw.map_width = 3;
    draw.tileset_width = 64;
    draw.time_ms = 250;
    draw.destination = {-2, 7, 100, 50};
    draw.wrap_y = true;
    // Eight groups of eight floats go in, two more than the block has room for. Base id k + 1 and
    // last frame k differ in each group, which tells the groups apart.
    for (int k = 0; k < 8; ++k) {
        draw.animations.insert(draw.animations.end(),
                               {float(k + 1), 100, 2, 10, 11, 12, 13, float(k)});
    }
    const ParamArray p = tilemap_params(draw);
    // Slot 9 holds the number of animations kept, 6 and not 8. The zeros at 1, 5, 7 and 14 are
    // fields left at their defaults.
    EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 16),
              (std::vector<float>{-5, 0, 8, 4, 3, 0, 64, 0, 250, 6, -2, 7, 100, 50, 0, 1}));
    // Group k starts at 16 + 8k, so the sixth, k = 5, fills slots 56 to 63.
    EXPECT_EQ(p[16 + 40], 6.0f);  // the sixth animation's base id
    EXPECT_EQ(p[16 + 47], 5.0f);  // and its last frame

    draw.animations.resize(12);  // one whole group and a part
    // 12 floats are one group of eight and four left over; the incomplete group is not counted.
    EXPECT_EQ(tilemap_params(draw)[9], 1.0f);
}

}  // namespace
}  // namespace velto::gfx::gpu_renderer
