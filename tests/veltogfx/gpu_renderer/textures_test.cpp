// Textures and render targets on the GPU: pieces of images above the texture limit, uploads,
// copies, read-back with padded rows, alpha and blend flags, deferred releases, error texts.
#include "renderer_fixture.hpp"

namespace velto::gfx::test {
namespace {

using gpu_renderer::TexturePiece;

class Textures : public GpuRendererTest {};
VELTO_ON_EACH_GPU_BACKEND(Textures);

// A limit of 64 texels a side, so that small images are split.
class SplitTextures : public GpuRendererTest {
  public:
    // Set in the constructor because gtest runs it before SetUp, where the fixture gets its
    // renderer ready.
    SplitTextures() { max_texture_size_ = 64; }
};
VELTO_ON_EACH_GPU_BACKEND(SplitTextures);

// The texels of a rectangle of the image.
Bytes crop(const Bytes& pixels, std::uint32_t width, TextureRegion region) {
    Bytes out;
    for (std::uint32_t y = region.y; y < region.y + region.height; ++y) {
        // Rows are tightly packed, 4 bytes a texel, and the region must lie inside the image. For
        // region (60, 60, 8, 8) of a 130-wide image the first row starts at byte (60 * 130 + 60) *
        // 4 = 31440, and 32 bytes are taken from each of 8 rows.
        const auto row = pixels.begin() + (std::size_t{y} * width + region.x) * 4;
        out.insert(out.end(), row, row + std::size_t{region.width} * 4);
    }
    return out;
}

struct SplitCase {
    std::uint32_t width, height;
    // Empty means that the image is not split at all and lives in one plain texture.
    std::vector<TexturePiece> pieces;  // ids relative to the first piece
};

TEST_P(SplitTextures, ImagesAboveTheLimitBecomePiecesInRowMajorOrder) {
    EXPECT_EQ(renderer_->max_texture_size(), 64u);
    // An image of exactly 64 x 64 stays whole; one more column is enough to split it. 130 x 129
    // gives columns of 64, 64 and 2 and rows of 64, 64 and 1, so 9 pieces, numbered along x first
    // and then down. Pieces at the right and bottom edges are as small as what is left, not padded
    // to 64.
    const SplitCase cases[] = {
        {64, 64, {}},
        {65, 10, {{{0}, 0, 0, 64, 10}, {{1}, 64, 0, 1, 10}}},
        {130,
         129,
         {{{0}, 0, 0, 64, 64},
          {{1}, 64, 0, 64, 64},
          {{2}, 128, 0, 2, 64},
          {{3}, 0, 64, 64, 64},
          {{4}, 64, 64, 64, 64},
          {{5}, 128, 64, 2, 64},
          {{6}, 0, 128, 64, 1},
          {{7}, 64, 128, 64, 1},
          {{8}, 128, 128, 2, 1}}},
    };
    for (const SplitCase& c : cases) {
        // Read before the image is made, so that the ids can be checked relative to it, whatever
        // textures already exist.
        const std::uint64_t first = renderer_->texture_table().next_texture_id;
        const TextureHandle id = texture(c.width, c.height, pattern(c.width, c.height));
        EXPECT_EQ(renderer_->texture_info(id), (Size{c.width, c.height}));
        const auto* split = renderer_->texture_table().split(id);
        // An unsplit image takes the next id itself and has no entry among the split ones.
        if (c.pieces.empty()) {
            EXPECT_EQ(split, nullptr);
            EXPECT_EQ(id.id, first);
            continue;
        }
        ASSERT_NE(split, nullptr) << c.width << "x" << c.height;
        // Pieces take ids n, n + 1, ...; the whole image the next one.
        EXPECT_EQ(id.id, first + c.pieces.size());
        ASSERT_EQ(split->pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            const TexturePiece& got = split->pieces[i];
            const TexturePiece& want = c.pieces[i];
            EXPECT_EQ(got.id.id, first + want.id.id);
            EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height),
                      std::tie(want.x, want.y, want.width, want.height));
            // Each piece is a texture in its own right and can be asked for its size by its own
            // id.
            EXPECT_EQ(renderer_->texture_info(got.id), (Size{want.width, want.height}));
        }
        // Reading by the whole image's id must put the pieces together again in the right places.
        EXPECT_EQ(read(id), pattern(c.width, c.height));
    }
}

