/*
 * Translates one turn's window input into graphics events, feeding the line input and the virtual
 * gamepad on the way. handle_window_event visits the gathered inputs in order with a Translation,
 * whose overloads queue events on the engine. Held keys and mouse buttons live in the engine's
 * WindowInputState, so a press in one turn pairs with its release in a later one. A submitted line
 * is collected only after the loop.
 */
#include "veltogfx/engine/event_handler.hpp"

#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {
namespace {

namespace ev = gfxproto::event;

// Buttons share eight bits, so button 1 gives 2 and button 9 gives 2 as well.
std::uint8_t button_bit(std::uint8_t button) {
    return std::uint8_t(1u << (button % 8));
}

// A visitor with one overload per kind of input. It holds just references into the engine, so
// making a new one each turn loses nothing. Inputs are taken by mutable reference so that key
// names can be moved into events.
class Translation {
  public:
    explicit Translation(GfxEngine& engine)
        : engine_(engine), state_(engine.window_input()), pad_(engine.virtual_gamepad()) {}

    void operator()(input::CloseRequested&) { engine_.queue_event(ev::WindowClosed{}); }

    void operator()(input::KeyDown& key) {
        LineInputKeys* line = engine_.line_input();
        // An active line input gets the key first; having no line input at all counts as
        // not_active.
        switch (line != nullptr ? line->offer_key(key.key) : LineKeyOutcome::not_active) {
            case LineKeyOutcome::not_active:
                // The window repeats a held key; only its first press is an event.
                if (state_.held_keys.contains(key.key)) return;
                // The name is copied into the set before the next statement moves it into the
                // event.
                state_.held_keys.insert(key.key);
                engine_.queue_event(ev::KeyDown{std::move(key.key), key.scancode, key.modifiers});
                return;
            case LineKeyOutcome::consumed:
                return;
            case LineKeyOutcome::cancelled:
                engine_.renderer().disable_text_input();
                engine_.queue_event(ev::LineInputCancelled{});
                return;
            case LineKeyOutcome::submitted:
                // The line itself is taken once the whole turn's input is through.
                engine_.renderer().disable_text_input();
                return;
        }
    }

    // A release whose press was not seen (before focus, or taken by a line input) is no event.
    void operator()(input::KeyUp& key) {
        const auto held = state_.held_keys.find(key.key);
        if (held == state_.held_keys.end()) return;
        state_.held_keys.erase(held);
        engine_.queue_event(ev::KeyUp{std::move(key.key), key.scancode, key.modifiers});
    }

    void operator()(input::TextInput& text) {
        // Typed text goes to the line input alone; without one it is dropped, and no event is made
        // of it.
        if (LineInputKeys* line = engine_.line_input()) line->type_text(text.text);
    }

    void operator()(input::MouseMove& move) {
        engine_.queue_event(ev::MouseMove{move.x, move.y});
        // Bit 0 is the left button. The pad follows the mouse only while that bit is set, so plain
        // hovering does not reach it.
        if (state_.mouse_buttons & 1u)
            pad_.pointer_move(kMousePointer, float(move.x), float(move.y));
    }

    void operator()(input::MouseDown& down) {
        state_.mouse_buttons |= button_bit(down.button);
        engine_.queue_event(ev::MouseDown{down.button, down.x, down.y});
        if (down.button == 0) pad_.pointer_down(kMousePointer, float(down.x), float(down.y));
    }

    void operator()(input::MouseUp& up) {
        // Clears this button's bit and leaves the others: button 1 masks with 0xFD. The cast is
        // there because ~ works on a promoted int.
        state_.mouse_buttons &= std::uint8_t(~button_bit(up.button));
        engine_.queue_event(ev::MouseUp{up.button, up.x, up.y});
        if (up.button == 0) pad_.pointer_up(kMousePointer);
    }

    void operator()(input::MouseWheel& wheel) {
        engine_.queue_event(ev::MouseWheel{wheel.delta_x, wheel.delta_y});
    }

    // A touch is the left mouse button for the game, and a pointer of its own for the pad.
    void operator()(input::TouchStart& touch) {
        state_.mouse_buttons |= 1u;
        // The move goes first, so the position is already reported when the press arrives.
        engine_.queue_event(ev::MouseMove{touch.x, touch.y});
        engine_.queue_event(ev::MouseDown{0, touch.x, touch.y});
        pad_.pointer_down(pointer(touch.id), float(touch.x), float(touch.y));
    }

    void operator()(input::TouchMove& touch) {
        engine_.queue_event(ev::MouseMove{touch.x, touch.y});
        pad_.pointer_move(pointer(touch.id), float(touch.x), float(touch.y));
    }

    void operator()(input::TouchEnd& touch) {
        state_.mouse_buttons &= std::uint8_t(~1u);
        engine_.queue_event(ev::MouseUp{0, touch.x, touch.y});
        pad_.pointer_up(pointer(touch.id));
    }

    void operator()(input::Resized& resized) {
        engine_.queue_event(ev::WindowResized{resized.width, resized.height});
    }

    // These two make no event, but std::visit needs an overload for each alternative.
    void operator()(input::FocusGained&) {}
    void operator()(input::RedrawRequested&) {}

  private:
    static PointerId pointer(std::uint64_t touch) { return static_cast<PointerId>(touch); }

    GfxEngine& engine_;
    WindowInputState& state_;
    VirtualGamepad& pad_;
};

}  // namespace

void handle_window_event(GfxEngine& engine) {
    Translation translate(engine);
    for (WindowInputEvent& input : engine.renderer().take_window_events())
        std::visit(translate, input.as_variant());
    // A line finished in this turn comes after every other event of the turn.
    if (LineInputKeys* line = engine.line_input()) {
        // With no submitted line the optional is empty and nothing is queued.
        if (std::optional<std::string> text = line->take_completed())
            engine.queue_event(ev::LineInputComplete{std::move(*text)});
    }
}

}  // namespace velto::gfx
