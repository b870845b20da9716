/*
 * Opens a renderer on a small window for each test, with its log, clock and device limits under
 * the test's control, and takes it down again. The overrides are installed before the renderer is
 * created, and the renderer is destroyed before they are reset. The wrappers report a failed call
 * as a test failure and return an empty value, so the test runs on. Pixels are tightly packed,
 * four bytes a texel, row by row from the top.
 */
#include "renderer_fixture.hpp"

#include "veltogfx/gpu_backend.hpp"

namespace velto::gfx::test {

Bytes solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    Bytes out;
    // The width is widened first, so the product is not computed in 32 bits.
    out.reserve(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        out.insert(out.end(), rgba.begin(), rgba.end());
    }
    return out;
}

std::array<std::uint8_t, 4> texel(const Bytes& pixels, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y) {
    // For width 64, texel (4, 4) starts at byte (4 x 64 + 4) x 4 = 1040. at() throws past the end
    // of the image, but an x beyond the width lands in a later row unnoticed.
    const std::size_t at = (std::size_t{y} * width + x) * 4;
    return {pixels.at(at), pixels.at(at + 1), pixels.at(at + 2), pixels.at(at + 3)};
}

Bytes pattern(std::uint32_t width, std::uint32_t height) {
    Bytes out;
    out.reserve(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Coordinates are cut to 8 bits, so the pattern repeats after 256 texels. Texel (3, 5)
            // is (3, 5, 6, 255).
            out.insert(out.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                   static_cast<std::uint8_t>(x ^ y), 255});
        }
    }
    return out;
}

std::vector<std::string> trace_lines(const std::vector<gpu::testing::TraceOp>& kept) {
    std::vector<std::string> lines;
    // The whole trace is taken, so entries filtered out here are not there for a second call.
    for (const auto& entry : gpu::testing::take_trace()) {
        if (std::find(kept.begin(), kept.end(), entry.op) != kept.end()) {
            lines.push_back(gpu::testing::describe(entry));
        }
    }
    return lines;
}

void GpuRendererTest::SetUp() {
    VELTO_REQUIRE_DISPLAY();
    set_gpu_backend(backend_choice(backend()));
    // Capture starts before the renderer exists, so its first records are caught too.
    log_.emplace();
    gpu::testing::set_present_clock(&clock_);
    gpu::testing::set_max_texture_size_override(max_texture_size_);
    gpu::testing::set_surface_capabilities_override(capabilities_);
    renderer_.emplace(into_window_);
    const auto metrics =
        renderer_->create_window(width_, height_, 1.0f, 1.0f, "renderer test", false);
    ASSERT_TRUE(metrics.ok()) << metrics.error();
    // The traces that tests read hold their frames' work, not the start's late warm-up.
    renderer_->finish_start_pipelines();
}

void GpuRendererTest::TearDown() {
    // The renderer goes first, while the clock and the log capture it was running with still
    // exist.
    renderer_.reset();
    gpu::testing::reset();
    log_.reset();
    set_gpu_backend(std::nullopt);
}

TextureHandle GpuRendererTest::target(std::uint32_t width, std::uint32_t height) {
    const auto made = renderer_->clear_rt(width, height);
    EXPECT_TRUE(made.ok()) << made.error();
    // The default handle lets the test go on after the failure is recorded.
    return made.value_or(TextureHandle{});
}

TextureHandle GpuRendererTest::texture(std::uint32_t width, std::uint32_t height,
                                       const Bytes& pixels) {
    const auto made = renderer_->texture_from_pixels(width, height, pixels);
    EXPECT_TRUE(made.ok()) << made.error();
    return made.value_or(TextureHandle{});
}

Bytes GpuRendererTest::read(TextureHandle texture, std::optional<TextureRegion> region) {
    const auto pixels = renderer_->read_pixels(texture, region);
    EXPECT_TRUE(pixels.ok()) << pixels.error();
    return pixels.value_or(Bytes{});
}

void GpuRendererTest::draw(TextureHandle target, const std::function<void(Canvas&)>& routine) {
    const Status drawn = renderer_->draw_to_texture(target, routine);
    EXPECT_TRUE(drawn.ok()) << drawn.error();
}

Bytes GpuRendererTest::surface() {
    auto pixels = renderer_->read_surface();
    EXPECT_TRUE(pixels.ok()) << pixels.error();
    return pixels.value_or(Bytes{});
}

std::array<std::uint8_t, 4> GpuRendererTest::surface_at(std::uint32_t x, std::uint32_t y) {
    // Rows are as wide as the physical surface, which differs from the logical width once the
    // window is scaled. Each call reads back the whole surface.
    return texel(surface(), renderer_->physical_size().value().width, x, y);
}

std::vector<std::string> GpuRendererTest::renderer_records() {
    constexpr std::string_view kTag = "[veltogfx::gpu_renderer] ";
    std::vector<std::string> out;
    for (const auto& line : log_->take()) {
        // Searching from position 0 accepts the tag only at the start of a line; lines from other
        // targets are taken and dropped.
        if (line.text.rfind(kTag, 0) == 0) {
            // The extra 1 cuts the line's last character, its line end, so tests compare the bare
            // message.
            out.push_back(line.text.substr(kTag.size(), line.text.size() - kTag.size() - 1));
        }
    }
    return out;
}

}  // namespace velto::gfx::test
