// SDL start-up, the display probe and the pumps that turn SDL events into raw events.
#include <SDL.h>

#include <cstdlib>

#include "veltobase/platform_lock.hpp"
#include "veltogfx/window/key_names.hpp"
#include "veltogfx/window/video_system.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::window {
namespace {

// Starts SDL's video and event systems, probes for a display, and turns SDL's queue into RawEvent
// values. EventLoop::create sets the hints, starts the subsystems and hands their release to a
// shared VideoSystem; pump then drains the queue through translate, which drops what it does not
// recognise. SDL counts starts per subsystem, so create and the destructor must use this same
// mask. Starting and stopping both happen under the platform lock.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// Hints that must be set before SDL's video system starts.
void set_start_hints() {
    // Touch must not move the mouse, and the mouse must not fake touches.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The player handles SIGINT and SIGTERM itself; SDL would turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool env_set(const char* name) {
    // A variable that is set but empty counts as unset.
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

MouseButton mouse_button(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::left;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::middle;
        case SDL_BUTTON_RIGHT:
            return MouseButton::right;
        case SDL_BUTTON_X1:
            return MouseButton::back;
        case SDL_BUTTON_X2:
            return MouseButton::forward;
        default:
            return MouseButton::other;
    }
}

RawEvent key_event(RawEventKind kind, const SDL_KeyboardEvent& key) {
    RawEvent event;
    event.kind = kind;
    // The scancode names the physical key, while the keycode follows the keyboard layout. The
    // class and name come from the keycode, so they change with the layout too.
    event.scancode = static_cast<std::uint32_t>(key.keysym.scancode);
    event.keycode = key.keysym.sym;
    event.repeat = key.repeat != 0;
    const KeyIdentity identity = identify_key(key.keysym.sym);
    event.key_class = identity.key_class;
    event.key_name = identity.name;
    return event;
}

RawEvent finger_event(RawEventKind kind, const SDL_TouchFingerEvent& finger) {
    RawEvent event;
    event.kind = kind;
    event.finger_id = static_cast<std::uint64_t>(finger.fingerId);
    // SDL gives finger positions as fractions of the window, so 0.5 is the middle, whereas mouse
    // events fill the same fields with window coordinates.
    event.x = finger.x;
    event.y = finger.y;
    return event;
}

// Appends the raw event for one SDL event, if it is one the renderer reads.
void translate(const SDL_Event& sdl, std::vector<RawEvent>& out) {
    // Cases that break share the push at the end. Cases that return have either pushed their own
    // event or dropped the SDL one, so a new case must pick one of the two.
    RawEvent event;
    switch (sdl.type) {
        case SDL_QUIT:
            event.kind = RawEventKind::quit;
            break;
        case SDL_WINDOWEVENT:
            switch (sdl.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    event.kind = RawEventKind::window_close;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    event.kind = RawEventKind::focus_gained;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    event.kind = RawEventKind::exposed;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    event.kind = RawEventKind::resized;
                    // These sizes are in window units and serve only if the window can no longer
                    // be found. The drawable size is in pixels: on a display scaled by two, an 800
                    // by 600 window gives 1600 by 1200.
                    int width = sdl.window.data1;
                    int height = sdl.window.data2;
                    if (SDL_Window* window = SDL_GetWindowFromID(sdl.window.windowID)) {
                        SDL_GL_GetDrawableSize(window, &width, &height);
                    }
                    // Clamped before the cast, since -1 would become 4294967295.
                    event.width = static_cast<std::uint32_t>(width < 0 ? 0 : width);
                    event.height = static_cast<std::uint32_t>(height < 0 ? 0 : height);
                    break;
                }
                default:
                    return;
            }
            break;
        case SDL_KEYDOWN:
            out.push_back(key_event(RawEventKind::key_down, sdl.key));
            return;
        case SDL_KEYUP:
            out.push_back(key_event(RawEventKind::key_up, sdl.key));
            return;
        case SDL_TEXTINPUT:
            event.kind = RawEventKind::text_input;
            event.text = sdl.text.text;
            break;
        case SDL_MOUSEMOTION:
            // Drops mouse events that SDL made from touches. The start hint asks for none, but an
            // environment variable can take precedence over it, and a tap would then arrive as
            // both finger and mouse.
            if (sdl.motion.which == SDL_TOUCH_MOUSEID) return;
            event.kind = RawEventKind::mouse_motion;
            event.x = sdl.motion.x;
            event.y = sdl.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (sdl.button.which == SDL_TOUCH_MOUSEID) return;
            event.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? RawEventKind::mouse_button_down
                                                         : RawEventKind::mouse_button_up;
            event.button = mouse_button(sdl.button.button);
            break;
        case SDL_MOUSEWHEEL: {
            if (sdl.wheel.which == SDL_TOUCH_MOUSEID) return;
            // With flipped scrolling SDL reports the opposite sign. Undoing it gives one
            // convention: a flipped preciseY of 1.5 becomes -1.5.
            const float sign = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            event.kind = RawEventKind::mouse_wheel;
            event.wheel_x = sign * sdl.wheel.preciseX;
            event.wheel_y = sign * sdl.wheel.preciseY;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse case: fingers that SDL made from the mouse are dropped, as the mouse
            // events already report them.
            if (sdl.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            const RawEventKind kind = sdl.type == SDL_FINGERDOWN     ? RawEventKind::finger_down
                                      : sdl.type == SDL_FINGERMOTION ? RawEventKind::finger_motion
                                                                     : RawEventKind::finger_up;
            out.push_back(finger_event(kind, sdl.tfinger));
            return;
        }
        default:
            return;
    }
    out.push_back(std::move(event));
}

}  // namespace

