/*
 * Performs GET requests with libcurl, following redirects itself. `get` loops over the hops: it
 * checks the address, runs one transfer with `perform`, and either returns the status or resolves
 * the Location into the next address. During a transfer the callbacks share an `Exchange`: header
 * lines fill it in, the blank line after them settles whether the body is wanted, and body bytes
 * then go to the `HttpBody`. Callbacks can stop libcurl only by their return value, so the reason
 * is left in the `Exchange` for `perform` to read afterwards.
 */
#include <cstdlib>
#include <memory>

#include "veltopackager/http/curl_api.hpp"
#include "veltopackager/http/http_client.hpp"
#include "veltopackager/http/url_parts.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

// 300 and 304 are not listed, so they go to the body as final responses.
bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Header names have no fixed case, and HTTP/2 sends them in small letters. Only ASCII letters are
// folded, whatever the locale.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trim_header_value(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t'))
        value.remove_suffix(1);
    return value;
}

std::optional<std::uint64_t> parse_length(std::string_view text) {
    // Nineteen digits always fit: 9999999999999999999 is below 2^64 (about 1.8 * 10^19), so the
    // loop cannot overflow. Signs, blanks and longer numbers give no value.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// One request and the response headers seen so far. libcurl reports every response of the
// request (interim ones too); only the final, non-redirect one reaches the body.
struct Exchange {
    explicit Exchange(HttpBody& target) : body(target) {}

    HttpBody& body;
    int status = 0;
    std::optional<std::string> location;
    std::optional<std::uint64_t> content_length;
    bool chunked = false;
    bool headers_done = false;
    bool redirect = false;
    bool want_body = false;
    bool stopped = false;  // the transfer was ended on purpose
    std::optional<Error> body_error;

    // Runs for each status line, so that headers of an interim response do not count for the one
    // after it. In "HTTP/1.1 404 Not Found" the three characters after the first space give 404;
    // if they are not digits the status stays 0.
    void start_response(std::string_view status_line) {
        status = 0;
        location.reset();
        content_length.reset();
        chunked = false;
        const auto space = status_line.find(' ');
        if (space != std::string_view::npos) {
            auto code = parse_length(status_line.substr(space + 1, 3));
            if (code) status = static_cast<int>(*code);
        }
    }

    void header(std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trim_header_value(line.substr(colon + 1));
        if (equals_ignoring_case(name, "location")) location = std::string(value);
        if (equals_ignoring_case(name, "content-length")) content_length = parse_length(value);
        if (equals_ignoring_case(name, "transfer-encoding"))
            chunked = value.find("chunked") != std::string_view::npos;
    }

    // Decides what happens to the response once its headers are in. False means the body's `begin`
    // failed and the transfer must end; a body that is merely not wanted still gives true and is
    // dropped in `on_body`.
    bool end_of_headers() {
        if (status >= 100 && status < 200) return true;  // interim: the real one follows
        headers_done = true;
        // A redirect status without a Location cannot be followed and counts as the final
        // response.
        if (is_redirect_status(status) && location) {
            redirect = true;
            return true;
        }
        // With chunked transfer coding the chunks themselves mark the end, so a stated length is
        // not passed on.
        HttpResponseHead head{status, chunked ? std::nullopt : content_length};
        Result<bool> wanted = body.begin(head);
        if (!wanted) {
            body_error = std::move(wanted).take_error();
            return false;
        }
        want_body = *wanted;
        return true;
    }
};

// Gets one whole header line per call. Returning anything but the byte count makes libcurl end the
// transfer with a write error.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        exchange.start_response(line);
    } else if (line == "\r\n" || line == "\n") {
        if (!exchange.end_of_headers()) return 0;
    } else {
        exchange.header(line);
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    // The first piece of an unwanted body ends the transfer, so the rest is not downloaded;
    // `stopped` lets `perform` tell this from a real failure.
    if (!exchange.headers_done || exchange.redirect || !exchange.want_body) {
        exchange.stopped = true;
        return 0;
    }
    if (Status written = exchange.body.write(std::string_view(data, size * count)); !written) {
        exchange.body_error = std::move(written).take_error();
        return 0;
    }
    return size * count;
}

