/*
 * Walks the raw events of one pump in order and appends the matching input records, while the
 * context carries sizes, pointer and key texts on to the next pump. A key press looks ahead for
 * its text and marks it consumed, so that the main loop skips it later. Positions go through one
 * letterbox mapping with the sizes known at that moment, so the order of events matters. The
 * caller must keep the logical size and the pixels per point up to date, as nothing here sets
 * them.
 */
#include "veltogfx/gpu_renderer/window_input.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace velto::gfx::gpu_renderer {
namespace {

using window::KeyClass;
using window::MouseButton;
using window::RawEvent;
using window::RawEventKind;

// Casting a NaN or an out-of-range double to an integer is undefined in C++, so both are handled
// before the cast. 3e9 gives 2147483647 and -1.9 gives -1.
std::int32_t saturate_i32(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    if (value <= kLow) return std::numeric_limits<std::int32_t>::min();
    if (value >= kHigh) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);  // truncates toward zero
}

std::uint8_t button_number(MouseButton button) {
    switch (button) {
        case MouseButton::middle:
            return 1;
        case MouseButton::right:
            return 2;
        case MouseButton::back:
            return 3;
        case MouseButton::forward:
            return 4;
        // The left button is 0, and so is any button without a case above.
        default:
            return 0;
    }
}

// The UTF-8 text of a key code in the character range: the unshifted character, for presses
// that type nothing (with Control held, say).
std::string keycode_text(std::int32_t code) {
    // Codes below the space and beyond Unicode's last code point give an empty string, which the
    // callers take as no key.
    if (code < 0x20 || code > 0x10FFFF) return {};
    const auto c = static_cast<std::uint32_t>(code);
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The text notification that belongs to the press at `at`: the next text before another key.
std::optional<std::size_t> paired_text(std::span<const RawEvent> events, std::size_t at) {
    // Events of other kinds, such as mouse motion, are passed over. Stopping at the next key event
    // keeps two presses from claiming the same text: with Shift down, A down, text "A", the Shift
    // press gets none.
    for (std::size_t i = at + 1; i < events.size(); ++i) {
        const RawEventKind kind = events[i].kind;
        if (kind == RawEventKind::text_input) return i;
        if (kind == RawEventKind::key_down || kind == RawEventKind::key_up) return std::nullopt;
    }
    return std::nullopt;
}

// Decodes one UTF-8 code point starting at `i`; malformed bytes come back as themselves.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
    std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    // A sequence cut off by the end of the text gives what has been gathered so far. `i` has
    // already moved by at least one byte, so a caller's loop always ends.
    for (; extra > 0 && i < text.size(); --extra) {
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return code;
}

}  // namespace

MousePosition map_to_logical(double x, double y, Size logical, Size physical) {
    if (physical.width == 0 || physical.height == 0) return {saturate_i32(x), saturate_i32(y)};
    // A zero logical side would make the scale a division by zero.
    if (logical.width == 0 || logical.height == 0) return {saturate_i32(x), saturate_i32(y)};
    const double pw = physical.width, ph = physical.height;
    const double lw = logical.width, lh = logical.height;
    // The smaller ratio makes the whole screen fit. For 320 by 240 in a 1920 by 1080 window the
    // ratios are 6 and 4.5, so the scale is 4.5 and x_offset is (1920 - 1440) / 2 = 240. x 960
    // maps to 160, and x 0, in the left bar, to -53.
    double scale = pw / lw;
    if (!std::isnan(scale)) scale = std::min(scale, ph / lh);
    if (std::isnan(scale)) scale = ph / lh;
    const double x_offset = (pw - lw * scale) * 0.5;
    const double y_offset = (ph - lh * scale) * 0.5;
    return {saturate_i32((x - x_offset) / scale), saturate_i32((y - y_offset) / scale)};
}

bool acceptable_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t c = next_code_point(text, i);
        if (c == '\n' || c == '\r') continue;
        // Tests code points, not bytes: the byte 0x85 inside C3 85 belongs to a letter, but on its
        // own it is a control character. Tab is refused too. An empty text passes, so callers test
        // for that themselves.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

