/*
 * Decides whether an address may be fetched by splitting it with `parse_url` and testing the
 * scheme and, for http, the host.
 */
#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

#include "veltopackager/http/http_client.hpp"
#include "veltopackager/http/url_parts.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Judged from the text alone, with no name lookup, so another name for this machine does not count
// as loopback.
bool is_loopback_host(const std::string& raw_host) {
    const std::string host = lower_ascii(raw_host);
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address{};
        // `inet_pton` does not accept the brackets of a URL host.
        const std::string inner = host.substr(1, host.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

Status check_transport_address(const std::string& url) {
    Result<UrlParts> parts = parse_url(url);
    if (!parts) return std::move(parts).take_error();
    if (parts->scheme == "https") return ok_status();
    if (parts->scheme == "http" && is_loopback_host(parts->host)) return ok_status();
    return other_error("refusing insecure address " + url + ": use https");
}

}  // namespace velto::packager
