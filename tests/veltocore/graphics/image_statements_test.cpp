// The image statements as programs on a scripted host with game files in memory: what each
// sends, what it records (sizes, resources, frame counts, scenes) and its error texts.
#include <gtest/gtest.h>

#include "aseprite_writer.hpp"
#include "graphics_fixture.hpp"
#include "memory_files.hpp"
#include "veltocache/content_key.hpp"
#include "veltocore/graphics/png_image.hpp"
#include "veltocore/sprites/sprite_world.hpp"

namespace velto::core::testing {
namespace {

// Runs small BASIC programs against a scripted host and checks three things: the commands sent to
// the graphics side, the records kept in the sprite world and the graphics bus, and the reports.
// The fixture fills a set of in-memory files and starts the interpreter on it; table tests restart
// before each case so that one case's records and reports do not reach the next. Image sizes live
// in the world, while frame counts and loaded resources live in the bus, so a statement may fill
// one and not the other. Handles are recorded and sent in upper case, however the program writes
// them. The PNG made here is only a header, enough for reading its size.
std::string png_file(std::uint32_t width, std::uint32_t height) {
    std::string b = "\x89PNG\r\n\x1a\n";
    // The length is given because the text starts with a zero byte; built from the bare literal,
    // the string would be empty.
    b += std::string("\0\0\0\x0dIHDR", 8);
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>(v >> shift));
    b += std::string("\x08\x06\0\0\0", 5);
    return b;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Files are set up before the interpreter starts on them. The `files` member has its initializer
// below, which runs before the constructor body, so the body can use it at once.
class ImageStatements : public GraphicsTest {
  protected:
    ImageStatements() {
        files->put("hero.png", png_file(64, 32));
        // Opens with the JPEG start bytes under a PNG name: the file can be read, but no size can
        // be taken from it.
        files->put("photo.png", "\xFF\xD8\xFF\xE0 jpeg");
        AsepriteWriter walk(32, 32, 32);
        for (int i = 0; i < 4; ++i) {
            walk.frame();
            // The layer is declared once, in the first frame, and the cels of the later frames
            // refer to it as layer 0. The four 32 x 32 frames make a sheet of 128 x 32.
            if (i == 0) walk.layer();
            walk.cel(0, 0, 0, 1, 1, {1, 2, 3, 255});
        }
        // The upper-case extension checks that Aseprite files are recognised whatever the case of
        // their ending.
        files->put("Walk.ASEPRITE", text_of(walk.bytes()));
        files->put("empty.ase", text_of(AsepriteWriter(8, 8, 32).bytes()));
        fresh();
    }
    void fresh() { restart_on(files); }
    GraphicsBus& bus() { return in().graphics_bus(); }
    SpriteWorld& world() { return *in().shared().sprites; }

