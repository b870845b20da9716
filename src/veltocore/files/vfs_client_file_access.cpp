/*
 * Packs each file operation into a VfsRequest, hands it to the callback and unpacks the variant
 * that comes back. ask sends the request, and expect turns the reply into the type that the
 * operation promises. Nothing is cached, so repeated calls for one path send repeated requests.
 */
#include "veltocore/files/vfs_client_file_access.hpp"

namespace velto::core {
namespace {

Error unexpected_reply(std::string_view path) {
    return Error{"Unexpected reply to the file request for '" + std::string(path) + "'"};
}

// The reply as a T, its error, or the wrong-kind error.
template <typename T>
Result<T> expect(VfsResponse&& reply, std::string_view path) {
    // get_if compiles only if T occurs exactly once among the alternatives of VfsResponse. Bytes
    // in reply to ReadText, for instance, match neither test and end as the wrong-kind error.
    if (auto* value = std::get_if<T>(&reply)) return std::move(*value);
    if (auto* error = std::get_if<Error>(&reply)) return std::move(*error);
    return unexpected_reply(path);
}

}  // namespace

VfsClientFileAccess::VfsClientFileAccess(VfsRequestCallback request)
    : request_(std::move(request)) {}

VfsResponse VfsClientFileAccess::ask(VfsOperation operation, std::string_view path,
                                     std::string_view text) {
    // Calling an empty std::function would throw, so a missing callback becomes an ordinary error
    // reply.
    if (!request_) return Error{"No file service to ask for '" + std::string(path) + "'"};
    return request_(VfsRequest{operation, std::string(path), std::string(text)});
}

Result<std::string> VfsClientFileAccess::read_text(std::string_view path) {
    return expect<std::string>(ask(VfsOperation::ReadText, path), path);
}

Status VfsClientFileAccess::write_text(std::string_view path, std::string_view text) {
    // VfsDone carries no data; only its presence matters, and it is mapped to a plain status.
    auto done = expect<VfsDone>(ask(VfsOperation::WriteText, path, text), path);
    if (!done.ok()) return std::move(done).take_error();
    return ok_status();
}

bool VfsClientFileAccess::exists(std::string_view path) {
    const auto reply = ask(VfsOperation::Exists, path);
    const bool* found = std::get_if<bool>(&reply);
    return found && *found;
}

Result<std::string> VfsClientFileAccess::read_base64(std::string_view path) {
    return expect<std::string>(ask(VfsOperation::ReadBase64, path), path);
}

Result<Bytes> VfsClientFileAccess::read_bytes(std::string_view path) {
    return expect<Bytes>(ask(VfsOperation::ReadBytes, path), path);
}

}  // namespace velto::core
