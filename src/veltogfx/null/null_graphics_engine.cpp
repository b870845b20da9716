/*
 * Answers graphics commands without a screen by tracking image sizes and content keys, shader
 * names, the current font and the frame depth. handle_command passes a command to execute, which
 * picks a branch by the command's type, updates that state and gives the reply; a batch sends its
 * inner commands through the same function. Images that are loaded, created, captured or composed
 * share one map under their folded names, where shader bindings, sprite sheets and uploads without
 * data look them up. Line-input completions take another path: they wait in input_ until
 * poll_events hands them out.
 */
#include "veltogfx/null/null_graphics_engine.hpp"

#include <algorithm>
#include <ostream>
#include <streambuf>
#include <utility>

#include "veltogfx/engine/request_replies.hpp"
#include "veltogfx/engine/texture_store.hpp"
#include "veltogfx/renderer/renderer_errors.hpp"

namespace velto::gfx {

namespace ev = gfxproto::event;
using Reply = std::optional<GfxEvent>;

namespace {

// Where the font messages go: a run without a screen shows none of them.
class Discard final : public std::streambuf {
  protected:
    // Any result but eof counts as success, so the stream never enters a failed state over
    // discarded text.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

class DiscardStream final : public std::ostream {
  public:
    DiscardStream() : std::ostream(&buffer_) {}