// Ends the transfer once the interrupt flag is up.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* interrupted = static_cast<const std::atomic<bool>*>(user);
    return interrupted->load(std::memory_order_relaxed) ? 1 : 0;
}

struct EasyFree {
    const CurlApi* api;
    void operator()(CURL* handle) const { api->curl_easy_cleanup(handle); }
};

class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(HttpClientOptions options) : options_(options) {}

    Result<int> get(const std::string& url, HttpBody& body) override {
        Result<const CurlApi*> api = load_curl();
        if (!api) return std::move(api).take_error();
        std::string current = url;
        for (int redirects = 0;; ++redirects) {
            VELTO_TRY(check_transport_address(current));
            Exchange exchange(body);
            VELTO_TRY(perform(**api, current, exchange, options_));
            if (!exchange.redirect) return exchange.status;
            // Tested after the response: with a limit of 10, eleven requests may be sent, and only
            // a redirect in the eleventh answer fails.
            if (redirects == kMaxRedirects)
                return package_error(PackageErrorKind::Http, "too many redirects (more than " +
                                                                 std::to_string(kMaxRedirects) +
                                                                 ") from " + url);
            Result<std::string> next = resolve_location(current, *exchange.location);
            if (!next) return std::move(next).take_error();
            current = std::move(next).value();
        }
    }

  private:
    static Status perform(const CurlApi& api, const std::string& url, Exchange& exchange,
                          const HttpClientOptions& options) {
        std::unique_ptr<CURL, EasyFree> curl(api.curl_easy_init(), EasyFree{&api});
        if (!curl) return package_error(PackageErrorKind::Http, "cannot start a request");
        char detail[CURL_ERROR_SIZE] = {};
        api.curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        api.curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        // Following is off so that each hop goes back through `check_transport_address`; libcurl
        // would go to the next address without it.
        api.curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
        api.curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        api.curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
        api.curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, on_header);
        api.curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &exchange);
        api.curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
        api.curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &exchange);
        // A server that accepts the connection and then sends nothing (or a trickle) must not
        // hold packaging for ever.
        api.curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT,
                             static_cast<long>(options.connect_timeout.count()));
        // Less than 1 byte a second over the whole stall time counts as a stall; a slow download
        // that keeps moving has no overall time limit.
        api.curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        api.curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME,
                             static_cast<long>(options.stall_timeout.count()));
        if (options.interrupted != nullptr) {
            api.curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
            api.curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, on_progress);
            api.curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, options.interrupted);
        }
        const CURLcode code = api.curl_easy_perform(curl.get());
        // The order matters: a failed `begin` or `write` also shows up as a write error in `code`,
        // so the body's own error goes first. Only then does a deliberate stop count as success.
        if (exchange.body_error) return *exchange.body_error;
        if (code == CURLE_WRITE_ERROR && exchange.stopped) return ok_status();
        if (code == CURLE_ABORTED_BY_CALLBACK)
            return package_error(PackageErrorKind::Http, "request to " + url + " interrupted");
        if (code != CURLE_OK) {
            // The error buffer says more but may stay empty; the general text for the code is used
            // then.
            const std::string why = detail[0] != '\0' ? detail : api.curl_easy_strerror(code);
            const char* what = code == CURLE_OPERATION_TIMEDOUT ? " timed out: " : " failed: ";
            return package_error(PackageErrorKind::Http, "request to " + url + what + why);
        }
        if (!exchange.headers_done)
            return package_error(PackageErrorKind::Http,
                                 "request to " + url + " failed: no response");
        return ok_status();
    }

    HttpClientOptions options_;
};

}  // namespace

std::shared_ptr<HttpClient> make_http_client(HttpClientOptions options) {
    return std::make_shared<CurlHttpClient>(options);
}

}  // namespace velto::packager
