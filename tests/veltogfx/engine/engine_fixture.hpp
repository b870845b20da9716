// An engine on the software renderer with its window open, and the helpers the engine tests
// share: running a command, reading a layer's pixels, filling a texture.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "software_renderer/software_renderer.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"
#include "veltogfx/profiler.hpp"

namespace velto::gfx::test {

namespace ev = gfxproto::event;
using gfxproto::GfxCommand;
using gfxproto::GfxEvent;

// Profiling on for a scope, with no start-up phases, put back as it was.
class ProfilingOn {
  public:
    ProfilingOn() : was_(Profiler::enabled()) {
        profiler_testing::set_profiling(true);
        profiler_testing::clear_startup_phases();
    }
    ~ProfilingOn() {
        profiler_testing::clear_startup_phases();
        profiler_testing::set_profiling(was_);
    }
    ProfilingOn(const ProfilingOn&) = delete;
    ProfilingOn& operator=(const ProfilingOn&) = delete;

  private:
    bool was_;
};

inline gfxproto::CreateWindow window_command(std::uint32_t width, std::uint32_t height,
                                             float scale_x, float scale_y,
                                             std::string title = "test", bool fullscreen = false) {
    gfxproto::CreateWindow window;
    window.title = std::move(title);
    window.width = width;
    window.height = height;
    window.scale_x = scale_x;
    window.scale_y = scale_y;
    window.fullscreen = fullscreen;
    return window;
}

class EngineTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kWidth = 8;
    static constexpr std::uint32_t kHeight = 6;

    EngineTest() {
        auto owned = std::make_unique<SoftwareRenderer>();
        renderer = owned.get();
        engine = std::make_unique<GfxEngine>(std::move(owned), sdl_decode_image);
        EXPECT_TRUE(engine->handle_command(window_command(kWidth, kHeight, 1, 1)).reply);
        (void)renderer->take_calls();
    }

    GraphicsEngine::Outcome run(GfxCommand command) {
        return engine->handle_command(std::move(command));
    }

    // The layer's shown pixel, as the next frame shows it: text batched for the layer first.
    Rgba front_pixel(LayerId layer, std::uint32_t x, std::uint32_t y) {
        engine->flush_text(layer);
        const auto texture = engine->layers().front_texture(layer);
        if (!texture) {
            ADD_FAILURE() << "layer " << int(layer) << " has no front texture";
            return {};
        }
        return renderer->pixel(*texture, x, y).value_or(Rgba{});
    }

    // One pixel drawn on the layer through the engine.
    void plot(LayerId layer, std::int32_t x, std::int32_t y, Rgba color) {
        engine->draw_on_layer(layer, [&](Canvas& canvas) {
            canvas.set_color(color[0], color[1], color[2], color[3]);
            canvas.pixel(x, y);
        });
    }

    // The whole layer drawn in one colour through the engine.
    void paint(LayerId layer, Rgba color) {
        engine->draw_on_layer(layer, [&](Canvas& canvas) {
            canvas.set_color(color[0], color[1], color[2], color[3]);
            canvas.clear();
        });
    }

    // Fills the texture with one colour, replacing what was there.
    void fill(TextureHandle texture, Rgba color) {
        ASSERT_TRUE(renderer
                        ->draw_to_texture(texture,
                                          [&](Canvas& canvas) {
                                              canvas.set_color(color[0], color[1], color[2],
                                                               color[3]);
                                              canvas.clear();
                                          })
                        .ok());
    }

    // How many recorded calls start with `prefix`.
    std::size_t calls_starting(std::string_view prefix) const {
        std::size_t count = 0;
        for (const std::string& call : renderer->calls()) count += call.rfind(prefix, 0) == 0;
        return count;
    }

    SoftwareRenderer* renderer = nullptr;
    std::unique_ptr<GfxEngine> engine;
};

inline constexpr Rgba kRed{255, 0, 0, 255};
inline constexpr Rgba kGreen{0, 255, 0, 255};
inline constexpr Rgba kBlue{0, 0, 255, 255};
inline constexpr Rgba kClear{0, 0, 0, 0};

}  // namespace velto::gfx::test