    std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
};

TEST_F(ImageStatements, LoadpngRecordsWhatEachKindOfFileAllows) {
    struct Case {
        const char* source;
        const char* name;
        // Whether the world knows a size for the image, which is separate from `exists`: the
        // unreadable photo is loaded as a resource but has no size.
        bool sized;
        std::uint32_t frames;  // what FRAMECOUNT answers (1 without a record)
        bool exists;
        std::vector<std::string> reports;
    };
    // Frame counts come from the sheet size over the frame size: 64 x 32 in 16 x 16 gives 4 * 2 =
    // 8, and the 128 x 32 Aseprite sheet in 16 x 32 gives 8 in place of its own 4. A frame width
    // of 0 gives 1 frame and no report.
    const Case cases[] = {
        {"LOADIMG \"hero.png\", \"hero\"", "HERO", true, 1, true, {}},
        {"LOADPNG \"hero.png\", \"sheet\" AS SPRITESHEET(16, 16)", "SHEET", true, 8, true, {}},
        {"LOADPNG \"hero.png\", \"zero\" AS SPRITESHEET(0, 16)", "ZERO", true, 1, true, {}},
        {"LOADPNG \"Walk.ASEPRITE\", \"walk\"", "WALK", true, 4, true, {}},
        {"LOADPNG \"Walk.ASEPRITE\", \"half\" AS SPRITESHEET(16, 32)", "HALF", true, 8, true, {}},
        {"LOADPNG \"photo.png\", \"photo\"",
         "PHOTO",
         false,
         1,
         true,
         {"LOADPNG: Cannot parse dimensions for 'PHOTO' | The file may not be a valid PNG image"}},
        {"LOADPNG \"missing.png\", \"m\"",
         "M",
         false,
         1,
         false,
         {"LOADPNG: Cannot read 'missing.png': No such file | Check that the file path is "
          "correct and the file exists"}},
        {"LOADPNG \"empty.ase\", \"e\"",
         "E",
         false,
         1,
         false,
         {"LOADPNG: Cannot load ASE file 'empty.ase': ASE file has no frames | Check that the "
          "ASE file is valid"}},
        {"LOADPNG \"gone.ase\", \"g\"",
         "G",
         false,
         1,
         false,
         {"LOADPNG: Cannot read ASE file 'gone.ase': No such file | Check that the file path is "
          "correct"}},
    };
    for (const Case& c : cases) {
        fresh();
        run(c.source);
        EXPECT_EQ(world().has_image(c.name), c.sized) << c.source;
        EXPECT_EQ(bus().frame_count(c.name), c.frames) << c.source;
        EXPECT_EQ(bus().resource_exists(c.name), c.exists) << c.source;
        EXPECT_EQ(reports(), c.reports) << c.source;
    }
}

TEST_F(ImageStatements, LoadpngSendsTheFileOrTheAssembledSheet) {
    run("LOADIMG \"hero.png\", \"hero\"\nLOADPNG \"hero.png\", \"s\" AS SPRITESHEET(16, 8)\n"
        "LOADPNG \"Walk.ASEPRITE\", \"walk\"");
    // A load without a frame size goes out as a plain texture, whereas the Aseprite file becomes a
    // sprite sheet even without AS SPRITESHEET.
    EXPECT_EQ(host.sent<gfxproto::LoadTexture>().at(0).name, "HERO");
    const auto sheets = host.sent<gfxproto::LoadSpriteSheet>();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].frame_height, 8u);
    // The Aseprite sheet: frame size of the canvas, its key computed from the PNG it made.
    EXPECT_EQ(sheets[1].name, "WALK");
    EXPECT_EQ(sheets[1].frame_width, 32u);
    // The data and the hash are optional in the command; the checks below dereference both, so the
    // test must stop here if either is absent.
    ASSERT_TRUE(sheets[1].data && sheets[1].hash);
    EXPECT_EQ(png_dimensions(*sheets[1].data), (PngDimensions{128, 32}));
    EXPECT_EQ(*sheets[1].hash, *cache::content_key_of_base64(*sheets[1].data));
}

TEST_F(ImageStatements, LoadsInsideASceneAreTrackedThere) {
    run("BEGIN SCENE \"level\"\nLOADIMG \"hero.png\", \"hero\"\nEND SCENE");
    // The program frees nothing itself, so the one FreeTexture comes from END SCENE.
    EXPECT_EQ(host.sent<gfxproto::FreeTexture>().size(), 1u);
    EXPECT_EQ(host.sent<gfxproto::FreeTexture>().at(0).name, "HERO");
}

