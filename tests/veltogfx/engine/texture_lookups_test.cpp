// The image lookups of single commands: what a textured polygon samples and what a Cls clears
// into, with the log lines of the latter.
#include <gtest/gtest.h>

#include "engine/engine_fixture.hpp"
#include "veltobase/log.hpp"
#include "veltogfx/engine/commands.hpp"

namespace velto::gfx::test {
namespace {

// Each test starts with one 2 x 2 image, "HERO", whose 16 bytes are all 9, so any of its pixels
// reads back as Rgba{9, 9, 9, 9}.
class TextureLookups : public EngineTest {
  protected:
    TextureLookups() {
        engine->textures().insert_pixels(*renderer, "HERO",
                                         ImageData{Pixels(2 * 2 * 4, 9), 2, 2, {}, {}, {}});
    }
};

TEST_F(TextureLookups, PolygonSamplesTheImagesRenderTarget) {
    // No name and an unknown name give the same empty result, so a caller can't tell the two apart
    // from it.
    EXPECT_EQ(polygon_texture(*engine, std::nullopt), std::nullopt);
    EXPECT_EQ(polygon_texture(*engine, "NOBODY"), std::nullopt);
    const auto texture = polygon_texture(*engine, "HERO");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture, engine->textures().render_target("HERO"));
    // The far corner of the 2 x 2 image shows that the handle leads to the inserted pixels.
    EXPECT_EQ(renderer->pixel(*texture, 1, 1), (Rgba{9, 9, 9, 9}));
}

TEST_F(TextureLookups, ClsTargetIsTheSpriteTextureAndTheLookupIsLogged) {
    log::set_max_level(log::MaxLevel::debug);
    struct Case {
        std::optional<std::string> name;
        bool found;
        std::string line_start;  // empty: no line
    };
    const Case cases[] = {
        {std::nullopt, false, ""},
        {"NOBODY", false, "[veltogfx::commands] Warning: CLS TOIMAGE: texture 'NOBODY' not found!"},
        {"HERO", true, "[veltogfx::commands] CLS TOIMAGE: found texture 'HERO' -> "},
        // Image names fold case.
        {"hEro", true, "[veltogfx::commands] CLS TOIMAGE: found texture 'hEro' -> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        // A fresh capture for each case keeps an earlier case's line out of this one's count.
        log::Capture capture;
        const auto texture = cls_target_texture(*engine, c.name);
        EXPECT_EQ(texture.has_value(), c.found);
        if (c.found) {
            // Reading the name here relies on the table: a case marked found must have one.
            EXPECT_EQ(texture, engine->textures().sprite_texture(*c.name));
        }
        const std::vector<log::CapturedLine> lines = capture.take();
        if (c.line_start.empty()) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // Stops the test before lines[0] is read from an empty list.
        ASSERT_EQ(lines.size(), 1u);
        // rfind from position 0 can match only at the start, so this is a prefix test; what
        // follows "-> " is left open.
        EXPECT_EQ(lines[0].text.rfind(c.line_start, 0), 0u) << lines[0].text;
    }
    log::set_max_level(log::MaxLevel::warn);
}

}  // namespace
}  // namespace velto::gfx::test
