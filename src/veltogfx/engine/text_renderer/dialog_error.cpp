// The error screen: what ended the run, in the window, in the default font, until the user has
// read it.
#include <algorithm>
#include <variant>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/text_renderer/dialog_draw.hpp"
#include "veltogfx/engine/text_renderer/dialogs.hpp"

namespace velto::gfx {

namespace {

constexpr std::string_view kPrompt = "Press any key to close";
constexpr std::string_view kHelpLine = "Press F1 for help";
constexpr auto kPatience = std::chrono::seconds(60);
// Input this soon after the screen opens is a key or a click meant for the game: it does not
// close the screen unread.
constexpr auto kSettle = std::chrono::milliseconds(500);

constexpr std::uint32_t kHeadingColour = 0xFF50D2FFu;  // (255, 210, 80)
constexpr std::uint32_t kBodyColour = 0xFFFFFFFFu;

std::vector<std::string> words_of(std::string_view paragraph) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < paragraph.size()) {
        const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
        if (end > start) words.emplace_back(paragraph.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::size_t characters(std::string_view text) {
    return count_chars(text);
}

// The first `count` characters of the text and the rest.
std::pair<std::string, std::string> cut(const std::string& text, std::size_t count) {
    const std::size_t bytes = skip_chars(text, count);
    return {text.substr(0, bytes), text.substr(bytes)};
}

void wrap(std::string_view paragraph, std::size_t columns, std::vector<std::string>& lines) {
    std::string line;
    for (std::string word : words_of(paragraph)) {
        while (!word.empty()) {
            const std::size_t used = characters(line);
            const std::size_t length = characters(word);
            if (line.empty() && length > columns) {
                auto [head, rest] = cut(word, columns);
                lines.push_back(std::move(head));
                word = std::move(rest);
                continue;
            }
            if (!line.empty() && used + 1 + length > columns) {
                lines.push_back(std::exchange(line, {}));
                continue;
            }
            if (!line.empty()) line += ' ';
            line += word;
            word.clear();
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> error_screen_lines(std::string_view text, std::size_t columns) {
    columns = std::max<std::size_t>(columns, 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view paragraph = text.substr(start, end - start);
        while (!paragraph.empty() && (paragraph.back() == ' ' || paragraph.back() == '\r'))
            paragraph.remove_suffix(1);
        if (paragraph == kHelpLine) {
        } else if (paragraph.find_first_not_of(' ') == std::string_view::npos) {
            if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        } else {
            wrap(paragraph, columns, lines);
        }
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

bool run_error_screen(const DialogContext& context, std::string_view text) {
    Renderer& renderer = context.renderer;
    if (context.width == 0 || context.height == 0 || context.font == nullptr ||
        !renderer.has_window())
        return false;
    const std::uint32_t W = context.width;
    const std::uint32_t H = context.height;
    // The font's own 8 x 8 cells, doubled on screens wide enough for 80 columns of them.
    const float size = 8.0f * static_cast<float>(std::max(1u, std::min(W / 1280, H / 960) + 1));
    const auto cell = static_cast<std::uint32_t>(size);
    const std::uint32_t margin = cell * 2;
    const std::uint32_t line_height = cell * 3 / 2;
    const std::size_t columns = W > 2 * margin ? (W - 2 * margin) / cell : 1;

    DialogTextures textures(renderer);
    const auto target = textures.render_target(W, H);
    const auto prompt = textures.text(*context.font, kPrompt, size, kDialogLabelColour);
    if (!target || !prompt) return false;
    // The lines that fit above the prompt; the heading is the first.
    const std::uint32_t room = H > 3 * margin + line_height ? H - 3 * margin - line_height : 0;
    std::vector<std::string> lines = error_screen_lines(text, columns);
    lines.resize(std::min<std::size_t>(lines.size(), room / line_height));
    std::vector<std::optional<DialogTexture>> images;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        images.push_back(lines[i].empty() ? std::nullopt
                                          : textures.text(*context.font, lines[i], size,
                                                          i == 0 ? kHeadingColour : kBodyColour));
    }
    const Status drawn = renderer.draw_to_texture(target->handle, [&](Canvas& canvas) {
        canvas.set_color(dialog_colour::kPanel.red, dialog_colour::kPanel.green,
                         dialog_colour::kPanel.blue, 255);
        canvas.clear();
        auto y = static_cast<std::int32_t>(margin);
        for (const std::optional<DialogTexture>& image : images) {
            if (image)
                canvas.draw_texture(
                    image->handle, std::nullopt,
                    DestRect{static_cast<std::int32_t>(margin), y, image->width, image->height});
            y += static_cast<std::int32_t>(line_height);
        }
        const auto prompt_x =
            static_cast<std::int32_t>(W > prompt->width ? (W - prompt->width) / 2 : 0);
        canvas.draw_texture(prompt->handle, std::nullopt,
                            DestRect{prompt_x, static_cast<std::int32_t>(H - margin - line_height),
                                     prompt->width, prompt->height});
    });
    if (!drawn.ok()) return false;

    const DialogClock::TimePoint opened = context.clock.now();
    for (;;) {
        const bool settled = context.clock.now() - opened >= kSettle;
        for (const WindowInputEvent& event : renderer.take_window_events()) {
            if (std::holds_alternative<input::CloseRequested>(event)) return true;
            if (!settled) continue;
            if (std::holds_alternative<input::KeyDown>(event)) return false;
            if (std::holds_alternative<input::MouseDown>(event)) return false;
        }
        if (context.clock.now() - opened >= kPatience) return false;
        renderer.queue_clear(0, 0, 0, 255);
        (void)renderer.queue_draw_texture(target->handle, std::nullopt, DestRect{0, 0, W, H});
        renderer.present();
        context.clock.sleep(kDialogPass);
    }
}

}  // namespace velto::gfx
