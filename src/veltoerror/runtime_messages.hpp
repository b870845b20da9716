// The texts of the interpreter's standard runtime errors: keyword, raw message and hint of each,
// ready for the runtime-error reporter. Pure data; the reporter adds position and explanation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velto::error {

struct RuntimeErrorText {
    std::string keyword;  // empty: no keyword
    std::string message;
    std::optional<std::string> hint;
};

// A failed graphics operation; the hint is the friendly graphics text when it says more than
// the detail.
[[nodiscard]] RuntimeErrorText graphics_error(std::string_view operation, std::string_view detail);

[[nodiscard]] RuntimeErrorText constant_assignment(std::string_view name);

[[nodiscard]] RuntimeErrorText shader_create_error(std::string_view name, std::string_view detail);

[[nodiscard]] RuntimeErrorText shader_compile_error(std::string_view name, std::string_view detail);

// `keyword` is the statement that asked for the shader.
[[nodiscard]] RuntimeErrorText shader_not_found(std::string_view keyword, std::string_view name,
                                                std::span<const std::string> known_shaders);

// Statements run since the last yield: counter - yield_mark, 0 when the mark is the larger.
[[nodiscard]] RuntimeErrorText statement_budget_exceeded(std::uint64_t counter,
                                                         std::uint64_t yield_mark);

// `sizes` are the array's dimension sizes when known.
[[nodiscard]] RuntimeErrorText array_bounds(std::string_view name,
                                            std::span<const std::int64_t> indices,
                                            std::optional<std::span<const std::size_t>> sizes);

// A call with the wrong number of arguments; the names are the routine's parameters as stored.
[[nodiscard]] RuntimeErrorText argument_count(std::string_view name,
                                              std::span<const std::string> parameter_names,
                                              std::size_t argument_count);

// A call of a routine that does not exist, named as written in the call.
[[nodiscard]] RuntimeErrorText undefined_routine(std::string_view name);

}  // namespace velto::error
