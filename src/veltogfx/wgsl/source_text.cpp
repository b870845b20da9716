// Rendering of compile errors against the source text.
#include "veltogfx/wgsl/source_text.hpp"

#include <algorithm>
#include <vector>

namespace velto::gfx::wgsl {

namespace {

// Longest part of a source line that a diagnostic shows; a shader squeezed onto one long line
// must not turn one error into a megabyte of text.
constexpr std::size_t kShownLineChars = 120;

// UTF-8 stores every byte of a character after its first as 10xxxxxx, so the top two bits tell
// whether a byte starts a character.
bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string render_diagnostic(std::string_view source, const Diagnostic& diagnostic) {
    // A span beyond the text is pulled back to its end, which keeps the searches and iterators
    // below in range.
    const std::size_t offset = std::min<std::size_t>(diagnostic.span.offset, source.size());
    std::size_t line_start = 0;
    if (offset > 0) {
        // The search starts one byte before the offset, so an error placed on a newline belongs to
        // the line which that newline ends. At offset 0 the subtraction would wrap around, hence
        // the guard.
        const std::size_t newline = source.rfind('\n', offset - 1);
        if (newline != std::string_view::npos) line_start = newline + 1;
    }
    std::size_t line_end = source.find('\n', offset);
    if (line_end == std::string_view::npos) line_end = source.size();
    std::size_t shown_end = line_end;
    if (shown_end > line_start && source[shown_end - 1] == '\r') --shown_end;

    const std::size_t line_number =
        1 + static_cast<std::size_t>(std::count(source.begin(), source.begin() + line_start, '\n'));

    // Character starts of the line, so that columns and the caret count characters.
    std::vector<std::size_t> starts;
    for (std::size_t i = line_start; i < shown_end; ++i) {
        if (!is_continuation_byte(source[i])) starts.push_back(i);
    }
    // Counts the character starts before a byte position. The end of the shown line gives
    // starts.size(), one past the last character.
    const auto char_index = [&](std::size_t byte) {
        return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), byte) -
                                        starts.begin());
    };
    const std::size_t column = char_index(offset);
    // A span that runs over several lines is underlined just to the end of its first line.
    const std::size_t span_end = std::min<std::size_t>(offset + diagnostic.span.length, shown_end);
    const std::size_t caret_chars =
        std::max<std::size_t>(1, span_end > offset ? char_index(span_end) - column : 1);

    std::size_t first_shown = 0;
    // Long lines show a 120-character window around the error. With 300 characters, column 200
    // shows 140 to 259, while column 290 is held back to 180 to 299 so the window stays full.
    if (starts.size() > kShownLineChars && column > kShownLineChars / 2) {
        first_shown = std::min(column - kShownLineChars / 2, starts.size() - kShownLineChars);
    }
    const std::size_t last_shown = std::min(starts.size(), first_shown + kShownLineChars);
    const auto byte_at = [&](std::size_t index) {
        return index < starts.size() ? starts[index] : shown_end;
    };

    const std::string number = std::to_string(line_number);
    const std::string gutter(number.size(), ' ');
    std::string out = "error: " + diagnostic.message + "\n";
    out += gutter + "--> wgsl:" + number + ":" + std::to_string(column + 1) + "\n";
    out += gutter + " |\n";
    out += number + " | ";
    if (first_shown > 0) out += "...";
    out.append(source.substr(byte_at(first_shown), byte_at(last_shown) - byte_at(first_shown)));
    if (last_shown < starts.size()) out += "...";
    out += "\n" + gutter + " | ";
    if (first_shown > 0) out += "   ";
    // Tabs are copied into the padding, so the caret lines up whatever tab width the terminal
    // uses.
    for (std::size_t i = first_shown; i < column && i < last_shown; ++i) {
        out += source[starts[i]] == '\t' ? '\t' : ' ';
    }
    // An error at the end of the line has no character under it, yet still gets one caret.
    const std::size_t room = column < last_shown ? last_shown - column : 1;
    out.append(std::max<std::size_t>(1, std::min(caret_chars, room)), '^');
    out += "\n";
    return out;
}

}  // namespace velto::gfx::wgsl
