/*
 * Checks the scheme of a checkout address and starts the desktop's browser opener on it as a
 * separate process. Callers go through open_checkout_url, as DesktopOpener itself does not check
 * the address.
 */
#include "veltocore/store/checkout_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "veltobase/log.hpp"
#include "veltobase/unicode_case.hpp"

extern char** environ;

namespace velto::core {
namespace {

class DesktopOpener final : public CheckoutOpener {
  public:
    void open(const std::string& url) override {
        // posix_spawnp takes an array of non-const char pointers, so both texts are copied into
        // local strings that live until it returns.
        std::string program = "xdg-open";
        std::string argument = url;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t child = 0;
        if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return;
        // Reaped on a thread of its own, so the caller never waits for the browser.
        std::thread([child] {
            // The exit status is not used, but without the waitpid the finished child would remain
            // as a zombie process.
            int status = 0;
            (void)::waitpid(child, &status, 0);
        }).detach();
    }
};

// The scheme of an address (letter, then letters, digits, "+", "-", "."), empty when it has none.
std::string_view scheme_of(std::string_view url) {
    const std::size_t colon = url.find(':');
    // A colon at position 0 leaves no scheme, the same as no colon at all.
    if (colon == std::string_view::npos || colon == 0) return {};
    const std::string_view scheme = url.substr(0, colon);
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(scheme[0])) return {};
    for (const char c : scheme)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    return scheme;
}

}  // namespace

void open_checkout_url(std::string_view url, CheckoutOpener& opener) {
    const std::string_view scheme = scheme_of(url);
    // Schemes are case-insensitive, so "HTTPS" has to pass like "https". An empty scheme fails the
    // test too.
    const std::string lowered = unicode::to_lower(scheme);
    if (lowered != "https" && lowered != "http") {
        log::raw("[IAP] Refused to open checkout URL with scheme '" + std::string(scheme) + "'\n");
        return;
    }
    opener.open(std::string(url));
}

std::shared_ptr<CheckoutOpener> desktop_checkout_opener() {
    return std::make_shared<DesktopOpener>();
}

}  // namespace velto::core
