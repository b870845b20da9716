// The in-app purchase statements: FOR PURCHASE and PURCHASE NEW, RESTORE, LOGIN and LOGOUT.
// Each request waits for the store's answer (the host hands it to the store client, which
// answers when the server does, or with a failure) and raises its event ("purchase", "login",
// "logout") with that outcome. What the player owns and who is logged in are changed by the
// store client itself, from the server's events, before the answer comes; only a logout clears
// the login here too, whatever the answer.
#include "veltocore/statements/handlers.hpp"
#include "veltocore/store/purchase_state.hpp"

#include "veltobase/log.hpp"

namespace velto::core {

namespace {

// The message for an answer that is neither the request's own result nor a system::Error. LOGOUT
// does without it, because its event carries no message.
constexpr std::string_view kUnexpected = "Unexpected response from system service";

// The callers test the answer for their own result type first, then for system::Error, and treat
// what is left as unexpected, so an answer of the wrong kind still leads to an event and the
// program is not left waiting for one.
SystemEvent ask_host(Interpreter& interpreter, SystemCommand command) {
    return system::system_answer(interpreter.send_system_request(std::move(command)));
}

// The number and order of the arguments are a contract with BASIC programs: fire_event refuses a
// handler whose parameter count differs from the values passed, so a handler that takes the
// event's own arguments must have exactly three parameters here, three for "login" and one for
// "logout". Adding an argument would stop existing handlers from running.
void raise_purchase(Interpreter& interpreter, std::string id, bool success, std::string message) {
    // The array may live on this stack although the handler runs later on another thread, because
    // fire_event copies the values into a vector of its own before it returns.
    const Value args[] = {Value::from_text(std::move(id)), Value::from_int(success ? 1 : 0),
                          Value::from_text(std::move(message))};
    fire_event(interpreter, "purchase", args);
}

void raise_login(Interpreter& interpreter, bool success, std::string user, std::string message) {
    const Value args[] = {Value::from_int(success ? 1 : 0), Value::from_text(std::move(user)),
                          Value::from_text(std::move(message))};
    fire_event(interpreter, "login", args);
}

void raise_logout(Interpreter& interpreter, bool success) {
    const Value args[] = {Value::from_int(success ? 1 : 0)};
    fire_event(interpreter, "logout", args);
}

}  // namespace

// Runs the body once for each product index, with the purchase cursor telling purchase_object
// which product is current. The count is read once, so products that arrive while the loop runs
// are not visited.
void execute(const ast::ForPurchase& statement, const ast::Statement&, Interpreter& interpreter) {
    // A loop exit still pending from earlier code would otherwise end this loop before its first
    // pass.
    interpreter.clear_loop_exit();
    const std::size_t count = PurchaseState::product_count();
    for (std::size_t index = 0; index < count; ++index) {
        if (interpreter.must_stop()) break;
        // An exit requested by the body is consumed here, so that it ends this loop and not an
        // enclosing one as well.
        if (interpreter.loop_exit_requested()) {
            interpreter.clear_loop_exit();
            break;
        }
        // Must come before the body, which reads the product through this cursor. With three
        // products the body sees 0, 1 and 2.
        interpreter.set_purchase_cursor(static_cast<std::int32_t>(index));
        execute_nested_block(statement.body, interpreter);
        if (interpreter.pass_ends()) break;
    }
    // Covers the ways out that skip the check at the top of a pass, such as an exit requested in
    // the last pass. The cursor then returns to -1, the value for which purchase_object looks up
    // no product.
    interpreter.clear_loop_exit();
    interpreter.set_purchase_cursor(-1);
}

void execute(const ast::PurchaseNew& statement, const ast::Statement&, Interpreter& interpreter) {
    // Kept as a variable of its own, and copied into the request, because the two failure branches
    // need the id again: only a PurchaseResult brings an id with it.
    std::string requested = evaluate_expression(statement.product, interpreter).display();
    SystemEvent answer = ask_host(interpreter, system::Purchase{requested});
    if (auto* result = std::get_if<system::PurchaseResult>(&answer)) {
        raise_purchase(interpreter, std::move(result->product_id), result->success,
                       result->message.value_or(""));
    } else if (const auto* error = std::get_if<system::Error>(&answer)) {
        raise_purchase(interpreter, std::move(requested), false,
                       "Purchase error: " + error->message);
    } else {
        raise_purchase(interpreter, std::move(requested), false, std::string(kUnexpected));
    }
}

// Restoring has no event of its own and reports through "purchase". Two restored ids raise two
// successful events, an empty list raises none, and a failure raises a single event with an empty
// id.
void execute(const ast::PurchaseRestore&, const ast::Statement&, Interpreter& interpreter) {
    SystemEvent answer = ask_host(interpreter, system::RestorePurchases{});
    if (auto* result = std::get_if<system::RestoreResult>(&answer)) {
        if (!result->success) {
            raise_purchase(interpreter, "", false, result->message.value_or("Restore failed"));
            return;
        }
        for (std::string& id : result->restored_ids)
            raise_purchase(interpreter, std::move(id), true, "");
    } else if (const auto* error = std::get_if<system::Error>(&answer)) {
        raise_purchase(interpreter, "", false, "Restore error: " + error->message);
    } else {
        raise_purchase(interpreter, "", false, std::string(kUnexpected));
    }
}

void execute(const ast::PurchaseLogin&, const ast::Statement&, Interpreter& interpreter) {
    SystemEvent answer = ask_host(interpreter, system::Login{});
    if (auto* result = std::get_if<system::LoginResult>(&answer)) {
        raise_login(interpreter, result->success, result->user.value_or(""),
                    result->message.value_or(""));
    } else if (const auto* error = std::get_if<system::Error>(&answer)) {
        raise_login(interpreter, false, "", "Login error: " + error->message);
    } else {
        raise_login(interpreter, false, "", std::string(kUnexpected));
    }
}

void execute(const ast::PurchaseLogout&, const ast::Statement&, Interpreter& interpreter) {
    const SystemEvent answer = ask_host(interpreter, system::Logout{});
    // Done before the event is raised, so that a "logout" handler already finds the login cleared.
    PurchaseState::clear_login();
    if (const auto* result = std::get_if<system::LogoutResult>(&answer)) {
        raise_logout(interpreter, result->success);
    } else if (const auto* error = std::get_if<system::Error>(&answer)) {
        // The event has room only for the success flag, so the text of the error goes to the log.
        log::raw("[purchase] Logout error: " + error->message + "\n");
        raise_logout(interpreter, true);
    } else {
        raise_logout(interpreter, false);
    }
}

// Builds a fresh object on each call from the state at that moment. The store fields are filled
// whatever the cursor is; the product fields need a cursor of 0 or more.
Value purchase_object(std::int32_t cursor) {
    Object out = Object::make();
    out.insert("AVAILABLE", Value::from_int(PurchaseState::is_available() ? 1 : 0));
    out.insert("LOGGEDIN", Value::from_int(PurchaseState::is_logged_in() ? 1 : 0));
    out.insert("USER$", Value::from_text(PurchaseState::user().value_or("")));
    std::optional<PurchaseProduct> product;
    if (cursor >= 0) product = PurchaseState::product(static_cast<std::size_t>(cursor));
    // Without a product a default one stands in, so the object has the same keys inside and
    // outside FOR PURCHASE and a program can read any of them without a check.
    const PurchaseProduct current = product.value_or(PurchaseProduct{});
    out.insert("ID", Value::from_text(current.id));
    out.insert("NAME", Value::from_text(current.name));
    out.insert("DESCRIPTION", Value::from_text(current.description));
    out.insert("PRICE", Value::from_text(current.price));
    out.insert("PURCHASED", Value::from_int(current.purchased ? 1 : 0));
    return Value::from_object(std::move(out));
}

}  // namespace velto::core
