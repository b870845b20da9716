/*
 * Answers renderer calls from maps and counters in memory and writes most of them to a text log,
 * so a test can compare what was asked and in what order. Most calls that can fail build their
 * text first, look up the handle and check sizes, then act, and pass both text and outcome to
 * `recorded`, which logs them as "call -> outcome". Textures live in one map from handle to pixel
 * state, and the upload, copy, read and flag methods all go through it. Freeing takes two steps:
 * `free_texture` only queues a handle, and `flush_freed_textures` removes it. Sprite and layer
 * shaders are kept as names, which must have passed `create_shader` before they can be assigned.
 */
#include "veltogfx/renderer/recording_renderer.hpp"

#include <algorithm>
#include <cstring>

#include "veltogfx/renderer/renderer_errors.hpp"
#include "veltogfx/renderer/texture_checks.hpp"

namespace velto::gfx {
namespace {

// The `text` overloads give log arguments and results one spelling each, so changing a format here
// changes every logged line that uses it.
std::string text(TextureHandle handle) {
    return debug_text(handle);
}

// An absent region is written as None, which keeps "whole texture" distinct in the log from a
// region that happens to cover it. A region at x 1, y 2 of 3 by 4 texels reads "(1, 2, 3, 4)".
std::string text(std::optional<TextureRegion> region) {
    if (!region) return "None";
    return "(" + std::to_string(region->x) + ", " + std::to_string(region->y) + ", " +
           std::to_string(region->width) + ", " + std::to_string(region->height) + ")";
}

// Same layout as a region, in the order x, y, width, height, but with no None form because a
// destination is always given.
std::string text(DestRect rect) {
    return "(" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
           std::to_string(rect.width) + ", " + std::to_string(rect.height) + ")";
}

// The error text is copied into the line, so a log comparison also checks the wording of a
// failure.
std::string text(const Status& status) {
    return status.ok() ? "ok" : "error: " + status.error();
}

template <typename T>
std::string text(const Result<T>& result) {
    if (!result.ok()) return "error: " + result.error();
    // Only a texture handle is spelled out, since later lines refer to it by that text. Other
    // payloads, such as the pixels from `read_pixels`, collapse to "ok" to keep the log short.
    if constexpr (std::is_same_v<T, TextureHandle>) {
        return text(*result);
    } else {
        return "ok";
    }
}

// The name is quoted and the absent case is not, so a shader actually called None still reads
// differently from no shader.
std::string text(std::optional<std::string_view> name) {
    return name ? "\"" + std::string(*name) + "\"" : std::string("None");
}

// Copies width x height texels between RGBA images of the given row widths.
void copy_texels(const Pixels& from, std::uint32_t from_width, std::uint32_t from_x,
                 std::uint32_t from_y, Pixels& to, std::uint32_t to_width, std::uint32_t to_x,
                 std::uint32_t to_y, std::uint32_t width, std::uint32_t height) {
    // Rows are copied one at a time because the two images may have different row widths. Nothing
    // here checks bounds: callers first validate the region or clamp the size. A height of 0
    // copies nothing.
    for (std::uint32_t row = 0; row < height; ++row) {
        // A texel starts at (y * row width + x) * 4 bytes. In an image 4 texels wide, the texel at
        // x 1, y 2 starts at (2 * 4 + 1) * 4 = 36. Widening to size_t before multiplying keeps
        // large images from wrapping at 32 bits. memcpy needs separate memory, so the two images
        // must not share a buffer.
        std::memcpy(to.data() + (std::size_t{to_y + row} * to_width + to_x) * 4,
                    from.data() + (std::size_t{from_y + row} * from_width + from_x) * 4,
                    std::size_t{width} * 4);
    }
}

}  // namespace

// Logs the outcome and hands it back, which lets a method end in one return statement. Callers
// name T explicitly so that a bare error converts to the Status or Result they return. The result
// argument is evaluated before the body runs, so the work it contains is done by the time the line
// is added.
template <typename T>
T RecordingRenderer::recorded(std::string call, T result) {
    record(std::move(call) + " -> " + text(result));
    return result;
}

// The exchange leaves an empty log behind, so the next take returns only calls made after this
// one.
std::vector<std::string> RecordingRenderer::take_calls() {
    return std::exchange(calls_, {});
}

// Read-only lookup that adds no line to the log. A handle that was freed but not yet flushed is
// still found.
const RecordingRenderer::TextureState* RecordingRenderer::texture(TextureHandle handle) const {
    const auto found = textures_.find(handle);
    return found == textures_.end() ? nullptr : &found->second;
}

RecordingRenderer::TextureState* RecordingRenderer::find(TextureHandle handle) {
    const auto found = textures_.find(handle);
    return found == textures_.end() ? nullptr : &found->second;
}

// Ids rise by one from 1 and are not handed out again after a free, so an old handle cannot come
// to mean a newer texture. Callers get here only after their checks pass, so a refused creation
// uses up no id.
TextureHandle RecordingRenderer::add_texture(TextureState state) {
    const TextureHandle handle{next_texture_id_++};
    textures_.emplace(handle, std::move(state));
    return handle;
}

// Returns a copy of the assigned name, or nullopt when the sprite has none. Being an inspection
// method, it leaves the log alone.
std::optional<std::string> RecordingRenderer::sprite_shader(std::uint16_t sprite) const {
    const auto found = sprite_shaders_.find(sprite);
    if (found == sprite_shaders_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> RecordingRenderer::layer_shader(std::uint8_t layer) const {
    const auto found = layer_shaders_.find(layer);
    if (found == layer_shaders_.end()) return std::nullopt;
    return found->second;
}

Result<WindowMetrics> RecordingRenderer::create_window(std::uint32_t width, std::uint32_t height,
                                                       float x_scale, float y_scale,
                                                       std::string_view title, bool fullscreen) {
    // std::to_string writes floats with six decimals, so a scale of 1.5 appears as 1.500000 and
    // expected lines must be spelled that way.
    std::string call = "create_window(" + std::to_string(width) + ", " + std::to_string(height) +
                       ", " + std::to_string(x_scale) + ", " + std::to_string(y_scale) + ", \"" +
                       std::string(title) + "\", " + (fullscreen ? "true" : "false") + ")";
    // A planned failure is tested before any state changes, so sizes, viewport offsets and
    // `has_window` keep their earlier values.
    if (create_window_error_) {
        // The exchange clears the planned error as it is read, so it is used up by one call and
        // the next attempt goes through.
        Error error = make_error(*std::exchange(create_window_error_, std::nullopt));
        record(std::move(call) + " -> error: " + error.message);
        return error;
    }
    // The previous window size is an input as well as the target: it is passed in before being
    // overwritten by the result.
    window_size_ = requested_window_size(width, height, x_scale, y_scale, window_size_);
    // A size forced by the test wins over the requested one and feeds the fit below, so it must be
    // set before the window is created.
    physical_size_ = forced_physical_.value_or(window_size_);
    // The logical size is the unscaled request: 320 by 200 with scales of 2 still gives a logical
    // 320 by 200.
    logical_size_ = {width, height};
    has_window_ = true;
    // Needs both sizes assigned above. The offsets are kept for `viewport_scale`, while the scale
    // is only returned here and worked out again there.
    const ViewportFit fit = fit_viewport(logical_size_, physical_size_);
    viewport_x_ = fit.x_offset;
    viewport_y_ = fit.y_offset;
    record(std::move(call) + " -> ok");
    return WindowMetrics{physical_size_.width, physical_size_.height, fit.x_offset, fit.y_offset,
                         fit.scale};
}

Status RecordingRenderer::set_window_title(std::string_view title) {
    record("set_window_title(\"" + std::string(title) + "\")");
    return ok_status();
}

// Replaces only the logical size; window and physical size stay as they were. `viewport_scale`
// computes its scale from the new value on its next call.
Status RecordingRenderer::set_logical_size(std::uint32_t width, std::uint32_t height) {
    record("set_logical_size(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    logical_size_ = {width, height};
    return ok_status();
}

// A plain query that adds nothing to the log. It reports what the last successful `create_window`
// stored.
Result<Size> RecordingRenderer::physical_size() {
    return physical_size_;
}

Result<TextureHandle> RecordingRenderer::clear_rt(std::uint32_t width, std::uint32_t height) {
    std::string call = "clear_rt(" + std::to_string(width) + ", " + std::to_string(height) + ")";
    // The limit is the one a test can lower with `set_max_texture_size`. A refused size returns
    // before any pixels are allocated.
    if (Status size = check_render_target_size(width, height, max_texture_size_); !size.ok()) {
        return recorded<Result<TextureHandle>>(std::move(call), std::move(size).take_error());
    }
    // Starts with every byte 0, so each texel is transparent black, with alpha 255, blending on
    // and the render-target mark set. The product is taken in size_t: 64 by 32 needs 8192 bytes.
    TextureState state{
        {width, height}, Pixels(std::size_t{width} * height * 4, 0), 255, true, true};
    return recorded<Result<TextureHandle>>(std::move(call), add_texture(std::move(state)));
}

Result<TextureHandle> RecordingRenderer::texture_from_pixels(std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const std::uint8_t> pixels) {
    // Only the byte count of an upload is logged, so two uploads of equal size but different
    // content give the same text apart from the handle.
    std::string call = "texture_from_pixels(" + std::to_string(width) + ", " +
                       std::to_string(height) + ", " + std::to_string(pixels.size()) + " bytes)";
    Status valid = check_texture_size(width, height);
    // The length check runs only once the dimensions have passed, so when both are wrong the
    // dimension error is the one reported.
    if (valid.ok()) valid = check_pixel_data(width, height, pixels.size());
    if (!valid.ok()) {
        return recorded<Result<TextureHandle>>(std::move(call), std::move(valid).take_error());
    }
    // Takes exactly width * height * 4 bytes from the front of the span; bytes beyond that are not
    // stored. The length check above must come first, or the end iterator could run past the span.
    // Alpha, blend and render-target mark keep their defaults.
    TextureState state{{width, height},
                       Pixels(pixels.begin(), pixels.begin() + std::size_t{width} * height * 4)};
    return recorded<Result<TextureHandle>>(std::move(call), add_texture(std::move(state)));
}

Status RecordingRenderer::update_texture(TextureHandle handle, std::span<const std::uint8_t> pixels,
                                         std::uint32_t bytes_per_row) {
    std::string call = "update_texture(" + text(handle) + ", " + std::to_string(pixels.size()) +
                       " bytes, " + std::to_string(bytes_per_row) + ")";
    // The handle is resolved first because the expected row length and count come from the stored
    // texture, not from the caller.
    TextureState* state = find(handle);
    if (state == nullptr)
        return recorded<Status>(std::move(call), make_error(std::string(errors::kTextureNotFound)));
    // Bytes of real texels in one row, without padding. As a 64-bit value it also keeps the offset
    // y * row from wrapping.
    const std::uint64_t row = std::uint64_t{state->size.width} * 4;
    Status valid = check_pixel_rows(row, state->size.height, bytes_per_row, pixels.size());
    if (valid.ok()) {
        for (std::uint32_t y = 0; y < state->size.height; ++y) {
            // Source rows may be padded while stored rows are packed. For a texture 3 texels wide
            // with 16 bytes per row, 12 bytes are copied, the source advances by 16 and the
            // destination by 12.
            std::memcpy(state->pixels.data() + y * row,
                        pixels.data() + std::size_t{y} * bytes_per_row, row);
        }
    }
    return recorded<Status>(std::move(call), std::move(valid));
}

// The texture stays usable until the flush: lookups, reads and drawings with this handle still
// succeed in between.
void RecordingRenderer::free_texture(TextureHandle handle) {
    record("free_texture(" + text(handle) + ")");
    pending_frees_.push_back(handle);
}

void RecordingRenderer::flush_freed_textures() {
    record("flush_freed_textures()");
    // The queue is emptied as it is read. Erasing a handle that is not in the map does nothing, so
    // one freed twice or never created is harmless here.
    for (TextureHandle handle : std::exchange(pending_frees_, {})) textures_.erase(handle);
}

Status RecordingRenderer::write_texture_region(TextureHandle handle, std::uint32_t x,
                                               std::uint32_t y, std::uint32_t width,
                                               std::uint32_t height,
                                               std::span<const std::uint8_t> pixels) {
    const TextureRegion region{x, y, width, height};
    std::string call = "write_texture_region(" + text(handle) + ", " + text(region) + ", " +
                       std::to_string(pixels.size()) + " bytes)";
    TextureState* state = find(handle);
    // This method has its own not-found text, different from the one `update_texture` and
    // `write_pixel` use.
    if (state == nullptr) {
        return recorded<Status>(std::move(call),
                                make_error(std::string(errors::kSubRegionTextureNotFound)));
    }
    // The region is checked against the stored size before the data length, so a misplaced region
    // is reported even when the data is also too short.
    Status valid = check_region(region, state->size);
    if (valid.ok()) valid = check_pixel_data(width, height, pixels.size());
    if (valid.ok()) {
        // `copy_texels` works on Pixels, so the span is first copied into one. It is treated as a
        // packed image exactly as wide as the region, hence the source row width of `width`.
        const Pixels source(pixels.begin(), pixels.begin() + std::size_t{width} * height * 4);
        copy_texels(source, width, 0, 0, state->pixels, state->size.width, x, y, width, height);
    }
    return recorded<Status>(std::move(call), std::move(valid));
}

// Adds no line to the log, so size queries do not disturb an expected call sequence. An unknown
// handle gives nullopt, not an error.
std::optional<Size> RecordingRenderer::texture_info(TextureHandle handle) const {
    const TextureState* state = texture(handle);
    if (state == nullptr) return std::nullopt;
    return state->size;
}

void RecordingRenderer::set_texture_alpha(TextureHandle handle, std::uint8_t alpha) {
    // std::to_string promotes the byte to int, so alpha 65 is logged as 65 and not as a character.
    record("set_texture_alpha(" + text(handle) + ", " + std::to_string(alpha) + ")");
    // An unknown handle is logged and otherwise ignored, as the method has no result to carry an
    // error. The stored pixels are not changed by the alpha.
    if (TextureState* state = find(handle)) state->alpha = alpha;
}

void RecordingRenderer::set_texture_flag(TextureHandle handle, bool blend) {
    record("set_texture_flag(" + text(handle) + ", " + (blend ? "true" : "false") + ")");
    // Stored for inspection through `texture`. The copying methods here move raw texels and do not
    // consult it.
    if (TextureState* state = find(handle)) state->blend = blend;
}

Status RecordingRenderer::draw_to_texture(TextureHandle target, DrawingRoutine routine) {
    std::string call = "draw_to_texture(" + text(target) + ")";
    // The target is checked before the routine runs, so with an unknown target the routine is not
    // called and no drawing is kept.
    if (find(target) == nullptr) {
        return recorded<Status>(std::move(call), make_error(std::string(errors::kTargetNotFound)));
    }
    Drawing drawing{target, {}};
    // The recorder appends straight into this drawing's list by reference, so the drawing must
    // stay in place until the routine has returned and is moved only afterwards.
    DrawRecorder recorder(drawing.ops);
    routine(recorder);
    // Logged after the routine because the operation count is known only then. Renderer calls that
    // the routine itself makes therefore appear before this line. A routine that draws nothing is
    // still kept, as "0 ops".
    record(std::move(call) + " -> " + std::to_string(drawing.ops.size()) + " ops");
    drawings_.push_back(std::move(drawing));
    return ok_status();
}

Status RecordingRenderer::write_pixel(TextureHandle handle, std::int32_t x, std::int32_t y,
                                      std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                      std::uint8_t alpha) {
    std::string call = "write_pixel(" + text(handle) + ", " + std::to_string(x) + ", " +
                       std::to_string(y) + ", " + std::to_string(red) + ", " +
                       std::to_string(green) + ", " + std::to_string(blue) + ", " +
                       std::to_string(alpha) + ")";
    TextureState* state = find(handle);
    if (state == nullptr) {
        return recorded<Status>(std::move(call), make_error(std::string(errors::kTextureNotFound)));
    }
    // A position outside the texture is skipped and still reports ok. The sign tests come before
    // the casts because -1 cast to unsigned would become a huge value.
    if (x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < state->size.width &&
        static_cast<std::uint32_t>(y) < state->size.height) {
        // For x 2, y 1 in a texture 4 texels wide the offset is (1 * 4 + 2) * 4 = 24. The four
        // bytes are replaced outright, without blending with what was there.
        std::uint8_t* texel =
            state->pixels.data() + (std::size_t(y) * state->size.width + std::size_t(x)) * 4;
        texel[0] = red;
        texel[1] = green;
        texel[2] = blue;
        texel[3] = alpha;
    }
    return recorded<Status>(std::move(call), ok_status());
}

Result<Pixels> RecordingRenderer::read_pixels(TextureHandle handle,
                                              std::optional<TextureRegion> region) {
    std::string call = "read_pixels(" + text(handle) + ", " + text(region) + ")";
    TextureState* state = find(handle);
    if (state == nullptr) {
        return recorded<Result<Pixels>>(std::move(call),
                                        make_error(std::string(errors::kTextureNotFound)));
    }
    // No region means the whole texture. The default then goes through the same check as a region
    // from the caller.
    const TextureRegion area =
        region.value_or(TextureRegion{0, 0, state->size.width, state->size.height});
    if (Status valid = check_region(area, state->size); !valid.ok()) {
        return recorded<Result<Pixels>>(std::move(call), std::move(valid).take_error());
    }
    // The result is packed to the region's own width: a 2 by 3 region gives 24 bytes however wide
    // the texture is.
    Pixels out(std::size_t{area.width} * area.height * 4);
    copy_texels(state->pixels, state->size.width, area.x, area.y, out, area.width, 0, 0, area.width,
                area.height);
    return recorded<Result<Pixels>>(std::move(call), std::move(out));
}

Status RecordingRenderer::blit(TextureHandle source, TextureHandle destination) {
    std::string call = "blit(" + text(source) + ", " + text(destination) + ")";
    // The source is looked up first, so when both handles are unknown the source error is the one
    // reported.
    const TextureState* from = find(source);
    if (from == nullptr) {
        return recorded<Status>(std::move(call),
                                make_error(std::string(errors::kBlitSourceNotFound)));
    }
    TextureState* to = find(destination);
    if (to == nullptr) {
        return recorded<Status>(std::move(call),
                                make_error(std::string(errors::kBlitDestinationNotFound)));
    }
    const Pixels copy = from->pixels;  // the source may be the destination
    // Copies the overlap from the origin of both textures without scaling. A 64 by 32 source on a
    // 48 by 40 destination writes 48 by 32 texels, and the remaining 8 rows keep their content.
    copy_texels(copy, from->size.width, 0, 0, to->pixels, to->size.width, 0, 0,
                std::min(from->size.width, to->size.width),
                std::min(from->size.height, to->size.height));
    return recorded<Status>(std::move(call), ok_status());
}

Result<TextureHandle> RecordingRenderer::copy_texture_region(TextureHandle source,
                                                             TextureRegion region) {
    std::string call = "copy_texture_region(" + text(source) + ", " + text(region) + ")";
    // An empty region is refused before the handle is looked up, so it gets the zero-size error
    // even with an unknown source.
    if (region.width == 0 || region.height == 0) {
        return recorded<Result<TextureHandle>>(std::move(call),
                                               make_error(std::string(errors::kZeroSizeCopy)));
    }
    const TextureState* from = find(source);
    if (from == nullptr) {
        return recorded<Result<TextureHandle>>(
            std::move(call), make_error(std::string(errors::kCopySourceNotFound)));
    }
    if (Status valid = check_region(region, from->size); !valid.ok()) {
        return recorded<Result<TextureHandle>>(std::move(call), std::move(valid).take_error());
    }
    // The copy starts with alpha 255, blending on and the render-target mark set, whatever the
    // source has; only texels are taken over.
    TextureState copy{{region.width, region.height},
                      Pixels(std::size_t{region.width} * region.height * 4),
                      255,
                      true,
                      true};
    copy_texels(from->pixels, from->size.width, region.x, region.y, copy.pixels, region.width, 0, 0,
                region.width, region.height);
    // The new texture enters the map only after the copying, and has its own pixels, so later
    // writes to either texture do not affect the other.
    return recorded<Result<TextureHandle>>(std::move(call), add_texture(std::move(copy)));
}

void RecordingRenderer::queue_clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                    std::uint8_t alpha) {
    // Logged only; no texture or stored colour changes.
    record("queue_clear(" + std::to_string(red) + ", " + std::to_string(green) + ", " +
           std::to_string(blue) + ", " + std::to_string(alpha) + ")");
}

// Any handle is accepted: the line is logged without a lookup and the result is ok, so an unknown
// texture does not show up here as an error.
Status RecordingRenderer::queue_draw_texture(TextureHandle texture,
                                             std::optional<TextureRegion> source,
                                             DestRect destination) {
    record("queue_draw_texture(" + text(texture) + ", " + text(source) + ", " + text(destination) +
           ")");
    return ok_status();
}

Status RecordingRenderer::queue_draw_texture_region(TextureHandle texture,
                                                    std::optional<TextureRegion> source,
                                                    const Corners& /*corners*/,
                                                    const Corners& /*texture_coords*/) {
    // Corners and texture coordinates are left out of the line, so draws that differ only in those
    // log the same text.
    record("queue_draw_texture_region(" + text(texture) + ", " + text(source) + ")");
    return ok_status();
}

void RecordingRenderer::present() {
    record("present()");
}

// Not logged; the sum is read back through `frame_time_total`.
void RecordingRenderer::add_frame_time(float seconds) {
    frame_time_total_ += seconds;
}

Result<Pixels> RecordingRenderer::take_captured_frame() {
    record("take_captured_frame()");
    // No frame is ever captured here, so each call reports that error. The logged line carries no
    // outcome.
    return make_error(std::string(errors::kNoCapturedFrame));
}

std::vector<WindowInputEvent> RecordingRenderer::take_window_events() {
    // Events come out oldest first. They are moved one by one because the queue is a deque and the
    // result a vector; the clear that follows drops the moved-from remains.
    std::vector<WindowInputEvent> events(std::make_move_iterator(pending_events_.begin()),
                                         std::make_move_iterator(pending_events_.end()));
    pending_events_.clear();
    return events;
}

void RecordingRenderer::enable_text_input() {
    record("enable_text_input()");
    text_input_enabled_ = true;
}

void RecordingRenderer::disable_text_input() {
    record("disable_text_input()");
    text_input_enabled_ = false;
}

Status RecordingRenderer::set_cursor_image(std::span<const std::uint8_t> pixels,
                                           std::uint32_t width, std::uint32_t height,
                                           std::int32_t hotspot_x, std::int32_t hotspot_y) {
    std::string call = "set_cursor_image(" + std::to_string(pixels.size()) + " bytes, " +
                       std::to_string(width) + ", " + std::to_string(height) + ", " +
                       std::to_string(hotspot_x) + ", " + std::to_string(hotspot_y) + ")";
    // The image goes through the same two checks as a texture upload, but nothing is stored. The
    // hotspot is logged and not checked.
    Status valid = check_texture_size(width, height);
    if (valid.ok()) valid = check_pixel_data(width, height, pixels.size());
    return recorded<Status>(std::move(call), std::move(valid));
}

void RecordingRenderer::reset_cursor() {
    record("reset_cursor()");
}

ViewportScale RecordingRenderer::viewport_scale() const {
    // A logical size with a zero edge cannot be fitted, so it gets no offset and a scale of 1, and
    // `fit_scale` is not called.
    if (logical_size_.width == 0 || logical_size_.height == 0) return {0.0f, 0.0f, 1.0f};
    return {viewport_x_, viewport_y_, fit_scale(logical_size_, physical_size_)};
}

Status RecordingRenderer::create_shader(std::string_view name, std::string_view /*wgsl*/,
                                        const ParamSlots& param_slots,
                                        const ImageBindings& /*image_bindings*/,
                                        const ParamDefaults& /*defaults*/) {
    std::string call = "create_shader(\"" + std::string(name) + "\", " +
                       std::to_string(param_slots.size()) + " parameters)";
    // A refusal set by `fail_shader` stays in force for each later call with that name, unlike the
    // one-time failure of `create_window`.
    if (const auto refused = shader_errors_.find(name); refused != shader_errors_.end())
        return recorded<Status>(std::move(call), make_error(refused->second));
    // Registers the name only; the shader source is not examined. Repeating a name leaves the set
    // as it is and still succeeds.
    shaders_.emplace(name);
    return recorded<Status>(std::move(call), ok_status());
}

// Shared by sprites and layers, whose smaller ids widen to the 32-bit map key. It does not log;
// the two callers wrap it in `recorded`.
Status RecordingRenderer::set_shader_instance(std::map<std::uint32_t, std::string>& instances,
                                              std::uint32_t id,
                                              std::optional<std::string_view> shader) {
    // No shader means remove the assignment, which succeeds even if there was none.
    if (!shader) {
        instances.erase(id);
        return ok_status();
    }
    // An unknown name is refused before the map is touched, so the earlier assignment stays in
    // place.
    if (!shaders_.contains(*shader)) return make_error(errors::shader_not_found(*shader));
    instances[id] = std::string(*shader);
    return ok_status();
}

Status RecordingRenderer::set_sprite_shader(std::uint16_t sprite,
                                            std::optional<std::string_view> shader,
                                            const ShaderParams& /*params*/,
                                            const ShaderImageParams& /*image_params*/) {
    return recorded<Status>(
        "set_sprite_shader(" + std::to_string(sprite) + ", " + text(shader) + ")",
        set_shader_instance(sprite_shaders_, sprite, shader));
}

Status RecordingRenderer::update_sprite_shader_params(std::uint16_t sprite,
                                                      const ShaderParams& params,
                                                      std::uint32_t /*tick*/) {
    // Only the number of parameters is logged and none are stored, so tests see that an update
    // happened but not its values.
    std::string call = "update_sprite_shader_params(" + std::to_string(sprite) + ", " +
                       std::to_string(params.size()) + " parameters)";
    // An update needs an assignment made earlier through `set_sprite_shader`; removing the shader
    // makes later updates fail again.
    if (!sprite_shaders_.contains(sprite)) {
        return recorded<Status>(std::move(call), make_error(errors::sprite_has_no_shader(sprite)));
    }
    return recorded<Status>(std::move(call), ok_status());
}

bool RecordingRenderer::has_sprite_shader(std::uint16_t sprite) const {
    return sprite_shaders_.contains(sprite);
}

// Logged without checking that the sprite has a shader, and the value is not kept.
void RecordingRenderer::set_sprite_shader_alpha(std::uint16_t sprite, float alpha) {
    record("set_sprite_shader_alpha(" + std::to_string(sprite) + ", " + std::to_string(alpha) +
           ")");
}

void RecordingRenderer::set_current_sprite(std::optional<std::uint16_t> sprite) {
    // The id is logged but not remembered, so which draws belong to a sprite can be read only from
    // the order of the lines.
    record("set_current_sprite(" + (sprite ? std::to_string(*sprite) : std::string("None")) + ")");
}

void RecordingRenderer::set_current_layer(std::optional<std::uint8_t> layer) {
    record("set_current_layer(" + (layer ? std::to_string(*layer) : std::string("None")) + ")");
}

Status RecordingRenderer::set_layer_shader(std::uint8_t layer,
                                           std::optional<std::string_view> shader,
                                           const ShaderParams& /*params*/,
                                           const ShaderImageParams& /*image_params*/) {
    // Layers have their own map, so sprite 3 and layer 3 can hold different shaders.
    return recorded<Status>("set_layer_shader(" + std::to_string(layer) + ", " + text(shader) + ")",
                            set_shader_instance(layer_shaders_, layer, shader));
}

Status RecordingRenderer::update_layer_shader_params(std::uint8_t layer, const ShaderParams& params,
                                                     std::uint32_t /*tick*/) {
    std::string call = "update_layer_shader_params(" + std::to_string(layer) + ", " +
                       std::to_string(params.size()) + " parameters)";
    if (!layer_shaders_.contains(layer)) {
        return recorded<Status>(std::move(call), make_error(errors::layer_has_no_shader(layer)));
    }
    return recorded<Status>(std::move(call), ok_status());
}

Status RecordingRenderer::set_layer_shader_target_texture(std::uint8_t layer,
                                                          std::optional<TextureHandle> texture) {
    std::string call = "set_layer_shader_target_texture(" + std::to_string(layer) + ", " +
                       (texture ? text(*texture) : std::string("None")) + ")";
    // Only the layer is checked. The texture handle goes into the log without a lookup and is not
    // stored.
    if (!layer_shaders_.contains(layer)) {
        return recorded<Status>(std::move(call), make_error(errors::layer_has_no_shader(layer)));
    }
    return recorded<Status>(std::move(call), ok_status());
}

Status RecordingRenderer::queue_draw_tilemap(const TileMapDraw& draw) {
    record("queue_draw_tilemap(" + text(draw.tileset) + ", " + text(draw.map) + ", " +
           text(draw.destination) + ")");
    return ok_status();
}

// Logs the texture and the destination size only; other fields of the draw do not appear in the
// line.
Status RecordingRenderer::queue_draw_layer_wrap(const LayerWrapDraw& draw) {
    record("queue_draw_layer_wrap(" + text(draw.texture) + ", " +
           std::to_string(draw.destination_width) + ", " + std::to_string(draw.destination_height) +
           ")");
    return ok_status();
}

}  // namespace velto::gfx
