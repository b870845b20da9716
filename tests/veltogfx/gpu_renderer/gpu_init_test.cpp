// GPU start-up as `create_window` runs it: the "[gpu-init]" lines on their streams, the back-end
// choice, the surface format and usage, the progress bar, and start without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "renderer_fixture.hpp"
#include "veltogfx/gpu_backend.hpp"

namespace velto::gfx::test {
namespace {

using log::CapturedLine;
using log::Stream;

// An alternation over the four units with an optional fraction, so "15.5µs" and "2s" match but
// "15.µs" does not. The groups serve only the alternation; no caller reads what they capture.
const char* const kDuration = R"([0-9]+(\.[0-9]+)?(s|ms|µs|ns))";

// One line wanted from the start-up log. The pattern is a regular expression for the line without
// its newline, so brackets, parentheses and plus signs meant literally must be escaped.
struct ExpectedLine {
    Stream stream;
    std::string pattern;
};

// The start-up lines in order, each on its stream, and no GPU error among them.
void expect_init_lines(const std::vector<CapturedLine>& captured, Stream out_stream,
                       const std::string& inner_size, gpu::Backend backend) {
    // A std::string, because the raw literals below are joined to it with +, which two plain C
    // strings do not allow.
    const std::string d = kDuration;
    // Entry i is matched against captured line i, so the order here is part of the check. The
    // shader compiler and "Selected" entries stay on the error stream whatever the caller passes;
    // the others follow `out_stream`.
    const std::vector<ExpectedLine> expected = {
        {Stream::err, R"(\[gpu-init\] DX12 shader compiler: StaticDxc)"},
        {out_stream, R"(\[gpu-init\] Instance: )" + d},
        {out_stream, R"(\[gpu-init\] Surface: )" + d},
        {out_stream, R"(\[gpu-init\] Adapter: )" + d},
        {Stream::err, R"(\[gpu-init\] Selected: .+ \()" + std::string(gpu::debug_name(backend)) +
                          R"(, [A-Za-z]+\))"},
        {out_stream, R"(\[gpu-init\] Device: )" + d},
        {out_stream, R"(\[gpu-init\] Window inner_size: )" + inner_size + ", scale_factor: 1"},
        {out_stream, R"(\[gpu-init\] Surface config: )" + d},
        {out_stream, R"(\[gpu-init\] Max texture size: [0-9]+)"},
        {out_stream, R"(\[gpu-init\] Pipelines \+ warmup: )" + d},
        {out_stream, R"(\[gpu-init\] Total: )" + d},
    };
    std::vector<CapturedLine> lines;
    for (const auto& line : captured) {
        // rfind with position 0 can match only at the start, so this is a prefix test. Lines from
        // other parts of the program are dropped before the count is taken.
        if (line.text.rfind("[gpu-init]", 0) == 0) lines.push_back(line);
    }
    // The loop indexes both vectors, so unequal counts must stop here. A fatal assertion leaves
    // only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // regex_match needs the whole text to fit, so the newline is appended here; a line with
        // extra text after the pattern fails.
        EXPECT_TRUE(std::regex_match(lines[i].text, std::regex(expected[i].pattern + "\n")))
            << lines[i].text;
        EXPECT_EQ(lines[i].stream, expected[i].stream) << lines[i].text;
    }
}

// Base for tests that build their own GpuRenderer. The back-end choice, the protocol flag and the
// testing hooks are set through free functions, not on a renderer, so they outlast a test unless
// they are put back.
class GpuChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        VELTO_REQUIRE_DISPLAY();
        // The hook receives the address of a member, so the clock has to live through the test
        // body and TearDown; as a fixture member it does.
        gpu::testing::set_present_clock(&clock_);
    }
    // Undoes what SetUp, a derived SetUp or a test body may have changed, so that the next test
    // starts from the automatic back end and from ordinary standard output.
    void TearDown() override {
        set_gpu_backend(std::nullopt);
        log::set_stdout_carries_protocol(false);
        gpu::testing::reset();
    }
    gpu::test::FakePresentClock clock_;
};

// Start-up on the back end of the test's parameter.
class GpuInit : public GpuChoice, public ::testing::WithParamInterface<gpu::Backend> {
  protected:
    // The base runs first for the display check and the clock. The back end must be chosen before
    // a test calls `create_window`; the inherited TearDown clears it again.
    void SetUp() override {
        GpuChoice::SetUp();
        set_gpu_backend(backend_choice(GetParam()));
    }
};
VELTO_ON_EACH_GPU_BACKEND(GpuInit);