  private:
    Discard buffer_;
};

ev::ResourceLoaded loaded(std::string name, std::uint32_t width, std::uint32_t height) {
    return ev::ResourceLoaded{std::move(name), width, height};
}

}  // namespace

NullGraphicsEngine::NullGraphicsEngine(FontBackend fonts)
    : font_backend_(fonts),
      font_log_(std::make_unique<DiscardStream>()),
      current_font_(kDefaultFontName) {}

NullGraphicsEngine::~NullGraphicsEngine() = default;

TextRenderer& NullGraphicsEngine::text() {
    // font_log_ is declared before text_ and so destroyed after it: the stream outlives the
    // renderer that was given it.
    if (!text_) text_.emplace(text_renderer_for(font_backend_, *font_log_));
    return *text_;
}

std::vector<GfxEvent> NullGraphicsEngine::poll_events() {
    return std::exchange(input_, {});
}

// The command is taken by value because execute moves names and hashes out of it into the reply.
// Outcome::events stays empty here.
GraphicsEngine::Outcome NullGraphicsEngine::handle_command(GfxCommand command) {
    Outcome outcome;
    outcome.reply = execute(command);
    return outcome;
}

// Data wins over the cache: its declared size replaces any image of that name, while refused data
// leaves the earlier image in place. Without data the name must be known and, if a hash is given,
// carry the same content key. After an upload of "a" with hash "h1", asking for "a" with "h1"
// gives ResourceLoaded with the stored size, and asking with "h2" gives CacheMiss for "h2". An
// image stored without a key never matches a given hash.
Reply NullGraphicsEngine::load_image(std::string& name, std::optional<std::string>& data,
                                     std::optional<std::string>& hash, bool sprite_sheet) {
    const replies::UploadTexts& texts = sprite_sheet ? replies::kSpriteSheet : replies::kTexture;
    if (data) {
        Result<Size> size = declared_image_text(*data);
        if (!size) return replies::upload_failed(texts, name, size.error());
        images_.insert_or_assign(fold_image_name(name),
                                 Image{size->width, size->height, std::move(hash)});
        return loaded(std::move(name), size->width, size->height);
    }
    if (const auto found = images_.find(fold_image_name(name)); found != images_.end())
        if (!hash || found->second.content_key == hash)
            return loaded(std::move(name), found->second.width, found->second.height);
    if (hash) return ev::CacheMiss{std::move(*hash)};
    return replies::upload_without_data(texts, name);
}

// Only checks the names and records no binding. Images are looked at before the shader, so when
// both are missing the image is the one reported. Without a shader the images are still checked.
Reply NullGraphicsEngine::shader_binding(const std::optional<std::string>& shader,
                                         const gfxproto::ImageParams& images,
                                         std::string_view operation) {
    for (const auto& [parameter, image] : images)
        if (!images_.contains(fold_image_name(image)))
            return replies::shader_image_missing(operation, image, parameter);
    if (shader && !shaders_.contains(*shader))
        return graphics_error_event(operation, errors::shader_not_found(*shader));
    return ev::Ack{};
}

Reply NullGraphicsEngine::execute(GfxCommand& command) {
    namespace g = gfxproto;
    return std::visit(
        [&](auto& c) -> Reply {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, g::CreateWindow>) {
                screen_width_ = c.width;
                screen_height_ = c.height;
                return ev::Ready{c.width, c.height, false, std::nullopt};
            } else if constexpr (std::is_same_v<T, g::CreateTextWindow>) {
                const Size size = replies::text_window_size(c.columns, c.rows);
                screen_width_ = size.width;
                screen_height_ = size.height;
                return ev::Ready{screen_width_, screen_height_, false, std::nullopt};
            } else if constexpr (std::is_same_v<T, g::StartLineInput>) {
                input_.push_back(ev::LineInputComplete{});
                return ev::Ack{};
            } else if constexpr (std::is_same_v<T, g::BeginFrame>) {
                // Stops at the largest value instead of wrapping to 0, which would read as no open
                // frame.
                if (frame_depth_ < ~std::uint32_t{0}) ++frame_depth_;
                return ev::Ack{};
            } else if constexpr (std::is_same_v<T, g::EndFrame>) {
                // An EndFrame without a BeginFrame is ignored; the unsigned count would otherwise
                // wrap to 4294967295.
                if (frame_depth_ > 0) --frame_depth_;
                return ev::Ack{};
            } else if constexpr (std::is_same_v<T, g::Batch>) {
                // Inner commands run in order and keep their effects, but their replies are
                // dropped, errors included: a batch with a refused texture is still answered with
                // Ack.
                for (GfxCommand& inner : c.commands) (void)execute(inner);
                return ev::Ack{};
            } else if constexpr (std::is_same_v<T, g::LoadTexture>) {
                return load_image(c.name, c.data, c.hash, false);
            } else if constexpr (std::is_same_v<T, g::LoadSpriteSheet>) {
                return load_image(c.name, c.data, c.hash, true);
            } else if constexpr (std::is_same_v<T, g::CreateTexture>) {
                // The size is checked before the map is touched, so a refusal leaves an earlier
                // image of that name as it was.
                if (Reply refused =
                        replies::refuse_image_size("CreateTexture", c.name, c.width, c.height))
                    return refused;
                images_.insert_or_assign(fold_image_name(c.name),
                                         Image{c.width, c.height, std::nullopt});
                return loaded(std::move(c.name), c.width, c.height);
            } else if constexpr (std::is_same_v<T, g::FreeTexture>) {
                images_.erase(fold_image_name(c.name));
                return ev::Ack{};
            } else if constexpr (std::is_same_v<T, g::GetImage>) {
                // The corners may come in any order: (300, 50) and (100, 80) give left 100, top
                // 50, width 200 and height 30. Widening to 64 bits before the subtraction keeps
                // far-apart coordinates from overflowing.
                const std::int64_t left = std::min(c.x1, c.x2);
                const std::int64_t top = std::min(c.y1, c.y2);
                const auto width = static_cast<std::uint32_t>(std::abs(std::int64_t{c.x1} - c.x2));
                const auto height = static_cast<std::uint32_t>(std::abs(std::int64_t{c.y1} - c.y2));
                // An empty area, or one starting left of or above the origin, stores nothing and
                // is acknowledged without a size.
                if (width == 0 || height == 0 || left < 0 || top < 0) return ev::Ack{};
                images_.insert_or_assign(fold_image_name(c.name),
                                         Image{width, height, std::nullopt});
                return loaded(std::move(c.name), width, height);
            } else if constexpr (std::is_same_v<T, g::TextToImage>) {
                const TextImage image = replies::text_image(text(), c, current_font_);
                images_.insert_or_assign(fold_image_name(c.name),
                                         Image{image.width, image.height, std::nullopt});
                return loaded(std::move(c.name), image.width, image.height);
            } else if constexpr (std::is_same_v<T, g::ToSpriteSheet>) {
                // With no sources, or an unknown first one, there is no reply at all, not even an
                // Ack.
                if (c.source_images.empty()) return std::nullopt;
                const auto first = images_.find(fold_image_name(c.source_images.front()));
                if (first == images_.end()) return std::nullopt;
                const std::uint32_t cell_height = first->second.height;
                // Each cell takes the size of the first image, and the other sources are not
                // looked up: three sources whose first is 32x48 make a sheet of 96x48. The product
                // is formed in 64 bits so that the check below sees the full width, not a wrapped
                // one.
                const std::uint64_t width =
                    std::uint64_t{first->second.width} * c.source_images.size();
                if (Reply refused = replies::refuse_image_size("ToSpriteSheet", c.output_name,
                                                               width, cell_height))
                    return refused;
                images_.insert_or_assign(fold_image_name(c.output_name),
                                         Image{static_cast<std::uint32_t>(width), cell_height, {}});
                return loaded(std::move(c.output_name), static_cast<std::uint32_t>(width),
                              cell_height);
            } else if constexpr (std::is_same_v<T, g::LoadFont>) {
                return replies::load_font(text(), c);
            } else if constexpr (std::is_same_v<T, g::SetFont>) {
                // A refused font leaves the current one selected.
                if (Reply refused = replies::refuse_font(text(), c.name)) return refused;
                current_font_ = c.name;
                return ev::Ready{};
            } else if constexpr (std::is_same_v<T, g::EnsureGlyphs>) {
                return ev::Ready{};
            } else if constexpr (std::is_same_v<T, g::CreateShader>) {
                // Only the name is kept, for shader_binding to find; creating the same name again
                // changes nothing.
                shaders_.insert(c.name);
                return ev::Ack{};
            } else if constexpr (std::is_same_v<T, g::SetSpriteShader>) {
                return shader_binding(c.shader, c.image_params, "SetSpriteShader");
            } else if constexpr (std::is_same_v<T, g::SetLayerShader>) {
                return shader_binding(c.shader, c.image_params, "SetLayerShader");
            } else if constexpr (std::is_same_v<T, g::Shutdown>) {
                // Between the splash and the game: images and the font back to their start.
                images_.clear();
                // Shader names, the frame depth, queued input and the text renderer with its fonts
                // outlast a Shutdown.
                current_font_ = kDefaultFontName;
                return ev::Ack{};
            } else {
                // Commands that the engine does not answer are never requests; they are
                // acknowledged, as they always were here.
                return ev::Ack{};
            }
        },
        command.as_variant());
}

std::unique_ptr<GraphicsEngine> make_null_graphics_engine(FontBackend fonts) {
    return std::make_unique<NullGraphicsEngine>(fonts);
}

}  // namespace velto::gfx
