// The presented surface as the window shows it, taken with xwd from the X server: upright, and
// filling the window again after a resize and a new configuration.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "gpu_fixture.hpp"

namespace velto::gfx::gpu::test {
namespace {

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Pixels rgba;  // alpha 255
    bool operator==(const Picture&) const = default;
};

// A plain-text (P3) picture.
Picture read_ppm(const std::string& path) {
    std::ifstream in(path);
    std::string magic;
    in >> magic;
    auto next = [&]() {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        unsigned value = 0;
        in >> value;
        return value;
    };
    Picture picture;
    picture.width = next();
    picture.height = next();
    next();  // maximum value, 255
    for (std::uint32_t i = 0; i < picture.width * picture.height; ++i) {
        for (int c = 0; c < 3; ++c) picture.rgba.push_back(static_cast<std::uint8_t>(next()));
        picture.rgba.push_back(255);
    }
    return picture;
}

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

std::uint32_t big_endian(const std::string& data, std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(data[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(data[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(data[at + 2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(data[at + 3])};
}

// The window as the X server shows it, through xwininfo and xwd; empty when that fails.
Picture screenshot(const std::string& title) {
    const std::string info = run("xwininfo -name '" + title + "' 2>/dev/null");
    const std::size_t id_at = info.find("Window id: ");
    if (id_at == std::string::npos) return {};
    const std::string id = info.substr(id_at + 11, info.find(' ', id_at + 11) - id_at - 11);
    const std::string path =
        ::testing::TempDir() + "velto_window_" + std::to_string(::getpid()) + ".xwd";
    run("xwd -silent -id " + id + " -out " + path);
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 100) return {};
    auto field = [&](int index) { return big_endian(data, static_cast<std::size_t>(index) * 4); };
    const std::uint32_t header_size = field(0);
    const std::uint32_t width = field(4);
    const std::uint32_t height = field(5);
    const std::uint32_t byte_order = field(7);
    const std::uint32_t bits_per_pixel = field(11);
    const std::uint32_t bytes_per_line = field(12);
    const std::uint32_t masks[3] = {field(14), field(15), field(16)};
    const std::uint32_t colours = field(19);
    const std::size_t pixels_at = header_size + std::size_t{colours} * 12;
    if (bits_per_pixel != 32 || data.size() < pixels_at + std::size_t{bytes_per_line} * height)
        return {};
    Picture picture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = pixels_at + std::size_t{y} * bytes_per_line + std::size_t{x} * 4;
            std::uint32_t value = 0;
            for (int b = 0; b < 4; ++b) {
                const std::uint32_t byte =
                    static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(b)]);
                value |= byte_order == 0 ? byte << (8 * b) : byte << (8 * (3 - b));
            }
            for (std::uint32_t mask : masks) {
                const int shift = __builtin_ctz(mask);
                picture.rgba.push_back(static_cast<std::uint8_t>((value & mask) >> shift));
            }
            picture.rgba.push_back(255);
        }
    }
    return picture;
}

// Fails at the first pixel where two pictures of one size differ.
void expect_same_pixels(const Picture& shown, const Picture& expected) {
    for (std::uint32_t i = 0; i < expected.width * expected.height; ++i) {
        ASSERT_EQ(
            std::vector<std::uint8_t>(shown.rgba.begin() + i * 4, shown.rgba.begin() + i * 4 + 4),
            std::vector<std::uint8_t>(expected.rgba.begin() + i * 4,
                                      expected.rgba.begin() + i * 4 + 4))
            << "pixel " << i % expected.width << ", " << i / expected.width;
    }
}

class WindowScreenshotTest : public GpuTest {
  protected:
    WindowScreenshotTest() {
        hidden_window_ = false;
        window_size_ = {24, 16};
    }

    std::string title() const { return "gpu test " + std::to_string(::getpid()); }

    // Presents frames drawn by `draw` until the window shows `expected` (other tests' windows may
    // cover ours for a while); the last screenshot taken. `into_window` asks for frames drawn
    // straight into the window's back buffer.
    Picture present_until_shown(const std::function<void(Texture)>& draw, const Picture& expected,
                                bool into_window = false) {
        // On a busy machine the X server may take seconds to map the window, and xwd may miss it
        // now and then, so keep trying until a deadline and keep the last picture it gave.
        Picture shown;
        move_to_the_display_corner();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            SurfaceTexture frame = surface_->get_current_texture(into_window);
            if (!frame.texture()) return shown;
            // Vulkan draws every frame into the surface texture and copies it to the window.
            EXPECT_EQ(frame.in_window(), into_window && !on_vulkan());
            draw(frame.texture());
            frame.present();
            SDL_RaiseWindow(SDL_GetWindowFromID(window_->id()));
            std::vector<window::RawEvent> events;
            loop_->pump(std::chrono::milliseconds(10), events);
            if (Picture taken = screenshot(title()); taken.width != 0) shown = std::move(taken);
            if (shown == expected) return shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return shown;
    }

    // Tests running beside this one open their windows at the top left of the same display;
    // the bottom right corner keeps ours in view.
    void move_to_the_display_corner() {
        SDL_Window* window = SDL_GetWindowFromID(window_->id());
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) != 0) return;
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        SDL_SetWindowPosition(window, mode.w - width - 8, mode.h - height - 8);
    }

    void configure(std::uint32_t width, std::uint32_t height) {
        surface_->configure(*device_,
                            {.usage = texture_usage::render_attachment | texture_usage::copy_src,
                             .format = TextureFormat::rgba8unorm,
                             .width = width,
                             .height = height});
    }
};
VELTO_ON_EACH_GPU_BACKEND(WindowScreenshotTest);

