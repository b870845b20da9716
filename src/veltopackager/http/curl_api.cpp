/*
 * Opens the libcurl shared library at run time, binds the functions on the shared name list into a
 * `CurlApi`, and keeps the outcome in one static that callers share.
 */
#include "veltopackager/http/curl_api.hpp"

#include <string>

#include "veltobase/shared_library.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

// The file name of libcurl's ABI, unchanged since libcurl 7.16.
#if defined(__APPLE__)
constexpr const char* kCurlFile = "libcurl.4.dylib";
#else
constexpr const char* kCurlFile = "libcurl.so.4";
#endif

Result<CurlApi> open_curl() {
    Result<SharedLibrary> library = SharedLibrary::open(kCurlFile);
    if (!library)
        return package_error(PackageErrorKind::Http,
                             "libcurl could not be loaded: " + library.error());
    CurlApi api;
// Expanded over the same list that declares the members, so a name added there is both declared
// and bound; the first one missing ends the load.
#define VELTO_CURL_BIND(name)                        \
    if (!library->bind(api.name, #name))             \
        return package_error(PackageErrorKind::Http, \
                             "libcurl could not be loaded: it has no " #name);
    VELTO_CURL_FUNCTIONS(VELTO_CURL_BIND)
#undef VELTO_CURL_BIND
    api.curl_global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

}  // namespace

Result<const CurlApi*> load_curl() {
    static const Result<CurlApi> outcome = open_curl();  // once, also across threads
    // The error is copied out, since the static must keep its own for later callers.
    if (!outcome) return Error{outcome.error()};
    return &outcome.value();
}

}  // namespace velto::packager
