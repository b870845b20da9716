// The image commands on the software renderer: uploads and their answers, made images, copies
// from the screen, sprite sheets and every way PutImage draws.
#include <fstream>
#include <iterator>

#include "engine_fixture.hpp"
#include "veltocache/base64.hpp"

namespace velto::gfx::test {
namespace {

// Runs the image commands from upload to screen: test pictures go in as base64 text or straight
// into the store, commands are sent through the engine, and the answers and resulting pixels are
// compared. Answers are compared as rendered text, and pixels are read from layer 0, from the
// store or from a renderer texture, depending on where the command leaves its result. Tests that
// draw mostly paint layer 0 first, so that pixels left by an earlier command cannot be taken for
// new ones. Several tests build on images stored by their own earlier steps, so the order of those
// steps matters.
std::string image_file_base64(const std::string& name) {
    std::ifstream in(std::string(VELTO_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    // Reads the raw bytes, with no whitespace skipped. A file that cannot be opened gives no bytes
    // and no error here, so a missing picture shows only in what the upload answers.
    const Pixels bytes(std::istreambuf_iterator<char>(in), {});
    return cache::base64_encode(bytes);
}

// A w x h image whose pixel (x, y) is colours[y * w + x].
ImageData picture(std::uint32_t width, std::uint32_t height, const std::vector<Rgba>& colors) {
    // No frame size is set; tests that need frames fill in frame_width and frame_height
    // afterwards. The list must hold width * height colours, which is not checked here.
    ImageData image{{}, width, height, std::nullopt, std::nullopt, std::nullopt};
    for (const Rgba& c : colors) image.pixels.insert(image.pixels.end(), c.begin(), c.end());
    return image;
}

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

class ImageCommands : public EngineTest {
  protected:
    // Puts pixels into the store without an upload command, so these tests do not depend on base64
    // or image decoding.
    void store(const std::string& name, ImageData image) {
        engine->textures().insert_pixels(*renderer, name, std::move(image));
    }
    // Keeps only the reply; events that come with the outcome are dropped.
    std::optional<GfxEvent> reply(GfxCommand command) { return run(std::move(command)).reply; }
    // The 8 x 6 layer 0 read row by row.
    std::vector<Rgba> layer_pixels() {
        std::vector<Rgba> pixels;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) pixels.push_back(front_pixel(0, x, y));
        return pixels;
    }
};

// Turning events into text makes a failed comparison readable and lets a missing reply be compared
// like any other answer.
std::string describe(const std::optional<GfxEvent>& event) {
    return event ? gfxproto::render_event(*event) : "(no reply)";
}

TEST_F(ImageCommands, UploadPathsAnswerAsTheStoreAllows) {
    const std::string png = image_file_base64("four.png");
    gfxproto::LoadTexture first{"KNOWN", png, "key-1", std::nullopt};
    ASSERT_EQ(describe(reply(first)), describe(ev::ResourceLoaded{"KNOWN", 4, 2}));
    // The picture is 4 x 2 and the frames are 2 x 1. The answer gives the size of the picture, not
    // that of a frame.
    gfxproto::LoadSpriteSheet sheet{"SHEET", png, 2, 1, "key-2", std::nullopt};
    ASSERT_EQ(describe(reply(sheet)), describe(ev::ResourceLoaded{"SHEET", 4, 2}));
    EXPECT_EQ(engine->textures().image("SHEET")->frame_width, 2u);

    const GfxEvent texture_missing = graphics_error_event(
        "LoadTexture", "No image data provided for 'NEW'", "Provide image data with LOADIMAGE");
    const GfxEvent sheet_missing =
        graphics_error_event("LoadSpriteSheet", "No sprite sheet data provided for 'NEW'",
                             "Provide sprite sheet data with LOADSPRITESHEET");
    struct Case {
        const char* what;
        GfxCommand command;
        GfxEvent answer;
    };
    // None of these commands carries data. A key that does not fit the name is a CacheMiss, even
    // for KNOWN, whose pixels are stored under key-1. Without a key a known name is enough, and an
    // unknown one is an error that says how to supply the data.
    const Case cases[] = {
        {"known name, no key", gfxproto::LoadTexture{"KNOWN", {}, {}, {}},
         ev::ResourceLoaded{"KNOWN", 4, 2}},
        {"known name, same key", gfxproto::LoadTexture{"KNOWN", {}, "key-1", {}},
         ev::ResourceLoaded{"KNOWN", 4, 2}},
        {"known name, other key", gfxproto::LoadTexture{"KNOWN", {}, "key-9", {}},
         ev::CacheMiss{"key-9"}},
        {"unknown name with key", gfxproto::LoadTexture{"NEW", {}, "key-3", {}},
         ev::CacheMiss{"key-3"}},
        {"unknown name", gfxproto::LoadTexture{"NEW", {}, {}, {}}, texture_missing},
        {"sheet known, other frames", gfxproto::LoadSpriteSheet{"SHEET", {}, 4, 2, {}, {}},
         ev::ResourceLoaded{"SHEET", 4, 2}},
        {"sheet unknown", gfxproto::LoadSpriteSheet{"NEW", {}, 4, 2, {}, {}}, sheet_missing},
        {"sheet unknown with key", gfxproto::LoadSpriteSheet{"NEW", {}, 4, 2, "k", {}},
         ev::CacheMiss{"k"}},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(reply(c.command)), describe(c.answer)) << c.what;
    // A key-only answer changes nothing of the stored sheet.
    EXPECT_EQ(engine->textures().image("SHEET")->frame_width, 2u);
}

TEST_F(ImageCommands, UploadFailuresNameTheImageAndLeaveTheStore) {
    // The two commands give different hints: the one for textures lists formats, the one for
    // sheets does not.
    const std::string texture_hint =
        "Check that the image file is valid and in a supported format (PNG, JPG, GIF, etc.)";
    const std::string sheet_hint = "Check that the image file is valid and in a supported format";
    // Valid base64 of three bytes that are no image, so the text decodes and the failure comes
    // from the image step.
    const std::string not_image = cache::base64_encode(std::vector<std::uint8_t>{'a', 'b', 'c'});
    struct Case {
        GfxCommand command;
        GfxEvent answer;
    };
    // The bad texts fail at different checks: three characters are refused for their length, while
    // \"@@@@\" has a valid length and fails on its first symbol, '@', which is character 64.
    const Case cases[] = {
        {gfxproto::LoadTexture{"BAD", "***", {}, {}},
         graphics_error_event("LoadTexture",
                              "Failed to load texture 'BAD': Base64 decode error: Invalid length "
                              "3 (not a multiple of 4).",
                              texture_hint)},
        {gfxproto::LoadTexture{"BAD", not_image, {}, {}},
         graphics_error_event("LoadTexture",
                              "Failed to load texture 'BAD': Image decode error: The image format "
                              "could not be determined",
                              texture_hint)},
        {gfxproto::LoadSpriteSheet{"BAD", "@@@@", 1, 1, {}, {}},
         graphics_error_event("LoadSpriteSheet",
                              "Failed to load sprite sheet 'BAD': Base64 decode error: Invalid "
                              "symbol 64, offset 0.",
                              sheet_hint)},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(reply(c.command)), describe(c.answer));
    // A failed upload must not leave an entry behind, or a later command could find the name BAD.
    EXPECT_EQ(engine->textures().image("BAD"), nullptr);
}

TEST_F(ImageCommands, EachFormatLoadsAndDraws) {
    // The file name also serves as the texture name, so each format gets its own entry in the
    // store.
    for (const char* file : {"four.png", "four.jpg", "four.gif", "four.webp", "four.bmp",
                             "four.tiff", "four.ico", "four.qoi"}) {
        ASSERT_EQ(describe(reply(gfxproto::LoadTexture{file, image_file_base64(file), {}, {}})),
                  describe(ev::ResourceLoaded{file, 4, 2}));
        gfxproto::PutImage put;
        put.texture = file;
        // Shifts the picture right by one, so the pixel read below at x = 3 is column 2 of the
        // picture.
        put.x = 1;
        (void)reply(put);
        const Rgba blue = front_pixel(0, 3, 0);
        // The limits are loose because a lossy format such as JPEG does not give back exact
        // colours.
        EXPECT_GT(blue[2], 200) << file;
        EXPECT_LT(blue[0], 60) << file;
    }
}

TEST_F(ImageCommands, CreateTextureFillsWithThePaletteColour) {
    struct Case {
        std::int32_t color;
        Rgba pixel;
    };
    // An index of -1 leaves the image transparent; the others are looked up in the palette, where
    // 300 is past the last of the 256 entries and still gives a colour. All the cases reuse one
    // name, so each fill must replace the one before.
    const Case cases[] = {
        {-1, kClear}, {15, kWhite}, {300, {0, 102, 0, 255}}, {4, {170, 0, 0, 255}}};
    for (const Case& c : cases) {
        ASSERT_EQ(describe(reply(gfxproto::CreateTexture{"FILL", 3, 2, c.color})),
                  describe(ev::ResourceLoaded{"FILL", 3, 2}));
        const ImageData* image = engine->textures().image("FILL");
        // 3 x 2 pixels at four bytes each.
        ASSERT_EQ(image->pixels.size(), 24u);
        for (std::size_t at = 0; at < 24; at += 4) {
            // Turns a byte offset into a position: offset 16 is pixel 4, which lies in column 4 %
            // 3 = 1 and row 16 / 12 = 1.
            EXPECT_EQ(pixel_at(image->pixels, {3, 2}, at / 4 % 3, at / 12), c.pixel) << c.color;
        }
    }
    // Sizes the engine cannot hold are refused before anything is allocated.
    for (const auto& [width, height] : {std::pair{UINT32_MAX, UINT32_MAX}, std::pair{70000u, 1u}}) {
        const auto refused = reply(gfxproto::CreateTexture{"HUGE", width, height, 1});
        ASSERT_TRUE(refused && std::holds_alternative<ev::Error>(*refused)) << width;
        EXPECT_EQ(std::get<ev::Error>(*refused).operation, "CreateTexture");
    }
    EXPECT_EQ(engine->textures().image("HUGE"), nullptr);
}

TEST(EnginePalette, BuiltInEntries) {
    const EnginePalette palette;
    // The colours from 32 on fit a cube with steps of 51: 215 - 32 = 183 = 5 * 36 + 0 * 6 + 3
    // gives (255, 0, 153). Index 300 matches 300 - 256 = 44 in that cube, where 12 = 2 * 6 gives a
    // green of 102. From 216 on the greys rise by 255 / 39, rounded down, so 217 is 6 and 218 is
    // 13. An index of -1 gives four zero bytes.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {0, pack_rgba(0, 0, 0, 255)},        {6, pack_rgba(170, 85, 0, 255)},
        {15, pack_rgba(255, 255, 255, 255)}, {21, pack_rgba(85, 85, 85, 255)},
        {33, pack_rgba(0, 0, 51, 255)},      {215, pack_rgba(255, 0, 153, 255)},
        {216, pack_rgba(0, 0, 0, 255)},      {217, pack_rgba(6, 6, 6, 255)},
        {218, pack_rgba(13, 13, 13, 255)},   {255, pack_rgba(255, 255, 255, 255)},
        {300, pack_rgba(0, 102, 0, 255)},    {-1, 0},
    };
    for (const auto& [index, color] : cases) EXPECT_EQ(palette.lookup(index), color) << index;
}

TEST_F(ImageCommands, GetImageCopiesWhatIsShown) {
    paint(0, kRed);
    plot(0, 0, 0, kBlue);
    plot(0, 2, 1, kGreen);
    // Both corners have the same x, so the area is empty; the next command starts left of the
    // layer. Neither gives a reply or stores an image.
    EXPECT_FALSE(reply(gfxproto::GetImage{3, 0, 3, 4, "FLAT", std::nullopt}));
    EXPECT_FALSE(reply(gfxproto::GetImage{-1, 0, 3, 4, "OUTSIDE", std::nullopt}));
    EXPECT_EQ(engine->textures().image("FLAT"), nullptr);
    // The corners are given in reverse and put in order, and the far edge is not included: from
    // (0, 0) up to (3, 2) makes 3 x 2 pixels.
    ASSERT_EQ(describe(reply(gfxproto::GetImage{3, 2, 0, 0, "GRAB", std::nullopt})),
              describe(ev::ResourceLoaded{"GRAB", 3, 2}));
    const auto grabbed = engine->textures().sprite_texture("GRAB");
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(renderer->pixel(*grabbed, 0, 0), kBlue);
    EXPECT_EQ(renderer->pixel(*grabbed, 2, 1), kGreen);
    EXPECT_EQ(renderer->pixel(*grabbed, 1, 1), kRed);
    // The copy exists only as a renderer texture. The store knows the image but holds no pixels
    // for it, so code that reads them must allow for an empty buffer.
    EXPECT_TRUE(engine->textures().image("GRAB")->pixels.empty());
}

TEST_F(ImageCommands, ToSpriteSheetCropsAndPadsToTheFirstSize) {
    store("A", picture(2, 2, {kRed, kRed, kRed, kRed}));
    store("B", picture(3, 1, {kGreen, kGreen, kBlue}));  // wider: cropped, shorter: padded
    store("C", picture(1, 3, {kBlue, kBlue, kBlue}));
    EXPECT_FALSE(reply(gfxproto::ToSpriteSheet{"NONE", {}}));
    // The first name sets the frame size, so when it is missing there is no sheet, even though A
    // exists.
    EXPECT_FALSE(reply(gfxproto::ToSpriteSheet{"NONE", {"MISSING", "A"}}));
    // A missing name after the first keeps its place as a clear frame, so the frames behind it
    // keep their numbers: four names of width 2 make a sheet 8 wide.
    ASSERT_EQ(describe(reply(gfxproto::ToSpriteSheet{"SHEET", {"A", "B", "MISSING", "C"}})),
              describe(ev::ResourceLoaded{"SHEET", 8, 2}));
    const ImageData& sheet = *engine->textures().image("SHEET");
    EXPECT_EQ(sheet.frame_width, 2u);
    EXPECT_EQ(sheet.frame_height, 2u);
    // B is 3 x 1: its blue third pixel is cut off and its second row is clear. C is 1 x 3: its
    // blue fills column 6 of both rows, column 7 is clear and its third row is dropped.
    const std::vector<Rgba> rows = {kRed, kRed, kGreen, kGreen, kClear, kClear, kBlue, kClear,
                                    kRed, kRed, kClear, kClear, kClear, kClear, kBlue, kClear};
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(pixel_at(sheet.pixels, {8, 2}, i % 8, i / 8), rows[i]) << i;
    }
}

// A 4 x 2 sheet of 1 x 1 frames numbered as they lie: 0 red, 1 green, 2 blue, 3 white,
// 4 yellow, then clear.
ImageData numbered_frames() {
    ImageData image = picture(4, 2, {kRed, kGreen, kBlue, kWhite, kYellow, kClear, kClear, kClear});
    image.frame_width = 1;
    image.frame_height = 1;
    return image;
}

TEST_F(ImageCommands, PutImageSourcesAndSizes) {
    store("SHEET", numbered_frames());
    store("PAIR", picture(2, 1, {kRed, kGreen}));
    ImageData narrow = picture(1, 4, {kRed, kGreen, kBlue, kWhite});
    narrow.frame_width = 2;  // wider than the image: one column
    narrow.frame_height = 1;
    store("NARROW", narrow);
    // Leaves everything but the name at its default, so each case below shows the effect of the
    // few fields it sets.
    const auto put = [](std::string name) {
        gfxproto::PutImage command;
        command.texture = std::move(name);
        return command;
    };
    struct Case {
        const char* what;
        gfxproto::PutImage command;
        std::vector<std::pair<std::array<std::uint32_t, 2>, Rgba>> pixels;
    };
    auto frame5 = put("SHEET");
    // Frames count from 0 along the rows: with four columns, frame 4 is column 0 of row 1, which
    // is yellow.
    frame5.frame = 4;
    auto region = put("SHEET");
    // These are two corners with the far edge left out: columns 1 and 2 are taken, not three
    // columns from 1. That is why (4, 0) stays black and white does not appear.
    region.region = gfxproto::RectI{1, 0, 3, 2};
    region.x = 2;
    auto scaled = put("PAIR");
    // Multiplies the size of the source, so 2 x 1 pixels become 4 x 3.
    scaled.scale = gfxproto::Vec2F{2, 3};
    auto scaled_to = put("PAIR");
    // Gives the final size in pixels, whatever the size of the source: 2 x 1 becomes 4 x 1.
    scaled_to.scale_to = gfxproto::Vec2F{4, 1};
    auto narrow_frame = put("NARROW");
    // The image counts as one column of four frames, so frame 3 is its last row, white.
    narrow_frame.frame = 3;
    auto map = put("SHEET");
    // Each entry is a frame number, and -1 leaves its cell undrawn. At scale 2 a cell covers 2 x 2
    // pixels, so frame 1 in the second row starts at (0, 2) and frame 2 at (2, 2).
    map.map = std::vector<std::vector<std::int32_t>>{{0, -1}, {1, 2}};
    map.scale = gfxproto::Vec2F{2, 2};
    auto flipped = put("PAIR");
    flipped.flip_x = true;
    auto spun = put("PAIR");
    // The turn is around the middle of the picture, so the pair stays on the same two pixels and
    // only swaps its colours.
    spun.rotate = 180;
    auto other_layer = put("PAIR");
    // Drawing on layer 3 must leave layer 0 as it was painted.
    other_layer.layer = 3;
    const Case cases[] = {
        {"frame 4 of the grid", frame5, {{{0, 0}, kYellow}, {{1, 0}, kBlack}}},
        {"region", region, {{{2, 0}, kGreen}, {{3, 0}, kBlue}, {{2, 1}, kBlack}, {{4, 0}, kBlack}}},
        {"scale", scaled, {{{1, 2}, kRed}, {{2, 2}, kGreen}, {{3, 2}, kGreen}, {{0, 3}, kBlack}}},
        {"scale to", scaled_to, {{{1, 0}, kRed}, {{2, 0}, kGreen}, {{0, 1}, kBlack}}},
        {"frame wider than the image", narrow_frame, {{{0, 0}, kWhite}, {{1, 0}, kBlack}}},
        {"map",
         map,
         {{{1, 1}, kRed}, {{2, 1}, kBlack}, {{3, 1}, kBlack}, {{0, 2}, kGreen}, {{3, 3}, kBlue}}},
        {"flip x", flipped, {{{0, 0}, kGreen}, {{1, 0}, kRed}}},
        {"rotated half a turn", spun, {{{0, 0}, kGreen}, {{1, 0}, kRed}}},
        {"other layer", other_layer, {{{0, 0}, kBlack}}},
    };
    for (const Case& c : cases) {
        // Painted anew for each case, so that the black checks catch drawing outside the expected
        // area and no earlier case shines through.
        paint(0, kBlack);
        (void)reply(c.command);
        for (const auto& [at, color] : c.pixels) {
            EXPECT_EQ(front_pixel(0, at[0], at[1]), color)
                << c.what << " at " << at[0] << "," << at[1];
        }
    }
}

TEST_F(ImageCommands, PutImageRotatesAndFlipsMapsAsOneQuad) {
    store("QUAD", picture(2, 2, {kRed, kGreen, kBlue, kWhite}));
    store("SHEET", numbered_frames());
    gfxproto::PutImage quarter;
    quarter.texture = "QUAD";
    quarter.rotate = 90;  // clockwise on screen: the left column becomes the top row
    paint(0, kBlack);
    (void)reply(quarter);
    // The rows red, green and blue, white turn into blue, red and white, green.
    EXPECT_EQ(layer_pixels()[0], kBlue);
    EXPECT_EQ(layer_pixels()[1], kRed);
    EXPECT_EQ(layer_pixels()[kWidth], kWhite);
    EXPECT_EQ(layer_pixels()[kWidth + 1], kGreen);

    gfxproto::PutImage map;
    map.texture = "SHEET";
    map.map = std::vector<std::vector<std::int32_t>>{{0, 1, 2}};
    // The row is mirrored as a whole and gives frames 2, 1, 0. Mirroring each tile in its own
    // place would change nothing for tiles of one pixel and leave red first.
    map.flip_x = true;
    paint(0, kBlack);
    (void)reply(map);
    const auto pixels = layer_pixels();
    EXPECT_EQ(pixels[0], kBlue);
    EXPECT_EQ(pixels[1], kGreen);
    EXPECT_EQ(pixels[2], kRed);
}

TEST_F(ImageCommands, PutImageAlphaStaysOnTheTexture) {
    store("PAIR", picture(2, 1, {kRed, kGreen}));
    gfxproto::PutImage put;
    put.texture = "PAIR";
    put.alpha = 0.5f;
    paint(0, kBlack);
    (void)reply(put);
    // Half of 255 over black is 127.5, so either way of rounding is accepted.
    EXPECT_NEAR(front_pixel(0, 0, 0)[0], 127, 1);
    // Without an alpha the picture must be drawn at full strength again. If the 0.5 of the command
    // before still applied, the red would not reach 255.
    put.alpha = std::nullopt;
    (void)reply(put);
    EXPECT_EQ(front_pixel(0, 0, 0), kRed);
}

TEST_F(ImageCommands, DrawingOnASlotUpdatesTheBoundImage) {
    store("CANVAS", picture(2, 1, {kRed, kRed}));
    store("DOT", picture(1, 1, {kBlue}));
    // Uploads CANVAS first, so that the missing sprite texture further down means it was dropped
    // and not that it had never been made.
    ASSERT_TRUE(engine->textures().ensure_sprite_texture(*renderer, "CANVAS"));
    // A name without a slot id, or a layer id below 100, binds nothing.
    (void)reply(gfxproto::SetRenderTarget{"CANVAS", 99});
    (void)reply(gfxproto::SetRenderTarget{std::nullopt, 101});
    EXPECT_EQ(engine->textures().slot_name(99), nullptr);
    EXPECT_EQ(engine->textures().slot_name(101), nullptr);
    (void)reply(gfxproto::SetRenderTarget{"CANVAS", 100});
    gfxproto::PutImage put;
    put.texture = "DOT";
    put.x = 1;
    put.layer = 100;
    (void)reply(put);
    // Once the slot has been drawn on, the old upload no longer matches the image, so it is gone
    // and the render target takes its place.
    EXPECT_EQ(engine->textures().sprite_texture("CANVAS"), std::nullopt);
    const auto target = engine->textures().render_target("CANVAS");
    ASSERT_TRUE(target);
    // The target starts with the old content of the image: only the pixel under DOT changes, and
    // the other one stays red.
    EXPECT_EQ(renderer->pixel(*target, 0, 0), kRed);
    EXPECT_EQ(renderer->pixel(*target, 1, 0), kBlue);
    // What CANVAS shows from now on is its drawn content.
    gfxproto::PutImage show;
    show.texture = "CANVAS";
    paint(0, kBlack);
    (void)reply(show);
    // Only x = 1 was drawn blue on the slot, so blue here proves that PutImage reads the render
    // target and not the stored red pixels.
    EXPECT_EQ(front_pixel(0, 1, 0), kBlue);
}

TEST_F(ImageCommands, FrameSizeTextToImageAndFree) {
    store("SHEET", picture(4, 2, std::vector<Rgba>(8, kRed)));
    (void)reply(gfxproto::SetTextureFrameSize{"SHEET", 2, 1});
    (void)reply(gfxproto::SetTextureFrameSize{"NOBODY", 2, 1});
    EXPECT_EQ(engine->textures().image("SHEET")->frame_width, 2u);
    // Setting a frame size for an unknown name must not create an entry for it.
    EXPECT_EQ(engine->textures().image("NOBODY"), nullptr);
    // This engine has no fonts: each character is a transparent gap of half the size.
    EXPECT_EQ(describe(reply(gfxproto::TextToImage{"hi", "LABEL", std::nullopt, 8})),
              describe(ev::ResourceLoaded{"LABEL", 8, 8}));
    // Two characters, each half of 8 wide, make an image 8 x 8 in size with every byte zero.
    EXPECT_EQ(engine->textures().image("LABEL")->pixels, Pixels(8 * 8 * 4, 0));
    // A text that renders to nothing stores one transparent pixel.
    EXPECT_EQ(describe(reply(gfxproto::TextToImage{"", "EMPTY", std::nullopt, 8})),
              describe(ev::ResourceLoaded{"EMPTY", 1, 1}));
    EXPECT_EQ(engine->textures().image("EMPTY")->pixels, Pixels(4, 0));
    (void)reply(gfxproto::FreeTexture{"SHEET"});
    EXPECT_EQ(engine->textures().image("SHEET"), nullptr);
}

}  // namespace
}  // namespace velto::gfx::test
