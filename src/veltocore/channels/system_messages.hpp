// What travels on the system channel: SystemCommand (program exit, runtime-error reports and the
// purchase requests) from the interpreter to the host, and SystemEvent (the host's answers and
// the purchase client's notices) back. Everything of the system channel lives in
// velto::core::system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"
#include "veltocore/eval/state/error_report.hpp"

namespace velto::core::system {

// One product of the store.
struct PurchaseProduct {
    std::string id{};
    std::string name{};
    std::string description{};
    std::string price{};  // formatted for display
    bool purchased = false;
    VELTO_FIELDS(PurchaseProduct, id, name, description, price, purchased);
};

struct Exit {
    std::int32_t code = 0;
    VELTO_FIELDS(Exit, code);
};
struct RuntimeError {
    ErrorReport report{};
    bool operator==(const RuntimeError& other) const;
};
struct Purchase {
    std::string product_id{};
    VELTO_FIELDS(Purchase, product_id);
};
struct RestorePurchases {
    VELTO_NO_FIELDS(RestorePurchases);
};
struct Login {
    std::optional<std::string> login{};  // none when sent by BASIC
    VELTO_FIELDS(Login, login);
};
struct Logout {
    VELTO_NO_FIELDS(Logout);
};

struct ProductList {
    std::vector<PurchaseProduct> products{};
    VELTO_FIELDS(ProductList, products);
};
struct PurchaseResult {
    bool success = false;
    std::optional<std::string> message{};
    std::string product_id{};
    VELTO_FIELDS(PurchaseResult, success, message, product_id);
};
struct RestoreResult {
    bool success = false;
    std::optional<std::string> message{};
    std::vector<std::string> restored_ids{};
    VELTO_FIELDS(RestoreResult, success, message, restored_ids);
};
struct LoginRequired {
    std::string product_id{};
    VELTO_FIELDS(LoginRequired, product_id);
};
struct LoginResult {
    bool success = false;
    std::optional<std::string> user{};
    std::optional<std::string> message{};
    VELTO_FIELDS(LoginResult, success, user, message);
};
struct LogoutResult {
    bool success = false;
    VELTO_FIELDS(LogoutResult, success);
};
// Made by the channel itself when a request cannot be delivered or its answer not received.
struct Error {
    std::string message{};
    VELTO_FIELDS(Error, message);
};

#define VELTO_SYSTEM_COMMAND_KINDS(X) \
    X(0, Exit)                        \
    X(1, RuntimeError)                \
    X(2, Purchase)                    \
    X(3, RestorePurchases)            \
    X(4, Login)                       \
    X(5, Logout)

// The event kind byte is the variant index + 1 (2 purchase, 3 restore, 5 login, 6 logout).
#define VELTO_SYSTEM_EVENT_KINDS(X) \
    X(0, ProductList)               \
    X(1, PurchaseResult)            \
    X(2, RestoreResult)             \
    X(3, LoginRequired)             \
    X(4, LoginResult)               \
    X(5, LogoutResult)              \
    X(6, Error)

VELTO_CLOSED_UNION(SystemCommand, VELTO_SYSTEM_COMMAND_KINDS);
VELTO_CLOSED_UNION(SystemEvent, VELTO_SYSTEM_EVENT_KINDS);

inline std::uint8_t kind_byte(const SystemEvent& event) {
    return static_cast<std::uint8_t>(event.index() + 1);
}

}  // namespace velto::core::system
