// Result<T>: a value or an error text. Every fallible call in VeltoPlayer returns one; errors are
// values handed back to the caller and no exception crosses a component boundary.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace velto {

// The failure side of a Result: a whole sentence meant for the user or the log.
struct Error {
    std::string message;
};

inline Error make_error(std::string message) {
    return Error{std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] T& value() & { return std::get<0>(state_); }
    [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    [[nodiscard]] const std::string& error() const { return std::get<1>(state_).message; }
    [[nodiscard]] Error take_error() && { return std::get<1>(std::move(state_)); }

    template <typename U>
    [[nodiscard]] T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

  private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    [[nodiscard]] bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] const std::string& error() const { return error_->message; }
    [[nodiscard]] Error take_error() && { return std::move(*error_); }

  private:
    std::optional<Error> error_;
};

using Status = Result<void>;

inline Status ok_status() {
    return Status{};
}

}  // namespace velto

// Propagates the error of a Result-returning expression to the caller.
#define VELTO_TRY(expr)                                                                \
    do {                                                                               \
        auto velto_try_result_ = (expr);                                               \
        if (!velto_try_result_.ok()) return std::move(velto_try_result_).take_error(); \
    } while (0)