TEST_F(ImageStatements, AsimageDrawsItsDataIntoTheImageWithoutTouchingHandle255) {
    const auto kinds = kinds_of(
        "OPEN \"notes.txt\" FOR OUTPUT AS #255\n"
        "DATA \"pix\"\n  1, -1, 2, 3, -1, 4\nEND DATA\n"
        "ASIMAGE \"pix\", \"img\", 3, 2\n"
        "PRINT #255, \"still open\"\nCLOSE #255");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    // Six values but four Psets: each -1 is skipped. The drawing is enclosed by a switch to the
    // image and a switch back to the screen.
    EXPECT_EQ(kinds, (std::vector<std::string>{"CreateTexture", "SetRenderTarget", "Pset", "Pset",
                                               "Pset", "Pset", "SetRenderTarget"}));
    const auto psets = host.sent<gfxproto::Pset>();
    // Values fill the image row by row: 1, -1, 2 is row 0 and 3, -1, 4 is row 1, so the value 3
    // lands at (0, 1).
    const std::vector<std::array<std::int32_t, 3>> expected{
        {0, 0, 1}, {2, 0, 2}, {0, 1, 3}, {2, 1, 4}};
    for (std::size_t i = 0; i < psets.size(); ++i) {
        EXPECT_EQ((std::array{psets[i].x, psets[i].y, psets[i].color}), expected[i]);
        EXPECT_EQ(psets[i].layer, std::optional<std::uint8_t>(100));
    }
    const auto targets = host.sent<gfxproto::SetRenderTarget>();
    EXPECT_EQ(targets[0].name, std::optional<std::string>("IMG"));
    EXPECT_EQ(targets[1].name, std::nullopt);
    EXPECT_EQ(targets[1].layer, std::nullopt);
    // The image starts out filled with -1, the transparent colour, which is what lets the skipped
    // cells stay transparent.
    EXPECT_EQ(host.sent<gfxproto::CreateTexture>().at(0).color, -1);
    EXPECT_TRUE(world().has_image("IMG"));
    // Drawing into the image used layer 100; the program's own layer must be back afterwards, or
    // its next statements would draw into the image.
    EXPECT_EQ(in().drawing().current_layer(), 0);
    // Handle 255 was open before ASIMAGE and still takes the PRINT after it, so reading the DATA
    // block did not claim or close that handle.
    EXPECT_EQ(*files->read_text("notes.txt"), "still open");
}

TEST_F(ImageStatements, AsimageErrors) {
    struct Case {
        const char* source;
        std::string report;
    };
    // Needed values are width times height: a 2 x 2 image wants 4, and a block of two runs out.
    // The smallest refused colour above the range is 256.
    const Case cases[] = {
        {"DATA \"p\"\n  256\nEND DATA\nASIMAGE \"p\", \"a\", 1, 1",
         "ASIMAGE: Color index out of range: 256 (must be -1 to 255) | Color indices must be -1 "
         "(transparent) or 0-255"},
        {"DATA \"p\"\n  1, 2\nEND DATA\nASIMAGE \"p\", \"a\", 2, 2",
         "ASIMAGE: Failed to read pixel data from 'p': Read past end of DATA | Ensure DATA block "
         "has enough values for width * height pixels"},
        {"ASIMAGE \"q\", \"a\", 1, 1",
         "ASIMAGE: DATA block 'q' not found: DATA block 'q' not found | Ensure the DATA block is "
         "defined before using ASIMAGE"},
        {"DATA \"p\"\n  1\nEND DATA\nASIMAGE \"p\", \"a\", 0, 1",
         "ASIMAGE: Dimensions must be positive"},
        {"DATA \"p\"\n  1\nEND DATA\nASIMAGE \"p\", \"a\", 1, -2",
         "ASIMAGE: Dimensions must be positive"},
        // -2 as a Float narrows to 0 and is refused the same way.
        {"DATA \"p\"\n  1\nEND DATA\nASIMAGE \"p\", \"a\", -2.5, 1",
         "ASIMAGE: Dimensions must be positive"},
    };
    for (const Case& c : cases) {
        fresh();
        // No CreateTexture may go out in these cases: the values are checked before the image is
        // made, so a failure leaves no half-filled image behind.
        EXPECT_TRUE(draw_of<gfxproto::CreateTexture>(c.source).empty()) << c.source;
        EXPECT_EQ(reports(), std::vector<std::string>{c.report}) << c.source;
    }
}

