// The null graphics engine answers as an engine with no screen: it accepts every command, draws
// nothing and gives no input of its own, and answers each request as the graphics engine does,
// which the requests played through both engines show side by side.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "software_renderer/software_renderer.hpp"
#include "veltocache/base64.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"
#include "veltogfx/null/null_graphics_engine.hpp"

namespace velto::gfx {
namespace {

namespace ev = gfxproto::event;

// Returns the bytes of a file in the test image directory as base64, the form in which the
// requests below carry image data. A file that does not open reads as zero bytes, and nothing here
// reports it.
std::string image_file(const std::string& name) {
    std::ifstream in(std::string(VELTO_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    // The stream buffer iterators hand over each raw byte, where reading with >> would skip
    // whitespace bytes. The empty braces are the end iterator.
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    return cache::base64_encode(bytes);
}

// Wraps plain text in valid base64, so the base64 step succeeds and a refusal has to come from the
// image or font reader behind it. The "@@@@" row below is the other case: those characters are not
// in the base64 alphabet.
std::string text_base64(std::string_view text) {
    return cache::base64_encode(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Both engines in the comparison get their fonts from this one function, so a difference in a text
// answer comes from the engines and not from their fonts.
FontBackend builtin_fonts() {
    return FontBackend{freetype_font_facility(), builtin_font_files()};
}

// Data and hash can each be left out. The table below uses all four forms: both, data alone, hash
// alone, and neither.
gfxproto::LoadTexture texture(std::string name, std::optional<std::string> data,
                              std::optional<std::string> hash = std::nullopt) {
    gfxproto::LoadTexture load;
    load.name = std::move(name);
    load.data = std::move(data);
    load.hash = std::move(hash);
    return load;
}

// The size comes before the font here so that the font can be omitted. The struct holds them the
// other way round, which is why the initialiser swaps them.
gfxproto::TextToImage text_image(std::string text, std::string name, std::uint32_t size,
                                 std::optional<std::string> font = std::nullopt) {
    return gfxproto::TextToImage{std::move(text), std::move(name), std::move(font), size};
}

// The requests a game makes of images, texts and fonts, in a game's order, each answered by the
// graphics engine on a screen and by the null engine: the answers are the same, errors included.
TEST(NullGraphicsEngine, AnswersEveryRequestAsTheEngineOnAScreenDoes) {
    // The software renderer takes the place of the screen, so the full engine decodes images and
    // draws text in the test process.
    GfxEngine engine(std::make_unique<test::SoftwareRenderer>(), sdl_decode_image, nullptr,
                     builtin_fonts());
    // One pair of engines plays the whole table, so each answer can depend on the requests before
    // it.
    NullGraphicsEngine null_engine(builtin_fonts());
    const BuiltinFontFiles fonts = builtin_font_files();
    const std::string mono = cache::base64_encode(fonts.liberation_mono);
    gfxproto::LoadSpriteSheet sheet;
    sheet.name = "sheet";
    sheet.data = image_file("four.gif");
    sheet.frame_width = 2;
    sheet.frame_height = 2;
    gfxproto::LoadFont font;
    font.name = "Mono";
    font.data = mono;
    // Valid base64 whose content is no font. The next two font requests carry only a hash: one
    // names "Mono", which the `font` row has loaded by then, and the other a name that no row
    // loads.
    gfxproto::LoadFont broken_font;
    broken_font.name = "Broken";
    broken_font.data = text_base64("not a font");
    gfxproto::LoadFont known_font;
    known_font.name = "Mono";
    known_font.hash = "f00d";
    gfxproto::LoadFont unknown_font;
    unknown_font.name = "Other";
    unknown_font.hash = "beef";
    gfxproto::CreateWindow window;
    window.width = 320;
    window.height = 200;
    window.scale_x = 1;
    window.scale_y = 1;
    // The rows are a script, not independent cases. For example "png" is loaded with hash k1,
    // asked for by hash alone with k1 and then k2, joined with the 10 x 7 "blank" into a sheet,
    // freed as "pNg", and then asked for again by hash and as a sheet source. Moving a row changes
    // the state that later rows meet.
    const std::vector<GfxCommand> requests = {
        window,
        gfxproto::CreateTextWindow{40, 25, 1, 1, false},
        texture("png", image_file("four.png"), "k1"),
        texture("png", std::nullopt, "k1"),
        texture("png", std::nullopt, "k2"),
        texture("jpg", image_file("four.jpg")),
        texture("bmp", image_file("four.bmp")),
        texture("webp", image_file("four.webp")),
        texture("qoi", image_file("four.qoi")),
        texture("ico", image_file("four.ico")),
        texture("tiff", image_file("four.tiff")),
        texture("none", std::nullopt),
        texture("bad", "@@@@"),
        texture("text", text_base64("not an image at all")),
        sheet,
        gfxproto::CreateTexture{"blank", 10, 7, 3},
        gfxproto::CreateTexture{"wide", 40000, 1, 3},
        gfxproto::ToSpriteSheet{"strip", {"png", "blank"}},
        gfxproto::ToSpriteSheet{"lost", {"nothing", "png"}},
        // Image names fold case.
        texture("PNG", std::nullopt, "k1"),
        gfxproto::ToSpriteSheet{"Strip2", {"Png", "BLANK"}},
        gfxproto::TextToImage{"Hi", "Word", std::nullopt, 8},
        gfxproto::ToSpriteSheet{"strip3", {"WORD"}},
        gfxproto::FreeTexture{"pNg"},
        texture("png", std::nullopt, "k1"),
        gfxproto::ToSpriteSheet{"gone", {"png"}},
        text_image("Hello, World", "t1", 8),
        text_image("Hello", "t2", 16, "IBM BIOS"),
        text_image("gyp", "t3", 13, "Liberation Mono"),
        text_image("", "t4", 8),
        text_image("x", "t5", 8, "No Such Font"),
        font,
        broken_font,
        known_font,
        unknown_font,
        text_image("Mono text", "t6", 20, "Mono"),
        gfxproto::SetFont{"IBM BIOS", 12},
        text_image("in the current font", "t7", 12),
        gfxproto::SetFont{"Nope", 8},
        gfxproto::EnsureGlyphs{"abc", "IBM BIOS", 12},
    };
    for (const GfxCommand& request : requests) {
        // Many rows share a kind, so the trace narrows a failure to a kind of request, not to a
        // single row.
        SCOPED_TRACE(request.kind_name());
        // Both engines handle the request before FreeTexture is skipped below, which keeps their
        // states in step for the later rows that ask for the freed image.
        const GraphicsEngine::Outcome real = engine.handle_command(request);
        const GraphicsEngine::Outcome null = null_engine.handle_command(request);
        // A command that is not a request has no answer to compare (the null engine acks it).
        if (std::holds_alternative<gfxproto::FreeTexture>(request.as_variant())) continue;
        // Stops the test when only one side replied, since the comparison below dereferences both.
        // Two missing replies count as equal.
        ASSERT_EQ(real.reply.has_value(), null.reply.has_value());
        if (real.reply)
            EXPECT_EQ(gfxproto::render_event(*null.reply), gfxproto::render_event(*real.reply));
    }
}

// Shaders are known by name: a layer or sprite may only use one the game created, and images of
// its parameters must be loaded, as the renderer and the engine require.
TEST(NullGraphicsEngine, ShaderBindingsNeedTheShaderAndTheirImages) {
    // One engine lives through the whole test: the same bindings are refused first and accepted
    // once the shader or image exists.
    NullGraphicsEngine engine;
    // Turns an outcome into comparable text. A missing reply becomes "none", which also differs
    // from the ack, so the refusals are checked for their message too.
    const auto reply = [&](GfxCommand command) {
        const GraphicsEngine::Outcome outcome = engine.handle_command(std::move(command));
        return outcome.reply ? gfxproto::render_event(*outcome.reply) : std::string("none");
    };
    const std::string ack = gfxproto::render_event(ev::Ack{});
    EXPECT_NE(reply(gfxproto::SetSpriteShader{3, "glow", {}, {}}), ack);
    // Repeating the request also shows that the refused one did not register the shader.
    EXPECT_NE(reply(gfxproto::SetSpriteShader{3, "glow", {}, {}}).find("Shader 'glow' not found"),
              std::string::npos);
    EXPECT_EQ(reply(gfxproto::CreateShader{"glow", "fn main() {}", {}, {}, {}}), ack);
    EXPECT_EQ(reply(gfxproto::SetSpriteShader{3, "glow", {}, {}}), ack);
    // A layer binding without a shader name is acknowledged, with no images to look up.
    EXPECT_EQ(reply(gfxproto::SetLayerShader{1, std::nullopt, {}, {}}), ack);
    // The shader exists by now, so the refusal is about the image. The parameter is passed as
    // "mask" and reported as "@mask".
    EXPECT_NE(reply(gfxproto::SetLayerShader{1, "glow", {}, {{"mask", "stars"}}})
                  .find("Image 'stars' not found for shader parameter '@mask'"),
              std::string::npos);
    (void)engine.handle_command(gfxproto::CreateTexture{"stars", 4, 4, 1});
    EXPECT_EQ(reply(gfxproto::SetLayerShader{1, "glow", {}, {{"mask", "stars"}}}), ack);
    // The image was created as "stars", so image parameters are found whatever the case of the
    // name.
    EXPECT_EQ(reply(gfxproto::SetLayerShader{1, "glow", {}, {{"mask", "Stars"}}}), ack);
}

TEST(NullGraphicsEngine, AWindowRequestIsReadyAtTheSizeAskedFor) {
    NullGraphicsEngine engine;
    gfxproto::CreateWindow window;
    window.width = 320;
    window.height = 200;
    const GraphicsEngine::Outcome outcome = engine.handle_command(window);
    ASSERT_TRUE(outcome.reply.has_value());
    // get_if gives null when the reply is some other event, and the assertion after it ends the
    // test before `ready` is used.
    const auto* ready = std::get_if<ev::Ready>(&*outcome.reply);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->width, 320u);
    EXPECT_EQ(ready->height, 200u);
    EXPECT_EQ(ready->is_mobile, false);
    EXPECT_TRUE(outcome.events.empty());
}

TEST(NullGraphicsEngine, EveryOtherCommandIsAcknowledgedAndDrawsNothing) {
    NullGraphicsEngine engine;
    // The loop copies each command because the elements of an initializer list are const and the
    // call below moves its argument.
    for (GfxCommand command : {GfxCommand(gfxproto::Cls{}), GfxCommand(gfxproto::Print{}),
                               GfxCommand(gfxproto::Shutdown{})}) {
        const GraphicsEngine::Outcome outcome = engine.handle_command(std::move(command));
        ASSERT_TRUE(outcome.reply.has_value());
        EXPECT_TRUE(std::holds_alternative<ev::Ack>(*outcome.reply));
    }
    // The last command in the loop was Shutdown, so these calls also show that the engine still
    // answers after it and has queued no events.
    engine.render_frame();
    engine.present();
    engine.collect_pixel_reads();
    EXPECT_TRUE(engine.take_pending_events().empty());
    EXPECT_TRUE(engine.poll_events().empty());
}

TEST(NullGraphicsEngine, FramesNestAndCloseDownToZero) {
    NullGraphicsEngine engine;
    (void)engine.handle_command(gfxproto::BeginFrame{});
    (void)engine.handle_command(gfxproto::BeginFrame{});
    EXPECT_EQ(engine.frame_depth(), 2u);
    (void)engine.handle_command(gfxproto::EndFrame{});
    (void)engine.handle_command(gfxproto::EndFrame{});
    (void)engine.handle_command(gfxproto::EndFrame{});
    // Two begins and three ends: the depth goes 2, 1, 0 and the extra end leaves it at 0 instead
    // of counting below it.
    EXPECT_EQ(engine.frame_depth(), 0u);
}

TEST(NullGraphicsEngine, ALineInputGetsAnEmptyLineAtTheNextPoll) {
    NullGraphicsEngine engine;
    (void)engine.handle_command(gfxproto::StartLineInput{});
    // The answer waits in the engine until this poll, which takes it out: the second poll below
    // finds nothing.
    const std::vector<GfxEvent> events = engine.poll_events();
    ASSERT_EQ(events.size(), 1u);
    const auto* complete = std::get_if<ev::LineInputComplete>(&events[0]);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->text, "");
    EXPECT_TRUE(engine.poll_events().empty());
}

TEST(NullGraphicsEngine, NobodyDeclinesTheExitQuestionOrLogsIn) {
    NullGraphicsEngine engine;
    // With nobody to ask, the exit question is answered yes at once, while the login yields no
    // value rather than empty credentials.
    EXPECT_TRUE(engine.confirm_exit_dialog());
    EXPECT_FALSE(engine.show_login_dialog().has_value());
    EXPECT_EQ(engine.take_profile_report(), "");
}

}  // namespace
}  // namespace velto::gfx
