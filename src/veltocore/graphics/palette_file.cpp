// Palette files: the colour texts and the "colors" array, read through the strict JSON reader's
// frames, so that nothing but the first 256 colours is kept however large the file is.
#include "veltocore/graphics/palette_file.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "veltobase/json_record.hpp"
#include "veltocore/graphics/palette.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {
namespace {

// Stands in for any text or element that is not a colour, so that a bad entry still takes up its
// index and the later ones do not shift.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr std::size_t kPaletteSize = 256;

// One leading "+" is allowed before the digits; "-", an empty text, any other character or a
// value above 255 make the part unreadable.
std::optional<std::uint8_t> read_byte(std::string_view text, int base) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so "12a" is caught by the end test.
    // The limit is tested before the cast, which would otherwise turn 256 into 0.
    if (error != std::errc() || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// An alpha written as a fraction: round(fraction x 255), halves away from zero, clamped.
std::optional<std::uint8_t> read_fraction(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars reads a minus sign itself, so without this test "+-0.5" would pass as a
        // number. A plain "-0.5" is read and ends at 0 through the clamp.
        if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    }
    double fraction = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fraction);
    // Tested before the error code, because an out-of-range number is still consumed to its end
    // and must reach the branch below.
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large gives an infinity, too small zero.
        fraction = std::strtod(std::string(text).c_str(), nullptr);
    } else if (error != std::errc() || std::isnan(fraction)) {
        // from_chars accepts "nan" as a number, and converting a NaN to an integer is undefined.
        return std::nullopt;
    }
    // 0.5 gives 127.5 and so 128. The clamp comes before the cast, since a double outside the
    // target's range cannot be converted; 1.5 and an infinity both give 255.
    const double channel = std::round(fraction * 255.0);
    return static_cast<std::uint8_t>(channel < 0 ? 0 : channel > 255 ? 255 : channel);
}

std::uint32_t from_hex(std::string_view digits) {
    // An unreadable pair spoils only its own channel: "#zz8000" gives red 0, green 128, blue 0.
    auto pair = [&](std::size_t at) { return read_byte(digits.substr(at, 2), 16).value_or(0); };
    switch (digits.size()) {
        case 3: {
            std::uint32_t channels[3];
            // Each digit is doubled, so "#f80" reads as ff, 88, 00 and gives 0xFFFF8800.
            for (std::size_t i = 0; i < 3; ++i) {
                const char twice[2] = {digits[i], digits[i]};
                channels[i] = read_byte(std::string_view(twice, 2), 16).value_or(0);
            }
            return argb(channels[0], channels[1], channels[2], 255);
        }
        case 6:
            return argb(pair(0), pair(2), pair(4), 255);
        // Alpha stands last in the text but on top in the word: "#11223380" gives 0x80112233. An
        // unreadable alpha counts as opaque, where an unreadable colour channel counts as 0.
        case 8:
            return argb(pair(0), pair(2), pair(4),
                        read_byte(digits.substr(6, 2), 16).value_or(255));
        default:
            return kOpaqueBlack;
    }
}

// "rgb(" and "rgba(": the pieces between the first "(" and the first ")" (or the end).
std::uint32_t from_function(std::string_view text, bool with_alpha) {
    // The parenthesis is always found, because the caller comes here only for texts that start
    // with "rgb(" or "rgba(".
    const std::size_t open = text.find('(');
    std::string_view inside = text.substr(open + 1);
    inside = inside.substr(0, inside.find(')'));
    std::string_view pieces[4];
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = inside.find(',');
        // Pieces past the fourth are counted but not stored, so surplus ones are ignored. An empty
        // piece counts too: "rgb(1,,3)" has three, and its green becomes 0.
        if (count < 4) pieces[count] = error::trim_white_space(inside.substr(0, comma));
        ++count;
        if (comma == std::string_view::npos) break;
        inside.remove_prefix(comma + 1);
    }
    const std::size_t needed = with_alpha ? 4 : 3;
    if (count < needed) return kOpaqueBlack;
    auto channel = [&](std::size_t i) { return read_byte(pieces[i], 10).value_or(0); };
    std::uint32_t alpha = 255;
    if (with_alpha) {
        const std::string_view piece = pieces[3];
        // The dot alone chooses the scale: "0.5" gives 128 and "1.0" gives 255, but "1" is read as
        // a byte and gives an alpha of 1.
        alpha = (piece.find('.') != std::string_view::npos ? read_fraction(piece)
                                                           : read_byte(piece, 10))
                    .value_or(255);
    }
    return argb(channel(0), channel(1), channel(2), alpha);
}

