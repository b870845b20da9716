// Preprocessor (IMPORT) errors in the mascot's words, told apart by the words the preprocessor
// keeps in its texts.
#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/text_pieces.hpp"

namespace velto::error {

using detail::contains;

std::string friendly_import_error(std::string_view message) {
    const std::string whole(message);
    if (contains(message, "not found") || contains(message, "Cannot read")) {
        const std::size_t open = message.find('\'');
        const std::size_t close =
            open == std::string_view::npos ? open : message.find('\'', open + 1);
        if (close != std::string_view::npos)
            return "I can't find the file " +
                   detail::code(message.substr(open + 1, close - open - 1)) +
                   " — is the path right?";
        return "I can't find that file — is the path right? (" + whole + ")";
    }
    if (contains(message, "Circular import"))
        return "Uh oh, there's a circular import loop! That would go on forever. (" + whole + ")";
    if (contains(message, "IMPORT requires"))
        return "The `IMPORT` line doesn't look right — it should be: `IMPORT \"filename\"`";
    return "Something went wrong loading the file: " + whole;
}

}  // namespace velto::error