// The scales are chosen to give a round physical size: 640 x 1000/640 and 480 x 1000/480 both come
// to 1000, which both the inner_size line and `physical_size` must report.
TEST_P(GpuInit, PrintsItsStepsInOrderOnTheirStreams) {
    log::Capture capture;
    GpuRenderer renderer;
    ASSERT_TRUE(
        renderer.create_window(640, 480, 1000.0f / 640.0f, 1000.0f / 480.0f, "init", false).ok());
    expect_init_lines(capture.take(), Stream::out, "1000x1000", GetParam());
    EXPECT_EQ(renderer.physical_size().value(), (Size{1000, 1000}));
}

TEST_P(GpuInit, LinesLeaveStandardOutputWhileItCarriesAProtocol) {
    // Set before the window is created, since the lines are printed during that call. Each line
    // expected on standard output in the test above is now expected on the error stream.
    log::set_stdout_carries_protocol(true);
    log::Capture capture;
    GpuRenderer renderer;
    ASSERT_TRUE(renderer.create_window(64, 48, 1.0f, 1.0f, "init", false).ok());
    expect_init_lines(capture.take(), Stream::err, "64x48", GetParam());
}

TEST_F(GpuChoice, OpenGlVulkanAndTheAutomaticChoiceFindAnAdapter) {
    struct Case {
        std::optional<std::string> backend;
        bool opens;
    };
    // An empty choice means automatic and is shown as "auto" in failure messages. The last two
    // name back ends that must fail to open here.
    const Case cases[] = {
        {std::nullopt, true}, {"gl", true}, {"vulkan", true}, {"dx12", false}, {"metal", false}};
    for (const Case& c : cases) {
        log::Capture capture;
        set_gpu_backend(c.backend);
        GpuRenderer renderer;
        const auto metrics = renderer.create_window(64, 48, 1.0f, 1.0f, "backend", false);
        EXPECT_EQ(metrics.ok(), c.opens) << c.backend.value_or("auto");
        EXPECT_EQ(renderer.has_window(), c.opens);
        // What follows concerns failed starts only: the error text, then a second start on the
        // same renderer object with a back end that opens.
        if (c.opens) continue;
        EXPECT_THAT(metrics.error(),
                    ::testing::StartsWith("Failed to find a suitable GPU adapter: "));
        // A failed start leaves no window behind, and the next try starts afresh.
        set_gpu_backend("gl");
        EXPECT_TRUE(renderer.create_window(64, 48, 1.0f, 1.0f, "again", false).ok());
        EXPECT_TRUE(renderer.has_window());
    }
}

TEST_P(GpuInit, SurfaceFormatSkipsSrgbUnlessThereIsNothingElse) {
    struct Case {
        gpu::SurfaceCapabilities capabilities;
        gpu::TextureFormat expected;
        bool copy_src;
    };
    // An sRGB format is accepted when the surface offers no other; with the second set the plain
    // BGRA format must win. The third lacks copy_src, which must show in the surface usage and in
    // the printed note.
    const Case cases[] = {
        {gpu::testing::all_srgb_capabilities(), gpu::TextureFormat::rgba8unorm_srgb, true},
        {gpu::testing::bgra_capabilities(), gpu::TextureFormat::bgra8unorm, true},
        {gpu::testing::no_copy_src_capabilities(), gpu::TextureFormat::rgba8unorm, false},
    };
    for (const Case& c : cases) {
        log::Capture capture;
        // Has to come before `create_window`, which picks the format. Each case replaces the
        // override of the one before, and TearDown's reset follows the last.
        gpu::testing::set_surface_capabilities_override(c.capabilities);
        GpuRenderer renderer;
        ASSERT_TRUE(renderer.create_window(64, 48, 1.0f, 1.0f, "format", false).ok());
        EXPECT_EQ(renderer.surface_format(), c.expected);
        const bool copy_src =
            (renderer.surface_config()->usage & gpu::texture_usage::copy_src) != 0;
        EXPECT_EQ(copy_src, c.copy_src);
        // Counted rather than flagged, so a note printed twice fails as well as one that is
        // missing.
        int notes = 0;
        for (const auto& line : capture.take()) {
            if (line.text ==
                "[gpu-init] Note: COPY_SRC not supported by this adapter — screen "
                "capture disabled\n") {
                ++notes;
            }
        }
        EXPECT_EQ(notes, c.copy_src ? 0 : 1);
    }
}

