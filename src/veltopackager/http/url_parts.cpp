/*
 * Splits and resolves addresses with libcurl's URL functions, reached through `load_curl`. Both
 * entry points open a handle on one address with `open_url`; `parse_url` then reads the scheme and
 * host from it, while `resolve_location` sets a second address over the first and reads the whole
 * back. Handles and returned texts are held in `unique_ptr`s whose deleters carry the `CurlApi`
 * pointer, so early returns free them too.
 */
#include "veltopackager/http/url_parts.hpp"

#include <memory>

#include "veltopackager/http/curl_api.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

struct UrlHandleFree {
    const CurlApi* api;
    void operator()(CURLU* handle) const { api->curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlTextFree {
    const CurlApi* api;
    void operator()(char* text) const { api->curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextFree>;

Error invalid_address(const CurlApi& api, const std::string& url, CURLUcode code) {
    return package_error(PackageErrorKind::Http,
                         "invalid address " + url + ": " + api.curl_url_strerror(code));
}

Result<std::string> part(const CurlApi& api, CURLU* handle, CURLUPart which,
                         const std::string& url) {
    char* raw = nullptr;
    const CURLUcode code = api.curl_url_get(handle, which, &raw, 0);
    // Owned before the code is looked at, so the text is freed on both paths; the deleter does not
    // run for null.
    CurlText text(raw, CurlTextFree{&api});
    if (code != CURLUE_OK) return invalid_address(api, url, code);
    return std::string(text.get());
}

Result<UrlHandle> open_url(const CurlApi& api, const std::string& url) {
    UrlHandle handle(api.curl_url(), UrlHandleFree{&api});
    if (!handle) return package_error(PackageErrorKind::Http, "out of memory");
    // With no flags libcurl neither guesses a missing scheme nor takes one it does not support, so
    // such addresses fail here.
    const CURLUcode code = api.curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
    if (code != CURLUE_OK) return invalid_address(api, url, code);
    return handle;
}

}  // namespace

Result<UrlParts> parse_url(const std::string& url) {
    Result<const CurlApi*> loaded = load_curl();
    if (!loaded) return std::move(loaded).take_error();
    const CurlApi& api = **loaded;
    Result<UrlHandle> handle = open_url(api, url);
    if (!handle) return std::move(handle).take_error();
    Result<std::string> scheme = part(api, handle->get(), CURLUPART_SCHEME, url);
    if (!scheme) return std::move(scheme).take_error();
    char* host = nullptr;
    const CURLUcode code = api.curl_url_get(handle->get(), CURLUPART_HOST, &host, 0);
    CurlText host_text(host, CurlTextFree{&api});
    // A missing host is let through and becomes an empty text below; other failures are errors.
    if (code != CURLUE_OK && code != CURLUE_NO_HOST) return invalid_address(api, url, code);
    return UrlParts{std::move(scheme).value(), host_text ? host_text.get() : ""};
}

Result<std::string> resolve_location(const std::string& from, const std::string& location) {
    Result<const CurlApi*> loaded = load_curl();
    if (!loaded) return std::move(loaded).take_error();
    const CurlApi& api = **loaded;
    Result<UrlHandle> handle = open_url(api, from);
    if (!handle) return std::move(handle).take_error();
    // Setting a URL on a handle that already has one resolves it: "next" against the path /a/b
    // gives /a/next, while a full address replaces the old one.
    const CURLUcode code = api.curl_url_set(handle->get(), CURLUPART_URL, location.c_str(), 0);
    if (code != CURLUE_OK) return invalid_address(api, location, code);
    return part(api, handle->get(), CURLUPART_URL, location);
}

}  // namespace velto::packager
