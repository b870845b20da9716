// Raw runtime-error messages in the mascot's words. The first rule that applies wins; a rule
// whose part cannot be cut out does not apply and the next one is tried.
#include "veltobase/unicode_case.hpp"
#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/text.hpp"
#include "veltoerror/text_pieces.hpp"

namespace velto::error {

using detail::after_prefix;
using detail::between;
using detail::code;
using detail::contains;
using detail::split_first;

namespace {

std::optional<std::string> argument_count(std::string_view message) {
    auto rest = after_prefix(message, "Wrong number of arguments for '");
    if (!rest) return std::nullopt;
    auto parts = split_first(*rest, "':");
    if (!parts) return std::nullopt;
    const std::string name = code(parts->before);
    if (auto sig = split_first(parts->after, "\n  Expected signature: "))
        return name + " " + std::string(trim_white_space(sig->before)) +
               " Here's what it expects:\n\n" + code(sig->after);
    return name + " " + std::string(trim_white_space(parts->after)) + " Double-check the call?";
}

// The member name of a "Cannot access '.<member>' ..." message: up to the next quote, or to the
// end when none closes it.
std::string_view accessed_member(std::string_view rest) {
    return rest.substr(0, rest.find('\''));
}

std::optional<std::string> member_access(std::string_view message) {
    auto rest = after_prefix(message, "Cannot access '.");
    if (!rest) return std::nullopt;
    const std::string member = code("." + std::string(accessed_member(*rest)));
    if (contains(message, "variable is not initialized as an object or array"))
        return "I tried to look up " + member +
               " but the variable hasn't been set up as an object yet! Try using `DIM` first.";
    if (contains(message, "expected an object but got"))
        return "I tried to look up " + member +
               " but this variable isn't an object — it's a different type!";
    return std::nullopt;
}

std::optional<std::string> sprite_owner(std::string_view message) {
    auto rest = after_prefix(message, "Cannot modify sprite ");
    if (!rest || !contains(message, "not owned by this player")) return std::nullopt;
    const std::string_view id = trim_white_space(rest->substr(0, rest->find(':')));
    return "That sprite (" + std::string(id) +
           ") belongs to another player! Use `ME.SPRITES(n)` to access your own.";
}

std::optional<std::string> native_not_sub(std::string_view keyword, std::string_view message) {
    if (!contains(message, "requires a BASIC SUB, not native function")) return std::nullopt;
    const std::size_t at = message.rfind(": ");
    const std::string_view name = at == std::string_view::npos ? message : message.substr(at + 2);
    return "I can only use a SUB you've defined for " + code(unicode::to_upper(keyword)) + " — " +
           code(name) + " is a built-in function, not a SUB!";
}

std::optional<std::string> undefined_sub(std::string_view message) {
    auto rest = after_prefix(message, "Undefined SUB for ");
    if (!rest) return std::nullopt;
    auto parts = split_first(*rest, ": ");
    if (!parts) return std::nullopt;
    return "I can't find a SUB called " + code(parts->after) + " for " + code(parts->before) +
           "! Make sure it's defined before this line.";
}

std::optional<std::string> shader_failure(std::string_view message) {
    if (auto rest = after_prefix(message, "Shader compilation failed for '")) {
        auto parts = split_first(*rest, "': ");
        if (!parts) return std::nullopt;
        return "I couldn't compile the shader " + code(parts->before) + "! " +
               std::string(parts->after) + "\n\nDouble-check your SHADER block syntax.";
    }
    if (auto name = between(message, "Shader '", "' not found")) {
        const std::string n(*name);
        return "I can't find a shader called " + code(n) +
               "! Make sure you define it with `SHADER \"" + n +
               "\" ... END SHADER` before using it.";
    }
    if (auto rest = after_prefix(message, "Failed to create shader '")) {
        auto parts = split_first(*rest, "': ");
        if (!parts) return std::nullopt;
        return "The GPU couldn't compile shader " + code(parts->before) +
               "! This might be a bug in the shader compiler.\n\nDetails: " +
               std::string(parts->after);
    }
    return std::nullopt;
}

std::optional<std::string> first_rule(std::string_view keyword, std::string_view message) {
    const std::string whole(message);
    if (message == "Division by zero")
        return "Whoops! You tried to divide by zero — that's a number no-no even for me!";
    if (auto name = between(message, "Undefined function or subroutine: '", "'"))
        return "Hmm, I can't find a function called " + code(*name) + "! Double-check the name?";
    if (auto text = argument_count(message)) return text;
    if (auto rest = after_prefix(message, "Array index out of bounds: "))
        return "You tried to reach " + code(*rest) + ", but that's past the edge of the array!";
    if (auto name = between(message, "Cannot assign to constant '", "'"))
        return code(*name) +
               " is a constant — I promised not to change it! Use a regular variable if you need "
               "to update it.";
    if (message == "Graphics not initialized")
        return "Hold on — I need a screen to draw on first! Use `SCREEN` to set one up.";
    if (message == "Audio not available")
        return "I'd love to play sounds, but I can't find a sound device to play them on! Check "
               "that your speakers or headphones are connected and switched on.";
    if (auto rest = after_prefix(message, "Graphics error in ")) {
        if (auto parts = split_first(*rest, ": "))
            return "Something went wrong while drawing (" + code(parts->before) + ")! " +
                   std::string(parts->after);
    }
    if (auto text = member_access(message)) return text;
    if (contains(message, "variable is not initialized as an array"))
        return "I tried to index into this variable, but it hasn't been set up as an array yet! "
               "Try `DIM` to declare it first.";
    if (auto text = sprite_owner(message)) return text;
    if (auto text = native_not_sub(keyword, message)) return text;
    if (auto text = undefined_sub(message)) return text;
    if (contains(message, "must be a SUB, not a native function"))
        return "Event handlers need to be SUBs you've defined — I can't use built-in functions for "
               "that!";
    if (message.starts_with("No SUB named '") && contains(message, "found for event"))
        return "I can't find that SUB for the event handler! " + whole;
    if (contains(message, "expects") && contains(message, "arguments, but") &&
        contains(message, "were provided"))
        return "The event handler has the wrong number of parameters! " + whole;
    if (message.starts_with("Unknown screen mode "))
        return "I don't recognize that screen mode! " + whole +
               " Try `SCREEN 13` for classic 320x200, or `SCREEN width, height` for custom sizes.";
    if (message.starts_with("Program executed too many statements without yielding"))
        return "Your program has been running for a really long time without taking a breather! I "
               "need you to add a `YIELD` (or `PAUSE`, `DELAY`, etc.) inside your main loop so I "
               "can keep the screen updated.";
    return shader_failure(message);
}

}  // namespace

std::string friendly_message(std::string_view keyword, std::string_view message) {
    if (auto text = first_rule(keyword, message)) return std::move(*text);
    return std::string(message);
}

}  // namespace velto::error