TEST_F(ImageStatements, SetimageTargetsAnImageAndAnEmptyNameReturns) {
    run("SET LAYER 3\nSETIMAGE \"a\"\nPSET (1, 1)\nSETIMAGE \"b\"\nSETIMAGE \"\"\nPSET (2, 2)\n"
        "SETIMAGE \"A\"");
    const auto targets = host.sent<gfxproto::SetRenderTarget>();
    ASSERT_EQ(targets.size(), 4u);
    // Each image gets a layer of its own from 100 up, in the order of first use. "A" at the end is
    // the same image as "a" and gets 100 again, not 102.
    EXPECT_EQ(targets[0].layer, std::optional<std::uint8_t>(100));
    EXPECT_EQ(targets[1].layer, std::optional<std::uint8_t>(101));
    EXPECT_EQ(targets[2].name, std::nullopt);
    EXPECT_EQ(targets[3].layer, std::optional<std::uint8_t>(100));
    const auto psets = host.sent<gfxproto::Pset>();
    EXPECT_EQ(psets.at(0).layer, std::optional<std::uint8_t>(100));
    // Going from "a" straight to "b" does not stack: the empty name returns to layer 3, which the
    // program had set, and not to the layer of "a".
    EXPECT_EQ(psets.at(1).layer, std::optional<std::uint8_t>(3));
}

TEST_F(ImageStatements, PutimageModifiersAndMapRows) {
    // PUTIMAGE refuses names without a known size, so recording one stands in for loading a file.
    world().register_image_size("TILES", 16, 16);
    // Dimension sizes 4 and 8; cell (0, 0) holds 5, cell (3, 7) holds 1.
    const std::uint64_t dims[] = {4, 8};
    Array cells = Array::make(dims, Value::from_int(0));
    cells.data[0] = Value::from_int(5);
    // Cells are stored row by row, so row 3, column 7 of 8 columns is 3 * 8 + 7 = 31.
    cells.data[31] = Value::from_int(1);
    in().assign_variable("M", Value::from_array(ArrayRef::make(std::move(cells))));
    const auto puts = draw_of<gfxproto::PutImage>(
        "PUTIMAGE (1, 2), \"tiles\", 3, ALPHA(0.5), SCALE(2, 3), ROTATE(90, 4, 5), REGION(1, 2, "
        "3, 4), FLIPX\n"
        "PUTIMAGE (0, 0), \"tiles\", 3, REGION(1, 2, 3, 4), MAP(M, 0, 0, 99, 99)\n"
        "PUTIMAGE (0, 0), \"tiles\", MAP(M, 7, -1, 1, 2)\n"
        "PUTIMAGE (0, 0), \"tiles\", MAP(M, 5, 0, 2, 0)\n");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    ASSERT_EQ(puts.size(), 4u);
    EXPECT_EQ(puts[0].texture, "TILES");
    EXPECT_EQ(puts[0].frame, std::optional<std::uint32_t>(3));
    EXPECT_EQ(puts[0].alpha, std::optional<float>(0.5f));
    EXPECT_EQ(puts[0].scale->y, 3.0f);
    EXPECT_EQ(puts[0].rotate, std::optional<float>(90.0f));
    EXPECT_EQ(puts[0].rotate_origin->x, 4.0f);
    EXPECT_EQ(puts[0].region->x2, 3);
    EXPECT_TRUE(puts[0].flip_x);
    EXPECT_FALSE(puts[0].flip_y);
    EXPECT_FALSE(puts[0].map);
    EXPECT_EQ(puts[0].layer, std::optional<std::uint8_t>(0));
    // Clamped to rows 0..3 and columns 0..7; 0 is empty, n is tile n - 1.
    ASSERT_TRUE(puts[1].map);
    const auto& rows = *puts[1].map;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].size(), 8u);
    EXPECT_EQ(rows[0][0], 4);
    EXPECT_EQ(rows[0][1], -1);
    EXPECT_EQ(rows[3][7], 0);
    // MAP takes precedence: the frame 3 and the REGION given in the same statement are left out of
    // the command.
    EXPECT_FALSE(puts[1].frame);
    EXPECT_FALSE(puts[1].region);
    // A negative start counts as beyond every index: rows from 3 down to 2 are none.
    EXPECT_EQ(*puts[2].map, (std::vector<std::vector<std::int32_t>>{}));
    // MAP takes column, row, column, row. Here row 0 to 0 is one row, but columns 5 to 2 hold
    // nothing, so one empty row remains, unlike the empty map above where the rows themselves ran
    // backwards.
    EXPECT_EQ(puts[3].map->size(), 1u);
    EXPECT_TRUE(puts[3].map->front().empty());
}

