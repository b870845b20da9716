// Addresses read the way libcurl reads them, so that what is checked is what is fetched.
#pragma once

#include <string>

#include "veltobase/result.hpp"

namespace velto::packager {

struct UrlParts {
    std::string scheme;  // in small letters
    std::string host;    // an IPv6 address in brackets; empty without a host (file:)
};

// Errors are `Http` display texts: "http: invalid address <url>: <why>".
[[nodiscard]] Result<UrlParts> parse_url(const std::string& url);

// The address a redirect's Location names, resolved against the address it came from.
[[nodiscard]] Result<std::string> resolve_location(const std::string& from,
                                                   const std::string& location);

}  // namespace velto::packager