TEST_P(WindowScreenshotTest, ShowsThePresentedSurfaceUpright) {
    const Picture reference = read_ppm(std::string(VELTO_TEST_DATA_DIR) + "/window/upright.ppm");
    ASSERT_EQ(reference.width, 24u);
    configure(24, 16);
    const Texture image = make_texture(reference.width, reference.height, reference.rgba);
    const Picture shown = present_until_shown(
        [&](Texture target) { draw_textured(target, image, std::nullopt); }, reference);
    ASSERT_EQ(shown.width, reference.width);
    ASSERT_EQ(shown.height, reference.height);
    expect_same_pixels(shown, reference);

    // After a resize, a surface configured to the new size fills the whole window.
    window_->set_size(40, 30);
    std::vector<window::RawEvent> events;
    loop_->pump(std::chrono::milliseconds(10), events);
    ASSERT_EQ(window_->drawable_size(), (window::PixelSize{40, 30}));
    configure(40, 30);
    Picture teal{40, 30, {}};
    for (int i = 0; i < 40 * 30; ++i) teal.rgba.insert(teal.rgba.end(), {0, 128, 255, 255});
    const Picture refitted = present_until_shown(
        [&](Texture target) {
            clear(target, {0, 128.0 / 255.0, 1, 1});
        },
        teal);
    EXPECT_EQ(refitted, teal);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// Drawn straight into the window, a frame must come out as the off-screen route shows it: upright,
// with viewports and scissor rectangles counted from the top left.
TEST_P(WindowScreenshotTest, FrameDrawnIntoTheWindowIsUprightWithItsRectangles) {
    configure(24, 16);
    // A 12 x 8 image whose every texel differs: in the top-left quarter, any flip shows.
    Pixels gradient;
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 12; ++x) {
            gradient.insert(gradient.end(), {static_cast<std::uint8_t>(x * 20),
                                             static_cast<std::uint8_t>(y * 30), 200, 255});
        }
    }
    const Texture image = make_texture(12, 8, gradient);
    Picture expected{24, 16, {}};
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 24; ++x) {
            if (x < 12 && y < 8) {
                expected.rgba.insert(expected.rgba.end(), gradient.begin() + (y * 12 + x) * 4,
                                     gradient.begin() + (y * 12 + x) * 4 + 4);
            } else if (x >= 16 && y >= 12) {
                expected.rgba.insert(expected.rgba.end(), {255, 0, 0, 255});
            } else {
                expected.rgba.insert(expected.rgba.end(), {0, 0, 255, 255});
            }
        }
    }
    const RenderPipeline textured = textured_pipeline(std::nullopt);
    const BindGroup image_group = textured_group(image);
    const Buffer quad = vertex_buffer({-1, 1, 0, 0, 1, 1,  1, 0, -1, -1, 0, 1,  //
                                       1,  1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1});
    const RenderPipeline colored = colored_pipeline(std::nullopt);
    const BindGroup red = colored_group(uniform_buffer({1, 0, 0, 1}));
    const Buffer cover = vertex_buffer({-1, 1, 1, 1, -1, -1, 1, 1, 1, -1, -1, -1});
    const Picture shown = present_until_shown(
        [&](Texture target) {
            CommandEncoder encoder = device_->create_command_encoder("into_window");
            {
                RenderPass pass = encoder.begin_render_pass(
                    {.label = "into_window",
                     .color_attachment = {
                         device_->create_view(target), LoadOp::clear, {0, 0, 1, 1}}});
                pass.set_viewport(0, 0, 12, 8, 0, 1);
                pass.set_pipeline(textured);
                pass.set_bind_group(0, image_group);
                pass.set_vertex_buffer(0, {quad});
                pass.draw(6);
                pass.set_viewport(0, 0, 24, 16, 0, 1);
                pass.set_scissor_rect(16, 12, 8, 4);
                pass.set_pipeline(colored);
                pass.set_bind_group(0, red);
                pass.set_vertex_buffer(0, {cover});
                pass.draw(6);
            }
            const CommandBuffer commands = encoder.finish();
            device_->queue().submit(std::span(&commands, 1));
        },
        expected, true);
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    expect_same_pixels(shown, expected);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// The window's back buffer is only drawn into; a frame that must be read back takes the
// off-screen texture. Vulkan offers no back buffer: its frames can always be read back.
TEST_P(WindowScreenshotTest, WindowFrameCannotBeCopiedFrom) {
    configure(24, 16);
    {
        SurfaceTexture frame = surface_->get_current_texture(true);
        ASSERT_EQ(frame.in_window(), !on_vulkan());
        (void)read_back(frame.texture(), 24, 16);
        EXPECT_EQ(error_count() > 0, !on_vulkan()) << errors_text();
    }
    forget_errors();
    SurfaceTexture frame = surface_->get_current_texture();
    EXPECT_FALSE(frame.in_window());
    clear(frame.texture(), {0, 1, 0, 1});
    EXPECT_EQ(read_back(frame.texture(), 1, 1), (Pixels{0, 255, 0, 255}));
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

}  // namespace
}  // namespace velto::gfx::gpu::test
