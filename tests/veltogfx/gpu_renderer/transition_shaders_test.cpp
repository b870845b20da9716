// The engine's screen-transition shaders on the real renderer: each one compiles through the
// translator, and a layer drawn through it shows the layer at progress 0 and the destination
// (the colour, or the target image) at progress 1, read back from the window.
#include "renderer_fixture.hpp"
#include "veltogfx/engine/transitions.hpp"

namespace velto::gfx::test {
namespace {

using Texel = std::array<std::uint8_t, 4>;

class TransitionShaders : public GpuRendererTest {
  protected:
    // The window after one frame of the layer texture drawn over the whole screen through the
    // layer's shader.
    Texel shown(TextureHandle layer, std::uint32_t x, std::uint32_t y) {
        renderer_->queue_clear(0, 0, 0, 255);
        renderer_->set_current_layer(0);
        EXPECT_TRUE(
            renderer_->queue_draw_texture(layer, std::nullopt, {0, 0, width_, height_}).ok());
        renderer_->set_current_layer(std::nullopt);
        renderer_->present();
        return surface_at(x, y);
    }
};
VELTO_ON_EACH_GPU_BACKEND(TransitionShaders);

TEST_P(TransitionShaders, EachEffectShowsTheLayerAtTheStartAndTheDestinationAtTheEnd) {
    const TextureHandle layer = texture(width_, height_, solid(width_, height_, {200, 0, 0, 255}));
    const TextureHandle image = texture(4, 4, solid(4, 4, {0, 180, 0, 255}));
    const Texel red{200, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 180, 0, 255};
    for (const TransitionEffect& effect : transition_effects()) {
        SCOPED_TRACE(std::string(effect.shader));
        ASSERT_TRUE(renderer_
                        ->create_shader(effect.shader, effect.wgsl, transition_param_slots(), {},
                                        transition_param_defaults())
                        .ok());
        // A melting column has slid down only part of the way at the end: the top row shows
        // the destination, as every row of the other effects does.
        const std::uint32_t y = effect.shader == "_cls_melt" ? 0 : height_ / 2;
        for (const bool use_image : {false, true}) {
            SCOPED_TRACE(use_image ? "to an image" : "to a colour");
            ASSERT_TRUE(renderer_
                            ->set_layer_shader(0, effect.shader,
                                               {{"progress", 0.0f},
                                                {"target_b", 1.0f},
                                                {"use_target_image", use_image ? 1.0f : 0.0f}},
                                               {})
                            .ok());
            if (use_image) ASSERT_TRUE(renderer_->set_layer_shader_target_texture(0, image).ok());
            EXPECT_EQ(shown(layer, 5, y), red);
            EXPECT_EQ(shown(layer, width_ - 3, height_ - 2), red);
            ASSERT_TRUE(renderer_->update_layer_shader_params(0, {{"progress", 1.0f}}, 0).ok());
            EXPECT_EQ(shown(layer, 5, y), use_image ? green : blue);
        }
        ASSERT_TRUE(renderer_->set_layer_shader(0, std::nullopt, {}, {}).ok());
    }
}

}  // namespace
}  // namespace velto::gfx::test