std::vector<WindowInputEvent> translate_window_events(std::span<const RawEvent> events,
                                                      InputContext& context) {
    std::vector<WindowInputEvent> out;
    std::vector<bool> consumed(events.size(), false);
    auto map = [&](double x, double y) {
        return map_to_logical(x, y, context.logical_size, context.physical_size);
    };
    const auto remember_pointer = [&](double x, double y) {
        context.pointer = {x, y};
        context.pointer_logical_size = context.logical_size;
        context.pointer_physical_size = context.physical_size;
    };
    // The screen changed under a pointer that has not moved since.
    if (context.pointer && (context.pointer_logical_size != context.logical_size ||
                            context.pointer_physical_size != context.physical_size)) {
        const auto [x, y] = *context.pointer;
        const MousePosition at = map(x, y);
        // Stores the new sizes even if the position comes out the same, otherwise the mapping
        // would be repeated at every pump.
        remember_pointer(x, y);
        if (at != context.last_mouse_position) {
            context.last_mouse_position = at;
            out.emplace_back(input::MouseMove{at.x, at.y});
        }
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (consumed[i]) continue;
        const RawEvent& event = events[i];
        switch (event.kind) {
            case RawEventKind::quit:
            case RawEventKind::window_close:
                out.emplace_back(input::CloseRequested{});
                break;
            case RawEventKind::resized:
                // Takes effect at once, so pointer events later in the same pump are mapped with
                // the new size.
                context.physical_size = {event.width, event.height};
                out.emplace_back(input::Resized{event.width, event.height});
                break;
            case RawEventKind::focus_gained:
                out.emplace_back(input::FocusGained{});
                break;
            case RawEventKind::exposed:
                out.emplace_back(input::RedrawRequested{});
                break;
            case RawEventKind::key_down: {
                if (event.key_class == KeyClass::unnamed) {
                    // Dead and unknown keys: neither the press nor its text is delivered.
                    if (const auto text = paired_text(events, i)) consumed[*text] = true;
                    break;
                }
                std::optional<std::string> text;
                if (const auto at = paired_text(events, i)) {
                    consumed[*at] = true;
                    text = events[*at].text;
                }
                std::string key;
                if (event.key_class == KeyClass::named) {
                    key = std::string(event.key_name);
                    // "\r" is added only if no text came with the press, so Enter never yields two
                    // text records.
                    if (key == "Enter" && !text) text = "\r";
                } else {
                    // The typed text wins over the key code, so Shift with A gives "A". If neither
                    // gives a text, the press is dropped.
                    key = text && !text->empty() ? *text : keycode_text(event.keycode);
                    if (key.empty()) break;
                    // Kept for the release: if Shift is let go before A, the release still says
                    // "A", like its press.
                    context.key_texts[event.scancode] = key;
                }
                out.emplace_back(input::KeyDown{key, event.scancode, 0});
                // The key record always goes out before its text. A text with control characters
                // is left out, but the press itself still counts.
                if (text && !text->empty() && acceptable_text(*text)) {
                    out.emplace_back(input::TextInput{*text});
                }
                break;
            }
            case RawEventKind::key_up: {
                std::string key;
                if (event.key_class == KeyClass::named) {
                    key = std::string(event.key_name);
                } else if (event.key_class == KeyClass::character) {
                    const auto found = context.key_texts.find(event.scancode);
                    // The key code serves when no press with this scancode was recorded.
                    key = found != context.key_texts.end() ? found->second
                                                           : keycode_text(event.keycode);
                }
                // Releases of unnamed keys end here with an empty key, matching their presses,
                // which were not delivered either.
                if (key.empty()) break;
                out.emplace_back(input::KeyUp{std::move(key), event.scancode, 0});
                break;
            }
            case RawEventKind::text_input:
                // Text without a press of its own (an input method's composition).
                if (!event.text.empty() && acceptable_text(event.text)) {
                    out.emplace_back(input::TextInput{event.text});
                }
                break;
            case RawEventKind::mouse_motion: {
                // Points become physical pixels first, because the mapping compares against the
                // physical size.
                const double x = event.x * context.pixels_per_point;
                const double y = event.y * context.pixels_per_point;
                const MousePosition at = map(x, y);
                remember_pointer(x, y);
                context.last_mouse_position = at;
                out.emplace_back(input::MouseMove{at.x, at.y});
                break;
            }
            case RawEventKind::mouse_button_down:
            case RawEventKind::mouse_button_up: {
                // Uses the last mapped position, so a click lands exactly where the latest mouse
                // move reported the pointer.
                const MousePosition at = context.last_mouse_position;
                const std::uint8_t button = button_number(event.button);
                if (event.kind == RawEventKind::mouse_button_down) {
                    out.emplace_back(input::MouseDown{button, at.x, at.y});
                } else {
                    out.emplace_back(input::MouseUp{button, at.x, at.y});
                }
                break;
            }
            case RawEventKind::mouse_wheel:
                // Fractions are cut off, so a wheel step of 0.5 is sent as 0.
                out.emplace_back(
                    input::MouseWheel{saturate_i32(event.wheel_x), saturate_i32(event.wheel_y)});
                break;
            case RawEventKind::finger_down:
            case RawEventKind::finger_motion:
            case RawEventKind::finger_up: {
                // Finger positions are fractions of the window, so 0.5 of a 1920 pixel width is
                // 960; the pixels per point play no part.
                const MousePosition at = map(event.x * context.physical_size.width,
                                             event.y * context.physical_size.height);
                if (event.kind == RawEventKind::finger_down) {
                    out.emplace_back(input::TouchStart{at.x, at.y, event.finger_id});
                } else if (event.kind == RawEventKind::finger_motion) {
                    out.emplace_back(input::TouchMove{at.x, at.y, event.finger_id});
                } else {
                    out.emplace_back(input::TouchEnd{at.x, at.y, event.finger_id});
                }
                break;
            }
        }
    }
    return out;
}

}  // namespace velto::gfx::gpu_renderer
