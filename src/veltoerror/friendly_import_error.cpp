// Preprocessor (IMPORT) errors in the mascot's words, told apart by the words the preprocessor
// keeps in its texts.
#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/text_pieces.hpp"

namespace velto::error {

using detail::contains;

namespace {

// The name between the first pair of single quotes and what follows the closing quote's ": ".
struct QuotedName {
    std::string_view name, reason;
};

std::optional<QuotedName> quoted_name(std::string_view message) {
    const std::size_t open = message.find('\'');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = message.find('\'', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = message.substr(close + 1);
    if (rest.starts_with(": ")) rest.remove_prefix(2);
    return QuotedName{message.substr(open + 1, close - open - 1), rest};
}

// Why a file could not be read, as part of a sentence: "permission denied".
std::string reason_in_words(std::string_view reason) {
    if (reason == "Is a directory") return "it is a folder, not a file";
    std::string words(reason);
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z')
        words[0] = static_cast<char>(words[0] - 'A' + 'a');
    return words;
}

}  // namespace

std::string friendly_import_error(std::string_view message) {
    const std::string whole(message);
    if (contains(message, "Cannot import")) {
        if (const auto quoted = quoted_name(message))
            return "I can only import files from inside the game folder, and " +
                   detail::code(quoted->name) + " is outside it.";
    }
    if (contains(message, "not found") || contains(message, "Cannot read")) {
        if (const auto quoted = quoted_name(message)) {
            // A file that is missing is a wrong path; any other reason is said as it is.
            if (quoted->reason.empty() || quoted->reason == "No such file or directory")
                return "I can't find the file " + detail::code(quoted->name) +
                       " \u2014 is the path right?";
            return "I can't read the file " + detail::code(quoted->name) + ": " +
                   reason_in_words(quoted->reason) + ".";
        }
        return "I can't find that file \u2014 is the path right? (" + whole + ")";
    }
    if (contains(message, "Circular import"))
        return "Uh oh, there's a circular import loop! That would go on forever. (" + whole + ")";
    if (contains(message, "IMPORT requires"))
        return "The `IMPORT` line doesn't look right \u2014 it should be: `IMPORT \"filename\"`";
    return "Something went wrong loading the file: " + whole;
}

}  // namespace velto::error
