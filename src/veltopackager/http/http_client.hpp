// HttpClient: the GET requests of the packager (the manifest and the player builds). Bodies are
// handed over piece by piece as they arrive. Only https addresses are fetched, plain http only
// on the loopback interface; certificates and host names are always checked.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::packager {

struct HttpResponseHead {
    int status = 0;
    std::optional<std::uint64_t> content_length;  // when the response states it
};

// Receives the final response of a request (never that of a redirect).
class HttpBody {
  public:
    virtual ~HttpBody() = default;
    // Before any of the body; false: the body is not wanted and the transfer ends.
    [[nodiscard]] virtual Result<bool> begin(const HttpResponseHead& head) = 0;
    [[nodiscard]] virtual Status write(std::string_view piece) = 0;
};

inline constexpr int kMaxRedirects = 10;

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Sends a GET, follows at most kMaxRedirects redirects, each to an allowed address, and
    // returns the final status. Errors are display texts: the body's own, `Other` for an address
    // that is refused, `Http` for everything the transfer itself fails at.
    [[nodiscard]] virtual Result<int> get(const std::string& url, HttpBody& body) = 0;
};

// How long a request may wait, and what can end it early.
struct HttpClientOptions {
    std::chrono::seconds connect_timeout{30};  // to open the connection (TLS included)
    std::chrono::seconds stall_timeout{30};    // with no data arriving, once connected
    // When it turns true, a transfer under way ends as `Http` "... interrupted".
    const std::atomic<bool>* interrupted = nullptr;
};

// A client on libcurl; every request uses a fresh connection. A request that cannot connect or
// whose transfer stalls within the options' times fails as `Http` "request to <url> timed out:
// ...".
[[nodiscard]] std::shared_ptr<HttpClient> make_http_client(HttpClientOptions options = {});

// Ok for https, and for http on the loopback interface (127.0.0.0/8, ::1, localhost). Otherwise
// `Other` "refusing insecure address <url>: use https"; an address that does not parse is `Http`.
[[nodiscard]] Status check_transport_address(const std::string& url);

// "404 Not Found": the status and its standard reason phrase, or "<unknown status code>".
[[nodiscard]] std::string status_text(int status);

}  // namespace velto::packager
