// GfxEvent: what the graphics engine reports, 28 kinds whose variant index is the kind number:
// window and input happenings, and the one reply of a blocking graphics request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"
#include "veltocache/cache_entry.hpp"
#include "veltogfx_protocol/gfx_records.hpp"

namespace velto::gfxproto {

// Assets the engine holds, by content key.
using CacheManifest = std::map<std::string, cache::CacheEntry>;

namespace event {
// Optional fields keep "not reported" apart from a reported 0, false or empty manifest, so test
// for presence before reading one.
struct Ready {
    std::optional<std::uint32_t> width{};
    std::optional<std::uint32_t> height{};
    std::optional<bool> is_mobile{};
    // The name still means the map alias at this point, because event::CacheManifest is declared
    // further down; moving Ready below that struct would change this field's type.
    std::optional<CacheManifest> cache_manifest{};
    VELTO_FIELDS(Ready, width, height, is_mobile, cache_manifest);
};
struct WindowClosed {
    VELTO_NO_FIELDS(WindowClosed);
};
struct WindowResized {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    VELTO_FIELDS(WindowResized, width, height);
};
struct MobileDetected {
    bool is_mobile = false;
    VELTO_FIELDS(MobileDetected, is_mobile);
};
// Has the same fields as KeyUp but stays a separate type, so the kind alone tells a press from a
// release.
struct KeyDown {
    std::string key{};
    std::uint32_t scancode = 0;
    std::uint32_t modifiers = 0;
    VELTO_FIELDS(KeyDown, key, scancode, modifiers);
};
struct KeyUp {
    std::string key{};
    std::uint32_t scancode = 0;
    std::uint32_t modifiers = 0;
    VELTO_FIELDS(KeyUp, key, scancode, modifiers);
};
struct MouseMove {
    std::int32_t x = 0;
    std::int32_t y = 0;
    VELTO_FIELDS(MouseMove, x, y);
};
struct MouseDown {
    std::uint8_t button = 0;  // 0: left
    std::int32_t x = 0;
    std::int32_t y = 0;
    VELTO_FIELDS(MouseDown, button, x, y);
};
struct MouseUp {
    std::uint8_t button = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    VELTO_FIELDS(MouseUp, button, x, y);
};
// Signed deltas carry the direction. No pointer position comes along, so a consumer that needs one
// has to keep it from an earlier mouse event.
struct MouseWheel {
    std::int32_t delta_x = 0;
    std::int32_t delta_y = 0;
    VELTO_FIELDS(MouseWheel, delta_x, delta_y);
};
struct TypingStarted {
    VELTO_NO_FIELDS(TypingStarted);
};
struct TypingFinished {
    VELTO_NO_FIELDS(TypingFinished);
};
// The effect is named here but not in TransitionFinished, which carries the layer alone; whoever
// needs the effect at the end must remember it per layer.
struct TransitionStarted {
    std::uint8_t layer = 0;
    std::string effect{};
    VELTO_FIELDS(TransitionStarted, layer, effect);
};
struct TransitionFinished {
    std::uint8_t layer = 0;
    VELTO_FIELDS(TransitionFinished, layer);
};
struct FpsUpdate {
    float fps = 0;
    VELTO_FIELDS(FpsUpdate, fps);
};
// The id is the one value that links this event to the axis, button and disconnect events of the
// same gamepad.
struct GamepadConnected {
    std::uint8_t id = 0;
    VELTO_FIELDS(GamepadConnected, id);
};
struct GamepadDisconnected {
    std::uint8_t id = 0;
    VELTO_FIELDS(GamepadDisconnected, id);
};
struct GamepadAxis {
    std::uint8_t id = 0;
    std::uint8_t axis = 0;
    float value = 0;
    VELTO_FIELDS(GamepadAxis, id, axis, value);
};
struct GamepadButton {
    std::uint8_t id = 0;
    // For example, button 3 corresponds to the mask value 1 << 3 = 8.
    std::uint8_t button = 0;  // bit number in the button mask
    bool pressed = false;
    VELTO_FIELDS(GamepadButton, id, button, pressed);
};
// One event can carry many points for the same variable, and an empty list is representable too.
struct MutationUpdate {
    std::string var_name{};
    std::vector<PointI64> coords{};
    VELTO_FIELDS(MutationUpdate, var_name, coords);
};
struct CacheManifest {
    // Must be qualified: inside this struct the plain name means the struct itself, not the map.
    gfxproto::CacheManifest assets{};
    VELTO_FIELDS(CacheManifest, assets);
};
struct CacheMiss {
    std::string hash{};
    VELTO_FIELDS(CacheMiss, hash);
};
// A resource reported without a size leaves width and height empty rather than 0.
struct ResourceLoaded {
    std::string name{};
    std::optional<std::uint32_t> width{};
    std::optional<std::uint32_t> height{};
    VELTO_FIELDS(ResourceLoaded, name, width, height);
};
// Completing with empty text stays distinct from cancelling, which has its own kind.
struct LineInputComplete {
    std::string text{};
    VELTO_FIELDS(LineInputComplete, text);
};
struct LineInputCancelled {
    VELTO_NO_FIELDS(LineInputCancelled);
};
// Nothing in the struct ties the length of pixels to width and height, so compare them before
// indexing by row and column.
struct PixelsReady {
    std::uint64_t request_id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels{};
    VELTO_FIELDS(PixelsReady, request_id, width, height, pixels);
};
struct Ack {
    VELTO_NO_FIELDS(Ack);
};
// The message is always there, though it may be empty; the other three texts may be absent, which
// differs from being empty.
struct Error {
    std::string message{};
    std::optional<std::string> friendly_message{};
    std::optional<std::string> operation{};
    std::optional<std::string> hint{};
    VELTO_FIELDS(Error, message, friendly_message, operation, hint);
};
}  // namespace event

// The numbers must run from 0 without gaps and match the position in the list, since the variant
// index is the kind number. Inserting or reordering an entry renumbers the kinds after it;
// appending leaves the existing numbers alone.
#define VELTO_GFX_EVENT_KINDS(X)      \
    X(0, event::Ready)                \
    X(1, event::WindowClosed)         \
    X(2, event::WindowResized)        \
    X(3, event::MobileDetected)       \
    X(4, event::KeyDown)              \
    X(5, event::KeyUp)                \
    X(6, event::MouseMove)            \
    X(7, event::MouseDown)            \
    X(8, event::MouseUp)              \
    X(9, event::MouseWheel)           \
    X(10, event::TypingStarted)       \
    X(11, event::TypingFinished)      \
    X(12, event::TransitionStarted)   \
    X(13, event::TransitionFinished)  \
    X(14, event::FpsUpdate)           \
    X(15, event::GamepadConnected)    \
    X(16, event::GamepadDisconnected) \
    X(17, event::GamepadAxis)         \
    X(18, event::GamepadButton)       \
    X(19, event::MutationUpdate)      \
    X(20, event::CacheManifest)       \
    X(21, event::CacheMiss)           \
    X(22, event::ResourceLoaded)      \
    X(23, event::LineInputComplete)   \
    X(24, event::LineInputCancelled)  \
    X(25, event::PixelsReady)         \
    X(26, event::Ack)                 \
    X(27, event::Error)

VELTO_CLOSED_UNION(GfxEvent, VELTO_GFX_EVENT_KINDS);
// The last index is 27, so the count is 27 + 1 = 28. Adding or removing a kind stops the build
// here until this number is changed as well.
static_assert(GfxEvent::kind_count == 28);
// The unnamed parameter just selects this overload by type; its value is never read.
inline std::string_view proto_missing_text(const GfxEvent&) {
    return "GfxEventProto missing event";
}

// The diagnostic text of an event, as "Unexpected response to ..." messages show it.
std::string render_event(const GfxEvent& event);

// "Unexpected response to {operation}: {rendering}".
std::string unexpected_response(std::string_view operation, const GfxEvent& event);

}  // namespace velto::gfxproto