TEST_F(ImageStatements, PutimageErrors) {
    struct Case {
        const char* source;
        std::string report;
    };
    const Case cases[] = {
        {"PUTIMAGE (0, 0), \"ghost\"",
         "PUTIMAGE: image \"GHOST\" not found | Create it with NEWIMAGE first, or check that the "
         "handle name matches what you used in NEWIMAGE / LOADIMG."},
        {"DIM a(3) AS INTEGER\nPUTIMAGE (0, 0), \"t\", MAP(a, 0, 0, 1, 1)",
         "PUTIMAGE: MAP array must be 2-dimensional (rows x cols), got 1-D | Declare with two "
         "dimensions: DIM map%(rows, cols)"},
        {"PUTIMAGE (0, 0), \"t\", MAP(\"x\", 0, 0, 1, 1)",
         "PUTIMAGE: MAP argument must be a 2-D array of tile indices, got STRING | Pass an "
         "array variable: PUTIMAGE (x,y), \"tiles\" MAP map(), x1, y1, x2, y2"},
    };
    for (const Case& c : cases) {
        fresh();
        // Recorded after the restart so that it belongs to the interpreter the case runs on. It
        // lets the MAP cases get past the check for a missing image, which only "ghost" should
        // fail.
        world().register_image_size("T", 1, 1);
        EXPECT_TRUE(draw_of<gfxproto::PutImage>(c.source).empty()) << c.source;
        EXPECT_EQ(reports(), std::vector<std::string>{c.report}) << c.source;
    }
}