TEST_P(SplitTextures, ReadsAndUpdatesCrossPieces) {
    const Bytes image = pattern(130, 129);
    const TextureHandle id = texture(130, 129, image);
    // Four pieces meet inside this rectangle; two along this one.
    for (const TextureRegion region :
         {TextureRegion{60, 60, 8, 8}, TextureRegion{62, 3, 5, 2}, TextureRegion{128, 127, 2, 2}}) {
        // The first rectangle covers 60 to 67 both ways and so crosses the borders at 64 in x and
        // y. The second crosses only x = 64. The last covers rows 127 and 128 in the 2-texel-wide
        // right column, where a full-height piece meets one a single row high.
        EXPECT_EQ(read(id, region), crop(image, 130, region))
            << region.x << "," << region.y << " " << region.width << "x" << region.height;
    }
    // An update whose rows are padded reaches every piece.
    Bytes padded;
    const Bytes fresh = solid(130, 129, {9, 8, 7, 6});
    for (std::uint32_t y = 0; y < 129; ++y) {
        // A row of 130 texels is 520 bytes; with 12 bytes of padding the stride is the 532 passed
        // to update_texture.
        padded.insert(padded.end(), fresh.begin() + y * 520, fresh.begin() + (y + 1) * 520);
        // 0xEE occurs nowhere in the fresh pixels, so a padding byte taken for a pixel would show
        // in the comparison.
        padded.insert(padded.end(), 12, 0xEE);
    }
    ASSERT_TRUE(renderer_->update_texture(id, padded, 532).ok());
    EXPECT_EQ(read(id), fresh);
}

TEST_P(SplitTextures, AlphaAndBlendReachThePieces) {
    const TextureHandle id = texture(65, 2, pattern(65, 2));
    const auto& table = renderer_->texture_table();
    // Piece 1 is the strip one texel wide at x = 64, the one that would be missed if only the
    // first piece were changed.
    const TextureHandle piece = table.split(id)->pieces[1].id;
    renderer_->set_texture_alpha(id, 100);
    renderer_->set_texture_flag(id, false);
    EXPECT_EQ(table.plain(piece)->alpha, 100);
    EXPECT_FALSE(table.plain(piece)->blend);
    // The whole image's value is what counts: setting it again leaves a piece's own value.
    renderer_->set_texture_alpha(piece, 7);
    // The whole image is at 100 already, so this call changes nothing and is not passed on; the 7
    // set on the piece directly survives.
    renderer_->set_texture_alpha(id, 100);
    EXPECT_EQ(table.plain(piece)->alpha, 7);
}

TEST_P(SplitTextures, FreeingTheWholeImageFreesItsPiecesAtTheFlush) {
    const TextureHandle id = texture(65, 2, pattern(65, 2));
    // A copy, not a reference: the flush removes the split image, and the piece ids are still
    // needed after it.
    const auto pieces = renderer_->texture_table().split(id)->pieces;
    renderer_->free_texture(id);
    renderer_->free_texture(id);  // twice before a flush is harmless
    // Freeing only marks the texture; until the flush it can still be looked up.
    EXPECT_TRUE(renderer_->texture_info(id).has_value());
    renderer_->flush_freed_textures();
    EXPECT_FALSE(renderer_->texture_info(id).has_value());
    for (const auto& piece : pieces) EXPECT_FALSE(renderer_->texture_info(piece.id).has_value());
}

