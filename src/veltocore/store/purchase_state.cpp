/*
 * Holds the store's product list, availability and login for the whole process, each in a cell
 * with a reader-writer lock of its own. The public functions reach the values only through read
 * and write, which run a callback under the shared or the exclusive lock. Results are handed out
 * as copies, so callers never hold a reference into a cell.
 */
#include "veltocore/store/purchase_state.hpp"

#include <mutex>
#include <shared_mutex>

namespace velto::core {
namespace {

template <typename T>
struct Cell {
    // Mutable so that read can lock a cell it receives as const.
    mutable std::shared_mutex lock;
    T value{};
};

// Flag and name share one cell, so set_login replaces both under one lock.
struct Login {
    bool logged_in = false;
    std::optional<std::string> user;
};

// Made on first use and never destroyed: detached threads may still read them at exit.
Cell<std::vector<PurchaseProduct>>& products_cell() {
    static auto* cell = new Cell<std::vector<PurchaseProduct>>();
    return *cell;
}
Cell<bool>& availability_cell() {
    static auto* cell = new Cell<bool>();
    return *cell;
}
Cell<Login>& login_cell() {
    static auto* cell = new Cell<Login>();
    return *cell;
}

// The callback must return a value, not a reference into the cell, because the lock ends with the
// call. It must not enter the same cell again either: the lock is not recursive.
template <typename T, typename F>
decltype(auto) read(const Cell<T>& cell, F&& f) {
    std::shared_lock guard(cell.lock);
    return f(cell.value);
}
template <typename T, typename F>
decltype(auto) write(Cell<T>& cell, F&& f) {
    std::unique_lock guard(cell.lock);
    return f(cell.value);
}

}  // namespace

void PurchaseState::set_products(std::vector<PurchaseProduct> products) {
    std::vector<PurchaseProduct> old;  // freed after the lock is released
    write(products_cell(), [&](auto& list) {
        old = std::move(list);
        list = std::move(products);
    });
}

std::size_t PurchaseState::product_count() {
    return read(products_cell(), [](const auto& list) { return list.size(); });
}

// The bound is checked under the same lock as the copy, since the list may have shrunk after
// product_count was asked.
std::optional<PurchaseProduct> PurchaseState::product(std::size_t index) {
    return read(products_cell(), [&](const auto& list) -> std::optional<PurchaseProduct> {
        if (index >= list.size()) return std::nullopt;
        return list[index];
    });
}

// Marks the first product with the id; an unknown id changes nothing.
void PurchaseState::mark_purchased(std::string_view id) {
    write(products_cell(), [&](auto& list) {
        for (PurchaseProduct& product : list) {
            if (product.id == id) {
                product.purchased = true;
                return;
            }
        }
    });
}

void PurchaseState::set_available(bool available) {
    write(availability_cell(), [&](bool& value) { value = available; });
}

bool PurchaseState::is_available() {
    return read(availability_cell(), [](bool value) { return value; });
}

void PurchaseState::set_login(bool logged_in, std::optional<std::string> user) {
    write(login_cell(), [&](Login& login) {
        login.logged_in = logged_in;
        login.user = std::move(user);
    });
}

void PurchaseState::clear_login() {
    set_login(false, std::nullopt);
}

bool PurchaseState::is_logged_in() {
    return read(login_cell(), [](const Login& login) { return login.logged_in; });
}

std::optional<std::string> PurchaseState::user() {
    return read(login_cell(), [](const Login& login) { return login.user; });
}

void PurchaseState::reset_for_test() {
    set_products({});
    set_available(false);
    clear_login();
}

}  // namespace velto::core
