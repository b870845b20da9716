// Opening a store server's checkout page in the user's web browser: only http: and https:
// addresses, handed to xdg-open as one argument that no shell parses, without waiting.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velto::core {

class CheckoutOpener {
  public:
    virtual ~CheckoutOpener() = default;
    // Starts the browser on the address and returns at once; a failure is ignored.
    virtual void open(const std::string& url) = 0;
};

// The desktop's own opener (xdg-open).
[[nodiscard]] std::shared_ptr<CheckoutOpener> desktop_checkout_opener();

// Hands an http: or https: address to the opener; any other scheme is refused with a line on
// standard error that names the scheme, never the address.
void open_checkout_url(std::string_view url, CheckoutOpener& opener);

}  // namespace velto::core
