#include "veltopackager/http/url_parts.hpp"

#include <curl/curl.h>

#include <memory>

#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

Error invalid_address(const std::string& url, CURLUcode code) {
    return package_error(PackageErrorKind::Http,
                         "invalid address " + url + ": " + curl_url_strerror(code));
}

Result<std::string> part(CURLU* handle, CURLUPart which, const std::string& url) {
    char* raw = nullptr;
    const CURLUcode code = curl_url_get(handle, which, &raw, 0);
    std::unique_ptr<char, CurlTextFree> text(raw);
    if (code != CURLUE_OK) return invalid_address(url, code);
    return std::string(text.get());
}

Result<UrlHandle> open_url(const std::string& url) {
    UrlHandle handle(curl_url());
    if (!handle) return package_error(PackageErrorKind::Http, "out of memory");
    const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
    if (code != CURLUE_OK) return invalid_address(url, code);
    return handle;
}

}  // namespace

Result<UrlParts> parse_url(const std::string& url) {
    Result<UrlHandle> handle = open_url(url);
    if (!handle) return std::move(handle).take_error();
    Result<std::string> scheme = part(handle->get(), CURLUPART_SCHEME, url);
    if (!scheme) return std::move(scheme).take_error();
    char* host = nullptr;
    const CURLUcode code = curl_url_get(handle->get(), CURLUPART_HOST, &host, 0);
    std::unique_ptr<char, CurlTextFree> host_text(host);
    if (code != CURLUE_OK && code != CURLUE_NO_HOST) return invalid_address(url, code);
    return UrlParts{std::move(scheme).value(), host_text ? host_text.get() : ""};
}

Result<std::string> resolve_location(const std::string& from, const std::string& location) {
    Result<UrlHandle> handle = open_url(from);
    if (!handle) return std::move(handle).take_error();
    const CURLUcode code = curl_url_set(handle->get(), CURLUPART_URL, location.c_str(), 0);
    if (code != CURLUE_OK) return invalid_address(location, code);
    return part(handle->get(), CURLUPART_URL, location);
}

}  // namespace velto::packager