// Runs when the last shared owner lets go, and balances the one successful start in create.
VideoSystem::~VideoSystem() {
    std::lock_guard platform(platform_init_lock());
    SDL_QuitSubSystem(kSubsystems);
}

bool display_available() {
    // SDL_VIDEODRIVER alone does not count as a display here, though it is enough for create.
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) return false;
    set_start_hints();
    std::lock_guard platform(platform_init_lock());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // The probe gives back its own start. If an event loop is already running, SDL's count only
    // goes up and down by one and video stays on.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

Result<EventLoop> EventLoop::create() {
    // SDL would fall back to its off-screen driver and show windows nobody sees.
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY") && !env_set("SDL_VIDEODRIVER")) {
        return make_error(
            "Failed to create event loop: no display (DISPLAY and WAYLAND_DISPLAY are unset)");
    }
    set_start_hints();
    std::lock_guard platform(platform_init_lock());
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        // Copied before the clean-up, because SDL keeps the message in a buffer that later calls
        // may overwrite.
        std::string reason = SDL_GetError();
        // SDL keeps the events system up when only video failed; undo it so a retry starts clean.
        SDL_QuitSubSystem(kSubsystems);
        return make_error("Failed to create event loop: " + reason);
    }
    // From here the shared VideoSystem is responsible for stopping SDL, so this must be reached
    // only after a successful start.
    return EventLoop(std::make_shared<VideoSystem>());
}

// Appends to out without clearing it. A positive timeout waits for the first event and then takes
// whatever else is queued; zero or less only drains the queue. Since an ignored event also ends
// the wait, the call can return early with nothing added. SDL wants this called on the thread that
// started video.
void EventLoop::pump(std::chrono::milliseconds timeout, std::vector<RawEvent>& out) {
    SDL_Event event;
    if (timeout.count() > 0) {
        if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout.count())) == 0) return;
        // The wait has already taken this event off the queue, so it must be translated before
        // polling overwrites it.
        translate(event, out);
    }
    while (SDL_PollEvent(&event) != 0) translate(event, out);
}

}  // namespace velto::gfx::window