TEST_P(GpuInit, ProgressBarFillsTheBottomFourRowsUpToTheFraction) {
    struct Case {
        float fraction;
        std::uint32_t red_columns;
    };
    // 640 wide: 0.5 is 320 columns; below 0 no bar, above 1 the whole width.
    const Case cases[] = {{0.5f, 320}, {-0.5f, 0}, {1.5f, 640}};
    log::Capture capture;
    GpuRenderer renderer;
    ASSERT_TRUE(renderer.create_window(640, 480, 1.0f, 1.0f, "progress", false).ok());
    for (const Case& c : cases) {
        renderer.init_progress(c.fraction);
        const auto frame = renderer.read_surface();
        ASSERT_TRUE(frame.ok()) << frame.error();
        const std::array<std::uint8_t, 4> red{255, 0, 0, 255}, black{0, 0, 0, 255};
        // The samples sit on both sides of each edge: rows 475 and 476 straddle the top of the bar
        // (480 - 4 = 476), columns 319 and 320 the end of the half bar.
        for (std::uint32_t y : {0u, 475u, 476u, 479u}) {
            for (std::uint32_t x : {0u, 319u, 320u, 639u}) {
                const bool is_red = y >= 476 && x < c.red_columns;
                EXPECT_EQ(texel(*frame, 640, x, y), is_red ? red : black)
                    << "fraction " << c.fraction << " at " << x << ", " << y;
            }
        }
    }
}

TEST_P(GpuInit, AQuickStartShowsTheBarOnceAndHoldsNoFrameForIt) {
    log::Capture capture;
    // Tracing begins before the renderer exists, so every present made during start-up is counted.
    gpu::testing::start_trace();
    GpuRenderer renderer;
    ASSERT_TRUE(renderer.create_window(64, 48, 1.0f, 1.0f, "quick", false).ok());
    std::size_t presents = 0;
    for (const gpu::testing::TraceEntry& entry : gpu::testing::stop_trace())
        presents += entry.op == gpu::testing::TraceOp::present;
    // Eight steps, each a fraction of a millisecond after the one before: the first picture
    // stays (a very slow machine may redraw it once or twice).
    EXPECT_GE(presents, 1u);
    EXPECT_LE(presents, 3u);
    // The fake clock counts the sleeps asked of it, so zero means that no present waited, however
    // fast the machine is.
    EXPECT_EQ(clock_.sleeps, 0);
    // The game's first frame is not held back by the bar's present either.
    renderer.queue_clear(0, 0, 0, 255);
    renderer.present();
    EXPECT_EQ(clock_.sleeps, 0);
}

TEST_P(GpuInit, TheStartWarmsWhatAFirstFrameUsesAndShownFramesWarmTheRest) {
    // The pipelines that the warm-up passes set, in the start and then after each frame.
    const auto warmed = [](const std::vector<gpu::testing::TraceEntry>& trace) {
        // A pass counts as warm-up from its begin_pass entry until the next begin_pass, whose
        // label decides afresh. Pipelines set in ordinary passes are therefore left out, and the
        // set folds repeats.
        std::set<std::string> pipelines;
        bool in_warm_up = false;
        for (const gpu::testing::TraceEntry& entry : trace) {
            if (entry.op == gpu::testing::TraceOp::begin_pass)
                in_warm_up = entry.label == "warmup_pass";
            if (in_warm_up && entry.op == gpu::testing::TraceOp::set_pipeline)
                pipelines.insert(entry.label);
        }
        return pipelines;
    };
    // Compared for equality, so warming one of the later pipelines during the start fails the test
    // just as leaving out one of these does.
    const std::set<std::string> first{"colored_pipeline", "textured_pipeline",
                                      "textured_pipeline_noblend", "screen_blend_pipeline"};
    const std::set<std::string> later{"colored_pipeline_blend", "tinted_text_pipeline",
                                      "tilemap_pipeline", "layer_wrap"};
    log::Capture capture;
    gpu::testing::start_trace();
    GpuRenderer renderer;
    ASSERT_TRUE(renderer.create_window(64, 48, 1.0f, 1.0f, "warm", false).ok());
    EXPECT_EQ(warmed(gpu::testing::stop_trace()), first);

    std::set<std::string> after_frames;
    // Each frame gets a trace of its own so that its share can be limited. At two pipelines a
    // frame the four later ones need at least two frames; six leave room for a slower pace.
    for (int frame = 0; frame < 6; ++frame) {
        gpu::testing::start_trace();
        renderer.queue_clear(0, 0, 0, 255);
        renderer.present();
        const std::set<std::string> this_frame = warmed(gpu::testing::stop_trace());
        EXPECT_LE(this_frame.size(), 2u) << "frame " << frame;  // a step at a time
        after_frames.insert(this_frame.begin(), this_frame.end());
    }
    // Names are matched by prefix and recorded under the wanted name, so "layer_wrap" followed by
    // a suffix counts as "layer_wrap". A warmed name that fits none of them is ignored; only a
    // missing one fails.
    std::set<std::string> later_named;  // the layer wrap's pipeline carries its pass's name
    for (const std::string& name : after_frames)
        for (const std::string& wanted : later)
            if (name.rfind(wanted, 0) == 0) later_named.insert(wanted);
    EXPECT_EQ(later_named, later);
}

