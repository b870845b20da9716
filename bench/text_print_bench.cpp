// Printing 10,000 ASCII characters in one frame (100 prints of 100 characters, wrapped by
// character) through GfxEngine::handle_command after the font is warmed up, on a renderer that
// keeps its textures but draws nothing: what is measured is the engine's work (layout, atlas
// lookups, the quads of the one deferred drawing), not a renderer's. The target is under 5 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"
#include "veltogfx/renderer/recording_renderer.hpp"

namespace {

using namespace velto::gfx;
namespace gfxproto = velto::gfxproto;

// A canvas that only counts the glyphs it is given.
class CountingCanvas final : public Canvas {
  public:
    void set_color(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void clear() override {}
    void line(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void pixel(std::int32_t, std::int32_t) override {}
    void fill_rect(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
    void clear_rect(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
    void rect(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
    void draw_texture(TextureHandle, std::optional<SourceRect>, DestRect) override {}
    void draw_texture_quad(TextureHandle, std::optional<SourceRect>, const Corners&,
                           const Corners&) override {}
    // The one override that counts. Glyphs drawn through another method would be missing from the
    // total.
    void draw_tinted_glyph(TextureHandle, std::optional<SourceRect>, DestRect, const ColorF&,
                           const ColorF&) override {
        ++glyphs;
    }
    void fill_polygon(std::vector<Point>) override {}
    void draw_textured_polygon(TextureHandle, std::vector<Point>, std::vector<Point>) override {}
    void set_blend(bool) override {}
    // Never reset between frames, so it holds the sum over all iterations.
    std::uint64_t glyphs = 0;
};

// Overrides only the drawing calls and inherits the rest of the renderer's behaviour, textures
// included.
class QuietRenderer final : public RecordingRenderer {
  public:
    // Runs the routine at once on the counting canvas, whatever the target texture. Without this
    // call the engine's drawing code would not run and no glyph would be counted.
    velto::Status draw_to_texture(TextureHandle, DrawingRoutine routine) override {
        routine(canvas);
        return velto::ok_status();
    }
    void queue_clear(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    velto::Status queue_draw_texture(TextureHandle, std::optional<TextureRegion>,
                                     DestRect) override {
        return velto::ok_status();
    }
    // Public so that the benchmark can read the count after its loop.
    CountingCanvas canvas;
};

void BM_PrintTenThousandCharactersInOneFrame(benchmark::State& state) {
    auto owned = std::make_unique<QuietRenderer>();
    // Taken before the move below empties the owning pointer; usable only while the engine keeps
    // the renderer alive.
    QuietRenderer* renderer = owned.get();
    GfxEngine engine(std::move(owned), nullptr, nullptr,
                     FontBackend{freetype_font_facility(), builtin_font_files()});
    gfxproto::CreateWindow window;
    window.width = 640;
    window.height = 480;
    window.scale_x = 1;
    window.scale_y = 1;
    (void)engine.handle_command(window);
    (void)engine.handle_command(gfxproto::SetFont{"IBM EGA 8x8", 8});

    gfxproto::Print print;
    // Cycles through the 94 printable characters from '!' to '~', leaving out the space. As 7 and
    // 94 share no factor, the first 94 are all different and the last 6 repeat the start: i = 1
    // gives code 40, and so does i = 95.
    for (int i = 0; i < 100; ++i) print.text.push_back(char(' ' + 1 + (i * 7) % 94));
    print.font_name = "IBM EGA 8x8";
    print.font_size = 8;
    print.fg_color = 15;
    print.x = 0;
    print.y = 0;
    // Each iteration is one whole frame. The print command is built beforehand and only its y
    // changes, so making the text is not timed.
    for (auto _ : state) {
        (void)engine.handle_command(gfxproto::BeginFrame{});
        for (int i = 0; i < 100; ++i) {
            // Keeps the starting row inside the 480-pixel window: i = 47 gives 470, i = 48 starts
            // again at 0, and i = 99 gives 30.
            print.y = (i % 48) * 10;
            (void)engine.handle_command(print);
        }
        (void)engine.handle_command(gfxproto::EndFrame{});
        (void)renderer->take_calls();
    }
    // The total divided by the frames. It reads 10,000 when each character is drawn as one tinted
    // glyph, so another figure shows that the work measured has changed.
    state.counters["glyphs/frame"] =
        benchmark::Counter(double(renderer->canvas.glyphs) / double(state.iterations()));
}
BENCHMARK(BM_PrintTenThousandCharactersInOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
