/*
 * Reads game controllers through SDL2 by polling and turns changes in their state into queued
 * events. Draining next_event() drives it: a look refreshes SDL, opens newly found pads, compares
 * each pad's buttons with the remembered ones and queues the differences. Pads are keyed by SDL's
 * instance id, which is also the id callers pass to axes(). create_context() must succeed before
 * the other calls can find controllers.
 */
#include "veltogfx/gamepad_sdl/sdl_controller_library.hpp"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <map>

#include "veltobase/platform_lock.hpp"

namespace velto::gfx {
namespace sdl_controllers {

namespace {
struct ButtonPair {
    SDL_GameControllerButton sdl;
    ControllerButton kind;
};
// Face buttons are matched by position: SDL's A is the lower one, hence south, whatever is printed
// on the pad.
constexpr ButtonPair kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, ControllerButton::south},
    {SDL_CONTROLLER_BUTTON_B, ControllerButton::east},
    {SDL_CONTROLLER_BUTTON_Y, ControllerButton::north},
    {SDL_CONTROLLER_BUTTON_X, ControllerButton::west},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ControllerButton::left_shoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ControllerButton::right_shoulder},
    {SDL_CONTROLLER_BUTTON_BACK, ControllerButton::select},
    {SDL_CONTROLLER_BUTTON_START, ControllerButton::start},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, ControllerButton::dpad_up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ControllerButton::dpad_down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ControllerButton::dpad_left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ControllerButton::dpad_right},
};
}  // namespace

ControllerButton button_kind(int sdl_button) {
    for (const ButtonPair& pair : kButtons) {
        if (pair.sdl == sdl_button) return pair.kind;
    }
    // Buttons without an entry, such as the guide button and the stick clicks, are still reported,
    // but cannot be told apart.
    return ControllerButton::other;
}

float axis_value(std::int16_t raw, bool flip) {
    // The raw range is lopsided: -32768 / 32767 falls just below -1 and is clamped. SDL's vertical
    // axes grow downwards, so axes() flips them to make up positive.
    const float value = std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
    return flip ? -value : value;
}

}  // namespace sdl_controllers

namespace {

class SdlControllerLibrary final : public ControllerLibrary {
  public:
    ~SdlControllerLibrary() override {
        // Controllers are closed while the subsystem is still running. The subsystem is then quit
        // only if create_context() started it, because SDL counts starts and quits.
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
        if (!started_) return;
        std::lock_guard platform(platform_init_lock());
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    std::string_view name() const override { return "SDL2"; }

    Status create_context() override {
        std::lock_guard platform(platform_init_lock());
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return make_error(SDL_GetError());
        started_ = true;
        return ok_status();
    }

    std::vector<ControllerInfo> controllers() override {
        // Pads plugged in since the last look are listed too. One that was unplugged stays in the
        // list as not attached until look() removes it.
        open_new();
        std::vector<ControllerInfo> list;
        for (const auto& [id, pad] : pads_) {
            const char* name = SDL_GameControllerName(pad.controller);
            list.push_back({id, name != nullptr ? name : "Unknown controller",
                            SDL_GameControllerGetAttached(pad.controller) == SDL_TRUE});
        }
        return list;
    }

    // One look at the controllers per drain: the first call after an empty answer reads them.
    std::optional<ControllerEvent> next_event() override {
        // With two events found, the calls return the first, the second, then nothing; the call
        // after that looks again. Without the flag, a caller draining in a loop could trigger look
        // after look and keep going as long as buttons change.
        if (events_.empty() && !looked_) {
            look();
            looked_ = true;
        }
        if (events_.empty()) {
            looked_ = false;
            return std::nullopt;
        }
        ControllerEvent event = events_.front();
        events_.pop_front();
        return event;
    }

    StickAxes axes(std::uint32_t id) override {
        const auto pad = pads_.find(id);
        // An id that is unknown or already removed gives default axes, not an error.
        if (pad == pads_.end()) return {};
        SDL_GameController* c = pad->second.controller;
        using sdl_controllers::axis_value;
        return {axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX), false),
                axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY), true),
                axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX), false),
                axis_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY), true)};
    }

  private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        std::uint32_t buttons = 0;  // bit per SDL button
    };

    void open_new() {
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            if (SDL_IsGameController(index) != SDL_TRUE) continue;
            // The index is only a place in SDL's current list and can shift when a pad is removed;
            // the instance id stays with the device while it is connected. A negative id is SDL's
            // failure value.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
            // Opening a pad again would raise SDL's reference count, and the single close would
            // then not release it.
            if (id < 0 || pads_.contains(std::uint32_t(id))) continue;
            // Starts with no buttons remembered and queues no event for the new pad. Buttons
            // already held when it is opened are reported as pressed by the next comparison.
            if (SDL_GameController* controller = SDL_GameControllerOpen(index))
                pads_.emplace(std::uint32_t(id), Pad{controller, 0});
        }
    }

    void look() {
        SDL_GameControllerUpdate();
        open_new();
        for (auto pad = pads_.begin(); pad != pads_.end();) {
            const std::uint32_t id = pad->first;
            // A pad that is gone yields one disconnected event and no releases for buttons still
            // held, so the receiver has to drop those itself.
            if (SDL_GameControllerGetAttached(pad->second.controller) != SDL_TRUE) {
                events_.push_back({id, ControllerEvent::Kind::disconnected, {}});
                SDL_GameControllerClose(pad->second.controller);
                // erase() returns the next entry, so the loop must not advance again on this path.
                pad = pads_.erase(pad);
                continue;
            }
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
                const bool down = SDL_GameControllerGetButton(pad->second.controller,
                                                              SDL_GameControllerButton(b)) != 0;
                // Only a difference from the remembered bit makes an event, and the XOR then flips
                // just that bit. A press and release that both fall between two looks go unseen.
                const bool was = (pad->second.buttons >> b) & 1u;
                if (down == was) continue;
                pad->second.buttons ^= 1u << b;
                events_.push_back({id,
                                   down ? ControllerEvent::Kind::button_pressed
                                        : ControllerEvent::Kind::button_released,
                                   sdl_controllers::button_kind(b)});
            }
            ++pad;
        }
    }

    std::map<std::uint32_t, Pad> pads_;
    std::deque<ControllerEvent> events_;
    bool started_ = false;
    bool looked_ = false;
};

}  // namespace

std::unique_ptr<ControllerLibrary> make_sdl_controller_library() {
    return std::make_unique<SdlControllerLibrary>();
}

}  // namespace velto::gfx
