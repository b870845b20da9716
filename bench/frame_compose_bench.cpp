// Composing one frame of 2,000 sprites on four layers (eight sprite sheets, some sprites
// rotated or flipped) through GfxEngine::render_frame, on a renderer that only keeps its
// textures: what is measured is the engine's work (the sprite table's draw list, its sort, the
// lookups and the draw items), not a renderer's. The target is well under 1 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/renderer/recording_renderer.hpp"

namespace {

using namespace velto::gfx;
namespace gfxproto = velto::gfxproto;

// Draw items and their state changes cost nothing here.
class QuietRenderer final : public RecordingRenderer {
  public:
    void queue_clear(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
    velto::Status queue_draw_texture(TextureHandle, std::optional<TextureRegion>,
                                     DestRect) override {
        ++items;
        return velto::ok_status();
    }
    velto::Status queue_draw_texture_region(TextureHandle, std::optional<TextureRegion>,
                                            const Corners&, const Corners&) override {
        ++items;
        return velto::ok_status();
    }
    void set_texture_alpha(TextureHandle, std::uint8_t) override {}
    void set_texture_flag(TextureHandle, bool) override {}
    void set_current_sprite(std::optional<std::uint16_t>) override {}
    void set_current_layer(std::optional<std::uint8_t>) override {}
    bool has_sprite_shader(std::uint16_t) const override { return false; }
    std::uint64_t items = 0;
};

void BM_ComposeFrame(benchmark::State& state) {
    auto owned = std::make_unique<QuietRenderer>();
    QuietRenderer* renderer = owned.get();
    GfxEngine engine(std::move(owned));
    gfxproto::CreateWindow window;
    window.width = 640;
    window.height = 480;
    window.scale_x = 1;
    window.scale_y = 1;
    (void)engine.handle_command(window);
    for (LayerId layer = 1; layer < 4; ++layer)
        engine.layers().ensure_layer(*renderer, layer, 640, 480);
    std::vector<std::string> sheets;
    for (int sheet = 0; sheet < 8; ++sheet) {
        sheets.push_back("SHEET" + std::to_string(sheet));
        ImageData pixels{Pixels(std::size_t{96} * 64 * 4, 255), 96, 64, 32, 32};
        engine.textures().insert_pixels(*renderer, sheets.back(), std::move(pixels));
    }
    for (std::uint16_t id = 0; id < 2000; ++id) {
        gfxproto::SetSprite sprite;
        sprite.id = id;
        sprite.texture = sheets[id % 8];
        sprite.layer = std::uint8_t(id % 4);
        sprite.z_order = std::int32_t((id * 7919) % 13);
        sprite.x = float(id % 640);
        sprite.y = float((id * 3) % 480);
        sprite.frame = id % 6;
        sprite.rotate = id % 5 == 0 ? 30.0f : 0.0f;
        sprite.flip_x = id % 7 == 0;
        sprite.visible = true;
        (void)engine.handle_command(sprite);
    }
    for (auto _ : state) {
        engine.render_frame();
        (void)renderer->take_calls();
    }
    state.counters["items/frame"] =
        benchmark::Counter(double(renderer->items) / double(state.iterations()));
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
