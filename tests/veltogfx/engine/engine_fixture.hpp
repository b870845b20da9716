// An engine on the software renderer with its window open, and the helpers the engine tests
// share: running a command, reading a layer's pixels, filling a texture.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "software_renderer/software_renderer.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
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

class EngineTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kWidth = 8;
    static constexpr std::uint32_t kHeight = 6;

    EngineTest() {
        auto owned = std::make_unique<SoftwareRenderer>();
        renderer = owned.get();
        engine = std::make_unique<GfxEngine>(std::move(owned));
        gfxproto::CreateWindow window;
        window.title = "test";
        window.width = kWidth;
        window.height = kHeight;
        window.scale_x = 1;
        window.scale_y = 1;
        EXPECT_TRUE(engine->handle_command(window).reply.has_value());
        (void)renderer->take_calls();
    }

    GraphicsEngine::Outcome run(GfxCommand command) {
        return engine->handle_command(std::move(command));
    }

    // The layer's shown pixel.
    Rgba front_pixel(LayerId layer, std::uint32_t x, std::uint32_t y) {
        const auto texture = engine->layers().front_texture(layer);
        if (!texture) {
            ADD_FAILURE() << "layer " << int(layer) << " has no front texture";
            return {};
        }
        return renderer->pixel(*texture, x, y).value_or(Rgba{});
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
