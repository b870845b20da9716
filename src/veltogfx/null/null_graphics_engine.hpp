// The null graphics engine: an engine with no screen, for headless runs and CI. It draws nothing
// and keeps no pixels, but answers every request as the graphics engine would: a window with the
// size asked for, images with the sizes their files' headers declare (and the engine's errors for
// files it would refuse), fonts parsed and texts measured with the glyph metrics of the fonts,
// sprite sheets made of known images, shaders known by name, and a line input with an empty line
// (it has no keyboard); every other command is acknowledged. It counts frames like the engine;
// its window never closes and gives no input.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "veltogfx/engine/text_renderer/font_face.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx/graphics_engine.hpp"

namespace velto::gfx {

class NullGraphicsEngine final : public GraphicsEngine {
  public:
    // Texts are measured in these fonts; without a font facility every character is half its
    // size wide, as the engine measures without fonts.
    explicit NullGraphicsEngine(FontBackend fonts = {});
    ~NullGraphicsEngine() override;

    std::vector<GfxEvent> poll_events() override;
    Outcome handle_command(GfxCommand command) override;
    void render_frame() override {}
    [[nodiscard]] std::uint32_t frame_depth() const override { return frame_depth_; }
    void present() override {}
    [[nodiscard]] bool paces_presents() const override { return false; }
    [[nodiscard]] bool shows_frames() const override { return false; }
    void collect_pixel_reads() override {}
    std::vector<GfxEvent> take_pending_events() override { return {}; }
    // Nobody is there to decline: an Escape that asks ends the run.
    bool confirm_exit_dialog() override { return true; }
    std::optional<LoginCredentials> show_login_dialog() override { return std::nullopt; }
    void profiler_begin_frame() override {}
    void profiler_end_frame() override {}
    std::string take_profile_report() override { return {}; }

  private:
    struct Image {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::optional<std::string> content_key;
    };

    std::optional<GfxEvent> execute(GfxCommand& command);
    // LoadTexture and LoadSpriteSheet.
    std::optional<GfxEvent> load_image(std::string& name, std::optional<std::string>& data,
                                       std::optional<std::string>& hash, bool sprite_sheet);
    std::optional<GfxEvent> shader_binding(const std::optional<std::string>& shader,
                                           const gfxproto::ImageParams& images,
                                           std::string_view operation);
    // The fonts, made at the first text that needs them.
    TextRenderer& text();

    FontBackend font_backend_;
    std::unique_ptr<std::ostream> font_log_;
    std::optional<TextRenderer> text_;
    std::string current_font_;
    std::uint32_t screen_width_ = 0;
    std::uint32_t screen_height_ = 0;
    std::map<std::string, Image, std::less<>> images_;  // by folded name, as the engine keeps them
    std::set<std::string, std::less<>> shaders_;
    std::uint32_t frame_depth_ = 0;
    std::vector<GfxEvent> input_;  // the line-input answers, given at the next poll
};

[[nodiscard]] std::unique_ptr<GraphicsEngine> make_null_graphics_engine(FontBackend fonts = {});

}  // namespace velto::gfx
