// Window input through the real window system: events pushed into SDL's queue come out of
// `take_window_events` as input records, pointers mapped through the letterbox, and a window the
// user resizes gets a surface and a viewport of its new size.
#include <SDL.h>

#include <cstring>

#include "renderer_fixture.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::test {
namespace {

using Events = std::vector<WindowInputEvent>;

// Takes the event by value because SDL_PushEvent wants a mutable pointer; SDL copies the event
// into its queue, so the local may go away. A result other than 1 means the event was filtered out
// or failed. The ASSERT records a fatal failure but leaves only this helper, so the calling test
// runs on.
void push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

SDL_Event key(Uint32 type, SDL_Keycode code, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = scancode;
    return e;
}

// A text shorter than the event's buffer is padded with zeros by strncpy, which ends the string.
SDL_Event text(const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
    return e;
}

// The position is in pixels of the window, before the letterbox mapping.
SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// No position is set here: the expected records carry the place of the motion pushed before.
SDL_Event button(Uint32 type, Uint8 which) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    return e;
}

class WindowEvents : public GpuRendererTest {
  public:
    // googletest constructs the fixture before it calls SetUp, so the size is in place by then.
    // The expected positions and scales in these tests are worked out from 640 x 480.
    WindowEvents() {
        width_ = 640;
        height_ = 480;
    }

  protected:
    // What the window system sends on its own goes first.
    void settle() {
        // Ends after three empty takes in a row, 5 ms apart; one late event starts the count
        // again. The limit of 100 rounds, about half a second of delay, keeps a chatty window
        // system from hanging the test.
        for (int quiet = 0, i = 0; quiet < 3 && i < 100; ++i) {
            quiet = renderer_->take_window_events().empty() ? quiet + 1 : 0;
            SDL_Delay(5);
        }
    }
    // The records of one pump, without those the window system adds by itself.
    Events pump() {
        Events out;
        for (WindowInputEvent& event : renderer_->take_window_events()) {
            // Focus and redraw records can turn up at any moment and would break the exact
            // comparisons. Resized records stay in, since the resize test looks for one.
            if (!std::holds_alternative<input::FocusGained>(event) &&
                !std::holds_alternative<input::RedrawRequested>(event)) {
                out.push_back(std::move(event));
            }
        }
        return out;
    }
    // Goes to SDL directly, past the renderer, so the renderer learns of the new size only from
    // the window's events. The change may arrive later, so the caller has to poll for it.
    void resize_window(int width, int height) {
        ASSERT_NE(renderer_->window(), nullptr);
        SDL_SetWindowSize(renderer_->window()->sdl_window(), width, height);
    }
};
VELTO_ON_EACH_GPU_BACKEND(WindowEvents);

// Return types its "\r" although no text event is pushed, and F13 leaves no record. The `a` key is
// named "A" in both press and release, after the text that follows the press. Right, middle and
// left come out as buttons 2, 1 and 0.
TEST_P(WindowEvents, PushedKeysTextsAndButtonsBecomeRecords) {
    settle();
    push(key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
    push(key(SDL_KEYDOWN, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
    push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    push(text("A"));
    push(key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A));
    push(key(SDL_KEYDOWN, SDLK_F13, SDL_SCANCODE_F13));
    push(key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE));
    push(motion(10, 20));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    push(motion(64, 48));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE));
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_EQ(
        pump(),
        (Events{input::KeyDown{"Enter", SDL_SCANCODE_RETURN, 0}, input::TextInput{"\r"},
                input::KeyDown{"Shift", SDL_SCANCODE_LSHIFT, 0},
                input::KeyDown{"A", SDL_SCANCODE_A, 0}, input::TextInput{"A"},
                input::KeyUp{"A", SDL_SCANCODE_A, 0},
                input::KeyDown{"Backspace", SDL_SCANCODE_BACKSPACE, 0}, input::MouseMove{10, 20},
                input::MouseDown{2, 10, 20}, input::MouseMove{64, 48}, input::MouseDown{1, 64, 48},
                input::MouseUp{0, 64, 48}, input::CloseRequested{}}));
}

