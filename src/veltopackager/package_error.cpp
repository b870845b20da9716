/*
 * Forms the packager's error messages and recognises skips among them. The other builders end in
 * package_error, which turns the kind into a prefix; the kind is not stored separately, so is_skip
 * goes by the text.
 */
#include "veltopackager/package_error.hpp"

#include "veltopackager/text_util.hpp"

namespace velto::packager {

Error package_error(PackageErrorKind kind, std::string_view text) {
    std::string_view prefix;
    switch (kind) {
        case PackageErrorKind::Io:
            prefix = "io: ";
            break;
        case PackageErrorKind::Http:
            prefix = "http: ";
            break;
        case PackageErrorKind::Json:
            prefix = "json: ";
            break;
        case PackageErrorKind::Zip:
            prefix = "zip: ";
            break;
        // No prefix, which is_skip depends on: the marker must be the very start of the message.
        case PackageErrorKind::Other:
            break;
    }
    std::string message(prefix);
    message.append(text);
    return Error{std::move(message)};
}

Error io_error(std::string_view what, const std::filesystem::path& path,
               const std::error_code& code) {
    std::string text(what);
    text.append(" '").append(path.string()).append("': ").append(code.message());
    return package_error(PackageErrorKind::Io, text);
}

Error io_error(std::string_view text) {
    return package_error(PackageErrorKind::Io, text);
}

Error other_error(std::string_view message) {
    return package_error(PackageErrorKind::Other, message);
}

bool is_skip(const Error& error) {
    return error.message.starts_with(kSkipMarker);
}

std::string skip_reason(const Error& error) {
    // Call it only after is_skip: substr throws if the message is shorter than the marker. "SKIP:
    // no signer" gives "no signer".
    return std::string(trim_white(std::string_view(error.message).substr(kSkipMarker.size())));
}

}  // namespace velto::packager