TEST_P(GpuInit, ProgressBarOnASurfaceUnderFourRowsIsAsTallAsTheSurface) {
    log::Capture capture;
    GpuRenderer renderer;
    ASSERT_TRUE(renderer.create_window(16, 2, 1.0f, 1.0f, "thin", false).ok());
    // Read back from the surface configuration, because the window may not have been granted the
    // 16 x 2 asked for.
    const window::PixelSize size{renderer.surface_config()->width,
                                 renderer.surface_config()->height};
    renderer.init_progress(1.0f);
    const auto frame = renderer.read_surface();
    ASSERT_TRUE(frame.ok()) << frame.error();
    // Whatever height the window system granted, a bar up to 4 rows tall covers the bottom rows.
    const std::uint32_t rows = std::min(size.height, 4u);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        const bool is_red = y >= size.height - rows;
        EXPECT_EQ(texel(*frame, size.width, 0, y),
                  (is_red ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                          : std::array<std::uint8_t, 4>{0, 0, 0, 255}))
            << "row " << y;
    }
}

TEST(DurationText, LargestUnitWithItsDecimals) {
    using std::chrono::nanoseconds;
    // The unit changes exactly at 1000 of the smaller one: 999 stays in ns, 1'000 becomes 1µs.
    // Trailing zeros go (15'500 is 15.5µs), but zeros inside the fraction stay, as in
    // 2.500000001s.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0ns"},
        {999, "999ns"},
        {1'000, "1µs"},
        {15'500, "15.5µs"},
        {1'234'000, "1.234ms"},
        {1'234'567, "1.234567ms"},
        {2'000'000'000, "2s"},
        {2'500'000'001, "2.500000001s"},
    };
    for (const auto& [ns, text] : cases) EXPECT_EQ(duration_text(nanoseconds(ns)), text);
}

TEST(GpuInitWithoutDisplay, FailsWithTheEventLoopTextAndNothingAborts) {
    // All three must be gone before `create_window`: the first two name a display server, and the
    // third could make SDL pick a video driver that needs none.
    UnsetEnv display("DISPLAY");
    UnsetEnv wayland("WAYLAND_DISPLAY");
    UnsetEnv driver("SDL_VIDEODRIVER");
    log::Capture capture;
    GpuRenderer renderer;
    const auto metrics = renderer.create_window(640, 480, 1.0f, 1.0f, "no display", false);
    ASSERT_FALSE(metrics.ok());
    EXPECT_THAT(metrics.error(), ::testing::StartsWith("Failed to create event loop: "));
    EXPECT_FALSE(renderer.has_window());
    EXPECT_TRUE(renderer.take_window_events().empty());
}

}  // namespace
}  // namespace velto::gfx::test

namespace velto::gfx::test {
namespace {

class GpuHooks : public GpuRendererTest {
  protected:
    // The protocol flag is not part of the renderer, so it is cleared here before the base fixture
    // takes down its own state.
    void TearDown() override {
        log::set_stdout_carries_protocol(false);
        GpuRendererTest::TearDown();
    }
};
VELTO_ON_EACH_GPU_BACKEND(GpuHooks);

TEST_P(GpuHooks, DeviceLossIsPrintedAndRemembered) {
    (void)log_->take();
    // With the flag set, both messages are expected on the error stream. The whole list is
    // compared, so an extra line, another order or a missing newline fails too.
    log::set_stdout_carries_protocol(true);
    gpu::testing::lose_devices(gpu::DeviceLostReason::unknown, "the context went away");
    const std::vector<CapturedLine> expected = {
        {Stream::err, "[veltogfx] *** DEVICE LOST (Unknown): the context went away\n"},
        {Stream::err,
         "[veltogfx::gpu_renderer] Error: The GPU layer lost its device (Unknown): "
         "the context went away\n"},
    };
    EXPECT_EQ(log_->take(), expected);
    EXPECT_EQ(last_gpu_error(), "GPU device lost (Unknown): the context went away");
    // The renderer keeps its objects; later calls find the device gone without crashing.
    EXPECT_TRUE(renderer_->clear_rt(2, 2).ok());
}

}  // namespace
}  // namespace velto::gfx::test
