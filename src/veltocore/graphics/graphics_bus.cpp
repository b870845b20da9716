// The graphics bus: frames, window creation and the palette file.
#include "veltocore/graphics/graphics_bus.hpp"

#include "veltobase/log.hpp"
#include "veltocore/graphics/palette_file.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core {

namespace ev = gfxproto::event;

namespace {

constexpr std::string_view kDefaultPaletteFile = "default.vbp";

}  // namespace

// Holds neither the frame nor the title lock while it waits, so a slow engine does not stop other
// threads from opening frames or reading the title.
Result<gfxproto::GfxEvent> GraphicsBus::send_and_wait(gfxproto::GfxCommand command) {
    if (!channel_) [[unlikely]]
        return make_error("GfxChannel send_blocking failed: no engine is attached");
    return channel_->send_blocking(std::move(command));
}

// ---- frames

Status GraphicsBus::begin_frame() {
    // Checked before the depth is touched, so a refused call leaves no frame open.
    if (!is_screen_initialized()) return make_error("Screen not initialized");
    // Held while BeginFrame is queued, so that no other thread's drawing slips in before it.
    std::lock_guard lock(frame_mutex_);
    // fetch_add gives the depth before the increment: three nested calls see 0, 1 and 2, and only
    // the one that sees 0 queues BeginFrame.
    if (frame_depth_.fetch_add(1) == 0) return send(gfxproto::BeginFrame{});
    return ok_status();
}

Status GraphicsBus::end_frame() {
    {
        std::lock_guard lock(frame_mutex_);
        // The test and the decrement share one lock; otherwise two threads at depth 1 could both
        // pass the test and take the depth to -1.
        if (frame_depth_.load() == 0) return make_error("Not in a frame");
        // fetch_sub gives the depth before the decrement: 2 means an outer frame is still open, 1
        // means this call closed the last one and EndFrame goes out.
        if (frame_depth_.fetch_sub(1) != 1) return ok_status();
    }
    return send(gfxproto::EndFrame{});
}

// ---- windows

Result<ScreenSize> GraphicsBus::window_ready(const gfxproto::GfxEvent& reply, WindowKind kind,
                                             ScreenSize requested) {
    if (const auto* error = std::get_if<ev::Error>(&reply)) return make_error(error->message);
    const auto* ready = std::get_if<ev::Ready>(&reply);
    if (ready == nullptr) {
        // Only a text window has its own message for WindowClosed; for a graphics window that
        // reply falls under the unexpected-response text.
        if (kind == WindowKind::Text && std::holds_alternative<ev::WindowClosed>(reply))
            return make_error("Window closed");
        return make_error(gfxproto::unexpected_response(
            kind == WindowKind::Text ? "CreateTextWindow" : "CreateWindow", reply));
    }
    // A field the reply leaves out changes nothing here. The manifest replaces the whole asset
    // list, which the uploads consult to decide whether a key can go out without its data.
    if (ready->is_mobile) set_mobile(*ready->is_mobile);
    if (ready->cache_manifest) asset_cache_.replace_all(*ready->cache_manifest);
    // Both dimensions or neither: a reply with a width alone gives the requested size for both.
    if (ready->width && ready->height) return ScreenSize{*ready->width, *ready->height};
    return requested;
}

std::string GraphicsBus::window_title() const {
    // The title is copied while the lock is held, so the caller keeps no reference to a string
    // another thread may replace.
    std::lock_guard lock(title_mutex_);
    return title_.value_or("VeltoBASIC");
}

void GraphicsBus::set_window_title(std::string title) {
    std::lock_guard lock(title_mutex_);
    title_ = std::move(title);
}