TEST_P(Textures, TileIdsReadBackAsTheirTexels) {
    // The value without its sign is stored low byte first in red, green and blue, and a negative
    // id adds 128 to blue. 256 becomes (0, 1, 0), -1 becomes (1, 0, 128), and 70000 = 1 * 65536 +
    // 17 * 256 + 112 becomes (112, 17, 1). Alpha is 255 throughout.
    const std::int32_t ids[] = {0, 1, 256, -1, 70'000};
    const auto map = renderer_->create_tilemap_texture(5, 1, ids);
    ASSERT_TRUE(map.ok()) << map.error();
    EXPECT_EQ(read(*map),
              (Bytes{0, 0, 0, 255, 1, 0, 0, 255, 0, 1, 0, 255, 1, 0, 128, 255, 112, 17, 1, 255}));
}

TEST_P(Textures, CopiesAndWritesLandWhereTheySay) {
    const Bytes image = pattern(100, 50);
    const TextureHandle source = texture(100, 50, image);
    // The `this->` is needed: the new variable hides the fixture's function of the same name from
    // its own initialiser on.
    const TextureHandle target = this->target(40, 80);
    EXPECT_EQ(read(target), Bytes(40 * 80 * 4, 0));  // a new render target is transparent black
    // A blit copies the overlap, 40 x 50, and leaves the rest.
    ASSERT_TRUE(renderer_->blit(source, target).ok());
    const Bytes blitted = read(target);
    EXPECT_EQ(crop(blitted, 40, {0, 0, 40, 50}), crop(image, 100, {0, 0, 40, 50}));
    EXPECT_EQ(crop(blitted, 40, {0, 50, 40, 30}), Bytes(40 * 30 * 4, 0));

    const auto region = renderer_->copy_texture_region(source, {10, 5, 20, 10});
    ASSERT_TRUE(region.ok()) << region.error();
    EXPECT_EQ(renderer_->texture_info(*region), (Size{20, 10}));
    // The copy is a new texture whose origin is the region's corner, so its texel (0, 0) is the
    // source's (10, 5).
    EXPECT_EQ(read(*region), crop(image, 100, {10, 5, 20, 10}));

    ASSERT_TRUE(
        renderer_->write_texture_region(target, 3, 60, 2, 2, solid(2, 2, {1, 2, 3, 4})).ok());
    // The 2 x 2 block was written at (3, 60), below the 50 rows the blit filled, so what surrounds
    // it is still zero. Reading 4 x 4 from (2, 59) takes in a border of one texel on every side
    // and would show a write that is shifted or too large.
    const Bytes written = read(target, TextureRegion{2, 59, 4, 4});
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(texel(written, 4, x, y), (inside ? std::array<std::uint8_t, 4>{1, 2, 3, 4}
                                                       : std::array<std::uint8_t, 4>{0, 0, 0, 0}));
        }
    }

    // Pixels outside the texture are ignored; one inside is replaced exactly.
    ASSERT_TRUE(renderer_->write_pixel(target, -1, 0, 255, 255, 255, 255).ok());
    // The target is 40 wide, so column 40 is the first one outside; (39, 79) on the next line is
    // the very last texel inside.
    ASSERT_TRUE(renderer_->write_pixel(target, 40, 0, 255, 255, 255, 255).ok());
    ASSERT_TRUE(renderer_->write_pixel(target, 39, 79, 5, 6, 7, 8).ok());
    const Bytes corner = read(target, TextureRegion{38, 79, 2, 1});
    EXPECT_EQ(corner, (Bytes{0, 0, 0, 0, 5, 6, 7, 8}));
    // A write at x = -1 that was clamped to column 0 instead of ignored would have landed on this
    // texel.
    EXPECT_EQ(read(target, TextureRegion{0, 0, 1, 1}), crop(image, 100, {0, 0, 1, 1}));
}

TEST_P(Textures, ReadBackDropsTheRowPadding) {
    // 64 texels make 256-byte rows, unpadded; 65 and 1 need padded staging rows.
    for (const std::uint32_t width : {1u, 64u, 65u}) {
        const Bytes image = pattern(width, 3);
        const Bytes back = read(texture(width, 3, image));
        EXPECT_EQ(back.size(), std::size_t{width} * 3 * 4);
        EXPECT_EQ(back, image) << width;
    }
}

