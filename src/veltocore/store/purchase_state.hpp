// The process-wide store state as BASIC sees it: the products on sale, whether the store can be
// used and who is logged in. Three cells, each behind a reader-writer lock of its own and never
// destroyed, so threads left running at exit may still read them. Every operation takes one lock,
// copies in or out and releases it; nothing hands out a reference into the state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/channels/system_messages.hpp"

namespace velto::core {

using system::PurchaseProduct;

struct PurchaseState {
    // Replaces the whole list, and with it every purchased mark.
    static void set_products(std::vector<PurchaseProduct> products);
    [[nodiscard]] static std::size_t product_count();
    [[nodiscard]] static std::optional<PurchaseProduct> product(std::size_t index);
    // Marks the first product, in list order, whose id equals `id` byte for byte.
    static void mark_purchased(std::string_view id);

    static void set_available(bool available);
    [[nodiscard]] static bool is_available();

    static void set_login(bool logged_in, std::optional<std::string> user);
    static void clear_login();
    [[nodiscard]] static bool is_logged_in();
    [[nodiscard]] static std::optional<std::string> user();

    // Back to the state before anything was stored (tests only; the player never empties it).
    static void reset_for_test();
};

}  // namespace velto::core