TEST_F(ImageStatements, NewGetTextAndSheetImagesRecordTheirSizes) {
    // The program gives no size for these two images, so the scripted replies supply the sizes the
    // engine would answer with.
    host.reply_next<gfxproto::TextToImage>(ev::ResourceLoaded{"LABEL", 40, 12});
    host.reply_next<gfxproto::ToSpriteSheet>(ev::ResourceLoaded{"BOTH", 20, 20});
    run("NEWIMAGE 10, 20, 3, \"plain\"\n"
        "NEWIMAGE 64, 64, -1, \"sheet\" AS SPRITESHEET(16, 8)\n"
        "GETIMAGE (10, 26)-(42, 10), \"shot\"\n"
        "TEXTTOIMAGE \"Hi\", \"label\"\n"
        "TOSPRITESHEET \"both\", \"plain\", \"shot\"\n"
        "PUTIMAGE (1, 2), \"Both\", 1\nFRAMES = FRAMECOUNT(\"both\")");
    EXPECT_EQ(reports(), std::vector<std::string>{});
    EXPECT_TRUE(world().has_image("PLAIN"));
    // NEWIMAGE records a size but no resource, while GETIMAGE, TEXTTOIMAGE and TOSPRITESHEET all
    // leave a resource behind.
    EXPECT_FALSE(bus().resource_exists("PLAIN"));
    EXPECT_EQ(host.sent<gfxproto::SetTextureFrameSize>().at(0).frame_height, 8u);
    EXPECT_TRUE(bus().resource_exists("SHOT"));
    EXPECT_EQ(host.sent<gfxproto::GetImage>().at(0).name, "SHOT");
    const auto text = host.sent<gfxproto::TextToImage>();
    ASSERT_EQ(text.size(), 1u);
    // The program names neither size nor font: 32 is the default size, and the font name is left
    // out of the command.
    EXPECT_EQ(text[0].font_size, 32u);
    EXPECT_EQ(text[0].font_name, std::nullopt);
    EXPECT_TRUE(bus().resource_exists("LABEL"));
    EXPECT_EQ(host.sent<gfxproto::ToSpriteSheet>().at(0).source_images,
              (std::vector<std::string>{"PLAIN", "SHOT"}));
    // The sheet is an image like any other, with a frame per source.
    EXPECT_TRUE(bus().resource_exists("BOTH"));
    EXPECT_TRUE(world().has_image("BOTH"));
    EXPECT_EQ(bus().frame_count("BOTH"), 2u);
    // The recorded size is that of one frame, 10 x 20, and not the 20 x 20 of the whole sheet in
    // the engine's reply.
    EXPECT_EQ(world().image_size("BOTH"), std::pair(10u, 20u));
    EXPECT_EQ(host.sent<gfxproto::PutImage>().at(0).texture, "BOTH");
    EXPECT_EQ(global("FRAMES"), "2");
}

TEST_F(ImageStatements, FreeImageAndFreeLayerTakeTheirSpritesAlong) {
    world().register_image_size("HERO", 8, 8);
    world().register_image_size("ROCK", 8, 8);
    bus().register_resource("HERO");
    bus().set_frame_count("HERO", 4);
    world().create_sprite(1, 0, 0, "HERO", std::nullopt);
    world().create_sprite(2, 0, 0, "ROCK", std::nullopt);
    world().create_sprite(3, 0, 0, "ROCK", std::nullopt);
    // Moves sprite 3 to layer 2, so FREE LAYER 2 has one sprite to take along while sprite 2, with
    // the same image, must survive.
    world().set_layer(3, 2);
    // The layer number is narrowed to eight bits: 256 becomes 0 and is refused with the report for
    // the default layer. Layer 3, which nothing here has used, sends nothing and reports nothing.
    const auto kinds = kinds_of("FREE IMAGE \"hero\"\nFREE LAYER 2\nFREE LAYER 256\nFREE LAYER 3");
    // Sprites are disabled before the image or layer they depend on is freed.
    EXPECT_EQ(kinds, (std::vector<std::string>{"DisableSprite", "FreeTexture", "DisableSprite",
                                               "FreeLayer"}));
    const auto disabled = host.sent<gfxproto::DisableSprite>();
    EXPECT_EQ(disabled.at(0).id, 1);
    EXPECT_EQ(disabled.at(1).id, 3);
    EXPECT_TRUE(world().sprites_using_image("HERO").empty());
    EXPECT_EQ(world().sprites_using_image("ROCK"), std::vector<std::uint16_t>{2});
    EXPECT_EQ(host.sent<gfxproto::FreeTexture>().at(0).name, "HERO");
    EXPECT_EQ(host.sent<gfxproto::FreeLayer>().at(0).id, 2);
    EXPECT_FALSE(world().has_image("HERO"));
    EXPECT_FALSE(bus().resource_exists("HERO"));
    // Falls back from 4 to 1, the answer for an image without a record, so a later image of the
    // same name does not inherit the old count.
    EXPECT_EQ(bus().frame_count("HERO"), 1u);
    EXPECT_EQ(reports(), (std::vector<std::string>{
                             "FREE LAYER: Cannot free layer 0 (default screen layer) | Use FREE "
                             "LAYER with layer IDs 1 or higher"}));
}

}  // namespace
}  // namespace velto::core::testing