// The request is for 320 x 240 at scale 2, which is just the 640 x 480 the window already has. The
// motion at (64, 48) therefore lands on (32, 24).
TEST_P(WindowEvents, AWindowRequestItsWindowMeetsWaitsForNothingAndDropsNoInput) {
    settle();
    push(motion(64, 48));
    // A screen of another size in the same window (the window's size always wins), retitled:
    // the motion is not pumped away, and maps onto the new screen.
    ASSERT_TRUE(renderer_->create_window(320, 240, 2.0f, 2.0f, "same window", false).ok());
    // The pointer's earlier place comes first, mapped onto the new screen, then the motion.
    const Events pumped = pump();
    // Fatal, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(pumped.empty());
    EXPECT_EQ(pumped.back(), Events::value_type(input::MouseMove{32, 24}));
    // A Resized record here would mean the request had changed the window.
    for (const auto& event : pumped)
        EXPECT_TRUE(std::holds_alternative<input::MouseMove>(event));
    EXPECT_EQ(renderer_->physical_size().value(), (Size{640, 480}));
    EXPECT_EQ(renderer_->viewport_scale(), (ViewportScale{0, 0, 2.0f}));
}

TEST_P(WindowEvents, PointersAreMappedThroughTheLetterboxOfTheWindow) {
    struct Case {
        const char* name;
        float x_scale, y_scale;
        int x, y;
        input::MouseMove expected;
    };
    // The window measures the screen times the two scales. In the second case 640 x 1.5625 = 1000,
    // the picture keeps the smaller scale 1, and (1000 - 640) / 2 = 180 pixels are left on each
    // side, so x = 100 becomes -80: a pointer over a bar is not clamped.
    const Case cases[] = {
        {"1280 x 960 showing 640 x 480", 2.0f, 2.0f, 640, 480, {320, 240}},
        {"1000 x 480 showing 640 x 480", 1000.0f / 640.0f, 1.0f, 100, 10, {-80, 10}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(renderer_->create_window(640, 480, c.x_scale, c.y_scale, "map", false).ok());
        // Clears what the window change itself produced, so that the pushed motion is the sole
        // record compared.
        settle();
        push(motion(c.x, c.y));
        EXPECT_EQ(pump(), Events{c.expected}) << c.name;
    }
}

TEST_P(WindowEvents, AUserResizeRefitsThePictureAndThePointer) {
    settle();
    resize_window(1280, 960);
    Events seen;
    // Waits up to 200 rounds, about a second of delay. Each round keeps its records, since the
    // Resized one may come in any of them, and the size is checked again only after they are
    // stored.
    for (int i = 0; i < 200 && renderer_->physical_size().value() != Size{1280, 960}; ++i) {
        for (auto& event : pump()) seen.push_back(std::move(event));
        SDL_Delay(5);
    }
    ASSERT_EQ(renderer_->physical_size().value(), (Size{1280, 960}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), WindowInputEvent{input::Resized{1280, 960}}),
              seen.end());
    EXPECT_EQ(renderer_->surface_config()->width, 1280u);
    EXPECT_EQ(renderer_->surface_config()->height, 960u);
    EXPECT_EQ(renderer_->viewport_scale(), (ViewportScale{0.0f, 0.0f, 2.0f}));

    // Blue under a red picture: a picture that did not reach the edges of the enlarged window
    // would leave pixels that are not red.
    renderer_->queue_clear(0, 0, 255, 255);
    const TextureHandle red = texture(2, 2, solid(2, 2, {255, 0, 0, 255}));
    ASSERT_TRUE(renderer_->queue_draw_texture(red, std::nullopt, {0, 0, 640, 480}).ok());
    renderer_->present();
    EXPECT_EQ(surface(), solid(1280, 960, {255, 0, 0, 255}));

    settle();
    // At scale 2 without bars, (640, 480) in the window is (320, 240) on the screen.
    push(motion(640, 480));
    EXPECT_EQ(pump(), (Events{input::MouseMove{320, 240}}));
}

}  // namespace
}  // namespace velto::gfx::test
