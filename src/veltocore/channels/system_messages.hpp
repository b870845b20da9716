// What travels on the system channel: SystemCommand (program exit, runtime-error reports and the
// purchase requests) from the interpreter to the host, and SystemEvent (the host's answers and
// the purchase client's notices) back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"

namespace velto::core {

// A BASIC runtime error as the interpreter reports it to the host.
struct ErrorReport {
    std::optional<std::string> keyword{};  // the statement or operation that failed
    std::string message{};
    std::optional<std::string> friendly_message{};  // Markdown explanation
    std::optional<std::string> file{};
    std::optional<std::string> hint{};
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    VELTO_FIELDS(ErrorReport, keyword, message, friendly_message, file, hint, line, column);
};

// One product of the store.
struct PurchaseProduct {
    std::string id{};
    std::string name{};
    std::string description{};
    std::string price{};  // formatted for display
    bool purchased = false;
    VELTO_FIELDS(PurchaseProduct, id, name, description, price, purchased);
};

namespace system {
struct Exit {
    std::int32_t code = 0;
    VELTO_FIELDS(Exit, code);
};
struct RuntimeError {
    ErrorReport report{};
    VELTO_FIELDS(RuntimeError, report);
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
}  // namespace system

#define VELTO_SYSTEM_COMMAND_KINDS(X) \
    X(0, system::Exit)                \
    X(1, system::RuntimeError)        \
    X(2, system::Purchase)            \
    X(3, system::RestorePurchases)    \
    X(4, system::Login)               \
    X(5, system::Logout)

// The event kind byte is the variant index + 1 (2 purchase, 3 restore, 5 login, 6 logout).
#define VELTO_SYSTEM_EVENT_KINDS(X) \
    X(0, system::ProductList)       \
    X(1, system::PurchaseResult)    \
    X(2, system::RestoreResult)     \
    X(3, system::LoginRequired)     \
    X(4, system::LoginResult)       \
    X(5, system::LogoutResult)      \
    X(6, system::Error)

VELTO_CLOSED_UNION(SystemCommand, VELTO_SYSTEM_COMMAND_KINDS);
VELTO_CLOSED_UNION(SystemEvent, VELTO_SYSTEM_EVENT_KINDS);

inline std::uint8_t kind_byte(const SystemEvent& event) {
    return static_cast<std::uint8_t>(event.index() + 1);
}

}  // namespace velto::core