// The "colors" array: keeps the colours of its first 256 elements.
class ColorsFrame final : public json::Frame {
  public:
    explicit ColorsFrame(std::vector<std::uint32_t>& colors) : colors_(colors) {}
    // Each element adds one entry whatever its kind, so an element's position in the array is its
    // palette index; a number or null becomes black.
    bool scalar(json::Reader&, json::Scalar& value) override {
        add(value.kind == json::Scalar::Kind::String ? palette_color_from_text(*value.text)
                                                     : kOpaqueBlack);
        return true;
    }
    bool open(json::Reader& reader, json::Container) override {
        // A nested array or object takes one index as well, and its contents are passed over.
        add(kOpaqueBlack);
        return reader.skip_open();
    }
    bool close(json::Reader& reader) override {
        reader.pop();
        return true;
    }

  private:
    void add(std::uint32_t color) {
        // Elements past the 256th are dropped without stopping the reader, so the rest of the
        // document is still parsed.
        if (colors_.size() < kPaletteSize) colors_.push_back(color);
    }
    std::vector<std::uint32_t>& colors_;
};

// The document's root object. A later "colors" member replaces an earlier one, as a JSON
// document tree would keep it.
class PaletteObjectFrame final : public json::Frame {
  public:
    PaletteObjectFrame(std::vector<std::uint32_t>& colors, bool& has_colors)
        : colors_(colors), has_colors_(has_colors) {}
    bool key(json::Reader&, std::string& key) override {
        // Each key sets the flag anew, so it always speaks for the value that follows.
        at_colors_ = key == "colors";
        return true;
    }
    bool scalar(json::Reader&, json::Scalar&) override {
        // A scalar "colors" also wipes an earlier array, and unless a later array follows the file
        // is refused as having none.
        if (at_colors_) set_colors(false);
        return true;
    }
    bool open(json::Reader& reader, json::Container kind) override {
        if (!at_colors_) return reader.skip_open();
        if (kind != json::Container::Array) {
            set_colors(false);
            return reader.skip_open();
        }
        // Clears what an earlier "colors" array left before the new frame starts to add. An empty
        // array still counts as present.
        set_colors(true);
        reader.push(std::make_unique<ColorsFrame>(colors_));
        return true;
    }
    bool close(json::Reader& reader) override {
        reader.pop();
        return true;
    }

  private:
    void set_colors(bool present) {
        colors_.clear();
        has_colors_ = present;
    }
    std::vector<std::uint32_t>& colors_;
    bool& has_colors_;
    bool at_colors_ = false;
};

// Hands the two result references on to the object frame. With a root that is not an object the
// flag stays false, so the file fails for want of a 'colors' array and not as a JSON error.
class RootFrame final : public json::Frame {
  public:
    RootFrame(std::vector<std::uint32_t>& colors, bool& has_colors)
        : colors_(colors), has_colors_(has_colors) {}
    bool scalar(json::Reader&, json::Scalar&) override { return true; }
    bool open(json::Reader& reader, json::Container kind) override {
        if (kind != json::Container::Object) return reader.skip_open();
        reader.push(std::make_unique<PaletteObjectFrame>(colors_, has_colors_));
        return true;
    }
    bool close(json::Reader&) override { return true; }

  private:
    std::vector<std::uint32_t>& colors_;
    bool& has_colors_;
};

}  // namespace

std::uint32_t palette_color_from_text(std::string_view text) {
    // The prefixes are matched exactly, with no trimming or change of case: " #fff" and
    // "RGB(1,2,3)" both give opaque black.
    if (text.starts_with("#")) return from_hex(text.substr(1));
    if (text.starts_with("rgba(")) return from_function(text, true);
    if (text.starts_with("rgb(")) return from_function(text, false);
    return kOpaqueBlack;
}

Result<std::vector<std::uint32_t>> read_palette_colors(std::string_view text) {
    std::vector<std::uint32_t> colors;
    bool has_colors = false;
    // The frames write straight into these two locals by reference, so both must outlive the
    // reader's run.
    RootFrame root(colors, has_colors);
    json::Reader reader(text, root);
    // A syntax error anywhere discards the colours gathered so far.
    if (std::optional<std::string> error = reader.run())
        return make_error("Failed to parse palette JSON: " + *error);
    // The flag is tested and not the vector's size, so an empty array is accepted and sets no
    // entry.
    if (!has_colors) return make_error("Palette file must have a 'colors' array");
    return colors;
}

}  // namespace velto::core