TEST_P(Textures, FreedTexturesLiveUntilTheFlush) {
    const TextureHandle id = texture(2, 2, solid(2, 2, {1, 1, 1, 1}));
    renderer_->free_texture(id);
    EXPECT_EQ(renderer_->texture_info(id), (Size{2, 2}));
    // The contents stay as well as the id, so a texture freed in the middle of a frame can still
    // be used until that frame's flush.
    EXPECT_EQ(read(id), solid(2, 2, {1, 1, 1, 1}));
    renderer_->flush_freed_textures();
    EXPECT_FALSE(renderer_->texture_info(id).has_value());
    renderer_->free_texture(TextureHandle{12345});  // unknown: skipped at the flush
    renderer_->flush_freed_textures();
    // Ids are never issued again.
    EXPECT_GT(texture(1, 1, solid(1, 1, {0, 0, 0, 0})).id, id.id);
}

TEST_P(Textures, RefusedCallsSayWhy) {
    const TextureHandle plain = texture(4, 4, solid(4, 4, {0, 0, 0, 255}));
    const TextureHandle unknown{999'999};
    // One texel's worth of bytes: enough for the 1 x 1 calls, too short for the 2 x 2 ones, which
    // need 16.
    const Bytes four(4, 0);
    struct Refusal {
        const char* what;
        Status status;
        std::string expected;
    };
    // Some calls return a value or an error, others a bare Status. This drops the value so that
    // both kinds fit into one table.
    auto status_of = [](const auto& result) -> Status {
        if (result.ok()) return ok_status();
        return make_error(result.error());
    };
    // Several entries also fix the order of the checks. An empty region is refused before the
    // unknown id is looked up, and a size of 0 x 4 before the length of the pixels. For `plain`, a
    // row is 16 bytes and the whole image 64, so 63 bytes are one short and rows of 12 too narrow.
    // Rectangles may touch the edge at 4 but not pass it: 3 + 2 and 2 + 3 both do, and row 4 is
    // already outside.
    const Refusal refusals[] = {
        {"update unknown", renderer_->update_texture(unknown, four, 4), "Texture not found"},
        {"region unknown", renderer_->write_texture_region(unknown, 0, 0, 1, 1, four),
         "Texture not found for sub-region write"},
        {"pixel unknown", renderer_->write_pixel(unknown, 0, 0, 1, 2, 3, 4), "Texture not found"},
        {"blit source", renderer_->blit(unknown, plain), "blit: source texture not found"},
        {"blit destination", renderer_->blit(plain, unknown),
         "blit: destination texture not found"},
        {"copy zero before lookup",
         status_of(renderer_->copy_texture_region(unknown, {0, 0, 0, 3})),
         "Cannot copy zero-size region"},
        {"copy unknown", status_of(renderer_->copy_texture_region(unknown, {0, 0, 1, 1})),
         "Source texture not found"},
        {"read unknown", status_of(renderer_->read_pixels(unknown, std::nullopt)),
         "Texture not found"},
        {"draw unknown", renderer_->draw_to_texture(unknown, [](Canvas&) {}),
         "Target texture not found"},
        // Sizes, lengths and rectangles, checked before the GPU sees them.
        {"zero size", status_of(renderer_->texture_from_pixels(0, 4, four)),
         "Cannot create a texture of zero size (0 x 4)"},
        {"zero render target", status_of(renderer_->clear_rt(4, 0)),
         "Cannot create a texture of zero size (4 x 0)"},
        {"short pixels", status_of(renderer_->texture_from_pixels(2, 2, four)),
         "Pixel data too short: 16 bytes needed, 4 given"},
        {"short update", renderer_->update_texture(plain, Bytes(63, 0), 16),
         "Pixel data too short: 64 bytes needed, 63 given"},
        {"narrow rows", renderer_->update_texture(plain, Bytes(64, 0), 12),
         "Bytes per row 12 is less than a row needs (16)"},
        {"region outside", renderer_->write_texture_region(plain, 3, 3, 2, 1, Bytes(8, 0)),
         "Region 2 x 1 at (3, 3) reaches outside the texture (4 x 4)"},
        {"short region", renderer_->write_texture_region(plain, 0, 0, 2, 2, four),
         "Pixel data too short: 16 bytes needed, 4 given"},
        {"copy outside", status_of(renderer_->copy_texture_region(plain, {2, 0, 3, 1})),
         "Region 3 x 1 at (2, 0) reaches outside the texture (4 x 4)"},
        {"read outside", status_of(renderer_->read_pixels(plain, TextureRegion{0, 4, 1, 1})),
         "Region 1 x 1 at (0, 4) reaches outside the texture (4 x 4)"},
        {"render target too large",
         status_of(renderer_->clear_rt(renderer_->max_texture_size() + 1, 1)),
         "Render target " + std::to_string(renderer_->max_texture_size() + 1) +
             " x 1 is larger than the GPU allows (" +
             std::to_string(renderer_->max_texture_size()) + ")"},
        {"draw into a plain texture", renderer_->draw_to_texture(plain, [](Canvas&) {}),
         "Cannot draw into " + debug_text(plain) + ": it is not a render target"},
    };
    const std::uint64_t next = renderer_->texture_table().next_texture_id;
    for (const Refusal& refusal : refusals) {
        ASSERT_FALSE(refusal.status.ok()) << refusal.what;
        EXPECT_EQ(refusal.status.error(), refusal.expected) << refusal.what;
    }
    // Refused calls take no id.
    EXPECT_EQ(renderer_->texture_table().next_texture_id, next);
}

// Whole-image reads and updates go through the pieces, but these calls look only among plain
// textures. The id of a split image therefore gets the very errors an unknown id gets.
TEST_P(SplitTextures, SplitIdsAreRefusedWhereOnlyPlainTexturesCount) {
    const TextureHandle split = texture(65, 1, pattern(65, 1));
    EXPECT_EQ(renderer_->write_texture_region(split, 0, 0, 1, 1, Bytes(4, 0)).error(),
              "Texture not found for sub-region write");
    EXPECT_EQ(renderer_->write_pixel(split, 0, 0, 0, 0, 0, 0).error(), "Texture not found");
    // Both arguments are split, and the error names the source because that is looked up first.
    EXPECT_EQ(renderer_->blit(split, split).error(), "blit: source texture not found");
    EXPECT_EQ(renderer_->copy_texture_region(split, {0, 0, 1, 1}).error(),
              "Source texture not found");
    EXPECT_EQ(renderer_->draw_to_texture(split, [](Canvas&) {}).error(),
              "Target texture not found");
}

// A surface whose colour format is blue first.
class BgraTextures : public GpuRendererTest {
  public:
    // Chosen in the constructor so that it is in place before SetUp runs.
    BgraTextures() { capabilities_ = gpu::testing::bgra_capabilities(); }
};
VELTO_ON_EACH_GPU_BACKEND(BgraTextures);

TEST_P(BgraTextures, RenderTargetsReadBackRedFirst) {
    // Without this check the test would pass on a red-first surface too, and prove nothing about
    // the byte order.
    ASSERT_EQ(renderer_->surface_format(), gpu::TextureFormat::bgra8unorm);
    const TextureHandle target = this->target(3, 2);
    draw(target, [](Canvas& canvas) {
        canvas.set_color(255, 0, 0, 255);
        canvas.clear();
    });
    // Pure red tells the two orders apart: bytes handed back as they lie in a blue-first texture
    // would read (0, 0, 255, 255).
    EXPECT_EQ(read(target), solid(3, 2, {255, 0, 0, 255}));
    // Textures made from pixels keep red first too.
    EXPECT_EQ(read(texture(2, 1, pattern(2, 1))), pattern(2, 1));
}

}  // namespace
}  // namespace velto::gfx::test
