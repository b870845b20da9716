// The window surface: an off-screen texture of the configured size that the back end shows in
// the window at each present; or, where the back end offers it, the window's back buffer under
// the same name, drawn into directly.
#include <algorithm>

#include "veltobase/log.hpp"
#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/driver.hpp"
#include "veltogfx/gpu/surface_state.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu {
namespace {

// Keeps a window's surface configured, hands out its texture one frame at a time and passes the
// finished frame to the presenter. Configuring validates the request first, then builds the
// textures and tells the presenter. Acquiring sets an `acquired` flag in the state that surface
// and frame share; presenting, dropping the frame or releasing the textures clears it. So a
// successful configure must come first, and each frame must be presented or destroyed before the
// next one is requested.
SurfaceCapabilities current_capabilities(const detail::SurfaceState& state) {
    if (auto faked = detail::surface_capabilities_override()) return *faked;
    if (!state.presenter) return {};
    return state.presenter->capabilities();
}

template <typename T>
bool contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Returns the first broken rule as text, or nothing when the configuration is acceptable. A
// missing presenter is refused even when a test fakes the capabilities, which is what lets
// `configure` use the presenter without a null check.
std::optional<std::string> configuration_error(const detail::SurfaceState& state,
                                               const SurfaceConfiguration& configuration,
                                               const Limits& limits) {
    if (!state.presenter) return "the surface cannot present: " + state.unusable;
    const SurfaceCapabilities capabilities = current_capabilities(state);
    if (!contains(capabilities.formats, configuration.format)) {
        return "format " + std::string(debug_name(configuration.format)) +
               " is not supported by the surface";
    }
    if ((configuration.usage & texture_usage::render_attachment) == 0) {
        return std::string("usage must include RENDER_ATTACHMENT");
    }
    // Any bit left after masking out the supported ones is an error: usage 0x11 against supported
    // 0x10 leaves 0x01, so it is refused.
    if ((configuration.usage & ~capabilities.usages) != 0) {
        return std::string("usage includes flags the surface does not support");
    }
    // Both ends are inclusive: with a limit of 2048, an edge of 1 or 2048 passes, while 0 and 2049
    // fail.
    if (configuration.width == 0 || configuration.height == 0 ||
        configuration.width > limits.max_texture_dimension_2d ||
        configuration.height > limits.max_texture_dimension_2d) {
        return "size " + std::to_string(configuration.width) + " x " +
               std::to_string(configuration.height) + " is outside 1 .. " +
               std::to_string(limits.max_texture_dimension_2d);
    }
    // `auto_vsync` is a request to choose, not a mode that the capabilities have to list, so it
    // skips the lookup. The automatic alpha mode below is treated alike.
    if (configuration.present_mode != PresentMode::auto_vsync &&
        !contains(capabilities.present_modes, configuration.present_mode)) {
        return std::string("the present mode is not supported by the surface");
    }
    if (configuration.alpha_mode != CompositeAlphaMode::auto_mode &&
        !contains(capabilities.alpha_modes, configuration.alpha_mode)) {
        return std::string("the alpha mode is not supported by the surface");
    }
    if (!configuration.view_formats.empty()) return std::string("view formats are not supported");
    return std::nullopt;
}

// Clearing the handles makes a second call harmless. The core and the configuration stay, so
// callers that invalidate the surface must reset the configuration themselves.
void release_surface_texture(detail::SurfaceState& state) {
    if (state.core && state.texture) detail::release_texture(*state.core, state.texture);
    if (state.core && state.window_texture) {
        detail::release_texture(*state.core, state.window_texture);
    }
    state.texture = {};
    state.window_texture = {};
    state.acquired = false;
}

}  // namespace

namespace detail {
SurfaceState::SurfaceState(std::shared_ptr<window::Window> window_, Backend backend_,
                           std::unique_ptr<SurfaceBackend> presenter_)
    : window(std::move(window_)), backend(backend_), presenter(std::move(presenter_)) {}

// The textures go back to the core before the presenter forgets the device; `state.core` is still
// held here because members are destroyed after this body.
SurfaceState::~SurfaceState() {
    release_surface_texture(*this);
    if (presenter) presenter->forget_device();
}
}  // namespace detail

SurfaceCapabilities Surface::get_capabilities(const Adapter& /*adapter*/) const {
    return current_capabilities(*state_);
}

const std::shared_ptr<window::Window>& Surface::window() const {
    return state_->window;
}

void Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const {
    detail::Core& core = *device.core_;
    // A lost device leaves the surface exactly as it was, and no error is raised.
    if (core.lost) return;
    if (auto error = configuration_error(*state_, configuration, core.limits)) {
        core.fail("Surface::configure: " + *error);
        // A refused configuration also discards the previous one, so the next acquisition answers
        // `validation` instead of using the old size.
        release_surface_texture(*state_);
        state_->configuration.reset();
        return;
    }
    // A reference, not a copy: it shows the previous values until the assignment at the end of
    // this method.
    const auto& old = state_->configuration;
    // Present mode, alpha mode and latency are left out because the texture does not depend on
    // them; changing just those keeps the texture and its contents.
    const bool same_texture =
        state_->core == device.core_ && state_->texture && old &&
        old->width == configuration.width && old->height == configuration.height &&
        old->format == configuration.format && old->usage == configuration.usage;
    if (!same_texture) {
        // Must run before `core` is replaced, since the old textures have to be released on the
        // device that made them.
        release_surface_texture(*state_);
        state_->core = device.core_;
        state_->texture =
            detail::create_texture(core,
                                   {.label = "surface_texture",
                                    .size = {configuration.width, configuration.height, 1},
                                    .format = configuration.format,
                                    .usage = configuration.usage},
                                   nullptr);
        if (state_->presenter->offers_window_texture(core, configuration)) {
            // This record is inserted directly rather than through `create_texture`, so the fields
            // that mark it usable are filled in by hand. It takes just the render-attachment
            // usage, even if the configuration also asks for copies.
            detail::TextureObject window;
            window.label = "surface_texture";
            window.width = configuration.width;
            window.height = configuration.height;
            window.format = configuration.format;
            window.usage = texture_usage::render_attachment;
            window.window = true;
            window.valid = true;
            state_->window_texture = core.textures.insert(std::move(window));
        }
    }
    // Runs even when the texture was reused, so that a change of present mode still reaches the
    // back end.
    state_->presenter->configure(device.core_, configuration);
    state_->configuration = configuration;
}

SurfaceTexture Surface::get_current_texture() const {
    return get_current_texture(false);
}

SurfaceTexture Surface::get_current_texture(bool into_window) const {
    detail::SurfaceState& state = *state_;
    // Taken before any other check, so a queued outcome is used up even if the surface turns out
    // to be lost or unconfigured.
    std::optional<SurfaceStatus> forced = detail::next_surface_outcome();
    // These outcomes carry an empty texture and leave `acquired` alone, so destroying the result
    // changes nothing. Queued `success` and `suboptimal` continue as real acquisitions.
    if (forced && *forced != SurfaceStatus::success && *forced != SurfaceStatus::suboptimal) {
        return SurfaceTexture(state_, *forced, {});
    }
    if (state.core && state.core->lost) return SurfaceTexture(state_, SurfaceStatus::lost, {});
    if (!state.configuration || !state.core) {
        // The core outlives a refused configuration, so the error can still go through the device;
        // before any successful configure there is just the log.
        if (state.core) {
            state.core->fail("Surface::get_current_texture: the surface is not configured");
        } else {
            log::line("[veltogfx]", "GPU error: the surface is not configured");
        }
        return SurfaceTexture(state_, SurfaceStatus::validation, {});
    }
    if (state.acquired) {
        state.core->fail("Surface::get_current_texture: the previous texture is still held");
        return SurfaceTexture(state_, SurfaceStatus::validation, {});
    }
    state.acquired = true;
    const window::PixelSize drawable = state.window->drawable_size();
    SurfaceStatus status = forced.value_or(SurfaceStatus::success);
    // A size mismatch overrides a forced `success`: configured at 800 x 600 with a drawable of
    // 1600 x 1200, the result is `suboptimal`, yet it still carries a usable texture.
    if (drawable.width != state.configuration->width ||
        drawable.height != state.configuration->height) {
        status = SurfaceStatus::suboptimal;
    }
    // Drawing straight into the window requires matching sizes, which `success` guarantees here;
    // otherwise the caller gets the off-screen texture even though it asked for the window.
    if (into_window && status == SurfaceStatus::success && state.window_texture) {
        return SurfaceTexture(state_, status, state.window_texture, true);
    }
    return SurfaceTexture(state_, status, state.texture);
}

SurfaceTexture::SurfaceTexture(SurfaceTexture&& other) noexcept
    : state_(std::move(other.state_)),
      status_(other.status_),
      texture_(other.texture_),
      in_window_(other.in_window_) {
    // The moved-from object must not clear `acquired` in its destructor while the new owner still
    // holds the frame.
    other.texture_ = {};
}

SurfaceTexture::~SurfaceTexture() {
    // Dropped without presenting: the frame is not shown.
    if (state_ && texture_) state_->acquired = false;
}

void SurfaceTexture::present(bool paced) {
    // Covers a second call, a result without a texture, and a frame whose textures were released
    // by a reconfigure.
    if (!state_ || !texture_ || !state_->acquired) return;
    detail::SurfaceState& state = *state_;
    detail::Core& core = *state.core;
    state.acquired = false;
    // Emptying the member first means the destructor will not touch `acquired` again, which by
    // then may belong to a later frame.
    const Texture shown = std::exchange(texture_, Texture{});
    if (core.lost) return;
    detail::TextureObject* texture = core.live_texture(shown, "SurfaceTexture::present");
    if (texture == nullptr) return;
    state.presenter->present(core, *texture);
    // Pacing follows the presenter's call, and the clock is looked up on every frame, so a test
    // clock takes effect at the next paced present.
    if (paced) state.pacer.after_swap(detail::present_clock());
    if (detail::tracing()) {
        detail::trace(testing::TraceOp::present, texture->label, {}, texture->width,
                      texture->height);
    }
}

}  // namespace velto::gfx::gpu