Result<std::optional<ScreenSize>> GraphicsBus::init_default_screen() {
    // The empty optional tells the caller that no screen was made by this call.
    if (is_screen_initialized()) return std::optional<ScreenSize>{};
    constexpr ScreenSize kDefault{640, 480};
    // Without a channel there is no host to ask; the screen counts as made all the same.
    Result<gfxproto::GfxEvent> reply =
        channel_ ? send_and_wait(gfxproto::CreateWindow{window_title(), kDefault.width,
                                                        kDefault.height, 1.0f, 1.0f, false, false})
                 : Result<gfxproto::GfxEvent>(gfxproto::GfxEvent(ev::Ack{}));
    if (!reply) return std::move(reply).take_error();
    // Any reply, an Error too, is taken: a run without a window still prints on the terminal.
    // Only a Ready's size is read from it.
    ScreenSize size = kDefault;
    const auto* ready = std::get_if<ev::Ready>(&*reply);
    // A missing dimension and a zero one count alike: a reply of 800 x 0 leaves the whole default
    // of 640 x 480 in place.
    if (ready && ready->width.value_or(0) != 0 && ready->height.value_or(0) != 0)
        size = ScreenSize{*ready->width, *ready->height};
    // Without a channel the reply is the Ack built above, so this stays false although the screen
    // counts as made.
    engine_ready_.store(channel_ != nullptr && ready != nullptr);
    // Reached only after a reply; when the channel fails the flag stays unset and a later call
    // asks again.
    mark_screen_initialized();
    input_state().set_screen_size(size.width, size.height);
    load_default_palette();
    return std::optional<ScreenSize>(size);
}

Status GraphicsBus::create_window(std::uint32_t width, std::uint32_t height, float scale_x,
                                  float scale_y, std::string title, bool native) {
    Result<gfxproto::GfxEvent> reply = send_and_wait(
        gfxproto::CreateWindow{std::move(title), width, height, scale_x, scale_y, native, false});
    if (!reply) return std::move(reply).take_error();
    // Here the reply is judged, unlike in init_default_screen: an Error or an unexpected event
    // returns before the screen is marked or the palette read.
    Result<ScreenSize> size = window_ready(*reply, WindowKind::Graphics, ScreenSize{width, height});
    if (!size) return std::move(size).take_error();
    mark_screen_initialized();
    // A zero dimension leaves the input state's earlier screen size as it was.
    if (size->width != 0 && size->height != 0)
        input_state().set_screen_size(size->width, size->height);
    load_default_palette();
    return ok_status();
}

// The request is built without a title, so the title follows as a plain command once the window is
// ready, and a failure to queue it is ignored.
Status GraphicsBus::create_text_window(std::uint32_t columns, std::uint32_t rows, float scale_x,
                                       float scale_y, bool modern) {
    Result<gfxproto::GfxEvent> reply =
        send_and_wait(gfxproto::CreateTextWindow{columns, rows, scale_x, scale_y, modern});
    if (!reply) return std::move(reply).take_error();
    // The text window's size stays the engine's own; the input state keeps its screen size.
    if (Result<ScreenSize> ready = window_ready(*reply, WindowKind::Text, {}); !ready)
        return std::move(ready).take_error();
    (void)send(gfxproto::SetWindowTitle{window_title()});
    mark_screen_initialized();
    load_default_palette();
    return ok_status();
}

// ---- palette

void GraphicsBus::load_default_palette() {
    // A game without the file is a normal case and ends here without a warning; only a file that
    // exists and cannot be applied is logged.
    if (!files_ || !files_->exists(kDefaultPaletteFile)) return;
    if (Status loaded = load_palette_file(kDefaultPaletteFile); !loaded)
        log::warning("[GraphicsBus]", "Failed to load default.vbp: " + loaded.error());
}

Status GraphicsBus::load_palette_file(std::string_view path) {
    Result<std::string> text =
        files_ ? files_->read_text(path) : Result<std::string>(make_error("no game files"));
    if (!text)
        return make_error("Failed to read palette file '" + std::string(path) +
                          "': " + text.error());
    return parse_palette(*text);
}

Status GraphicsBus::parse_palette(std::string_view text) {
    // The whole text is read before any entry is applied, so a parse error leaves both the palette
    // and the engine's copy untouched.
    Result<std::vector<std::uint32_t>> colors = read_palette_colors(text);
    if (!colors) return std::move(colors).take_error();
    // Entries beyond the file's own keep their colours: a file of 16 colours sets 0 to 15 and
    // leaves 16 to 255 alone.
    for (std::size_t i = 0; i < colors->size(); ++i) {
        // The cast cannot wrap, because read_palette_colors keeps at most 256 colours and i ends
        // at 255.
        const auto index = static_cast<std::uint8_t>(i);
        // The interpreter's table is set first and the send's result is dropped, so a failing
        // channel does not leave the table half applied.
        palette_.set_color(index, (*colors)[i]);
        (void)send(set_palette_command(index, (*colors)[i]));
    }
    return ok_status();
}

}  // namespace velto::core
