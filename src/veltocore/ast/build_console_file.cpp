// Builders of the console statements (PRINT, INPUT), the numbered-handle file statements, the
// whole-file SAVETEXT and SAVEJSON, and named DATA blocks.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltocore/ast/core_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// The items of a `print_list`; the separators between them are not kept.
std::vector<Expr> print_items(const BuildContext& ctx, const Pair& pair) {
    const Pair* list = find_child(pair, Rule::print_list);
    return list == nullptr ? std::vector<Expr>{} : build_expression_list(ctx, *list);
}

std::uint8_t handle_child(const BuildContext& ctx, const Pair& pair) {
    const Pair* handle = find_child(pair, Rule::file_handle);
    return handle == nullptr ? 0 : parse_file_handle(ctx, *handle);
}

std::vector<Name> ident_children(const BuildContext& ctx, const Pair& pair) {
    std::vector<Name> names;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::ident) names.push_back(ctx.name(child));
    }
    return names;
}

std::string string_child(const BuildContext& ctx, const Pair& pair) {
    const Pair* literal = find_child(pair, Rule::string);
    return literal == nullptr ? std::string() : ctx.unquoted(*literal);
}

// The last two expressions of the statement; a missing one is the empty string.
std::pair<Expr, Expr> last_two_expressions(const BuildContext& ctx, const Pair& pair) {
    std::vector<Expr> parts = build_expression_list(ctx, pair);
    std::pair<Expr, Expr> result{Expr(String{}), Expr(String{})};
    if (!parts.empty()) result.second = std::move(parts.back());
    if (parts.size() >= 2) result.first = std::move(parts[parts.size() - 2]);
    return result;
}

}  // namespace

std::uint8_t parse_file_handle(const BuildContext& ctx, const Pair& pair) {
    const std::string_view text = ctx.trimmed(pair);
    unsigned number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') continue;  // the leading "#"
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Refused rather than wrapped: a large number would silently alias a smaller handle.
        if (number > 255) {
            ctx.refuse(pair, "File handle " + std::string(text) +
                                 " is out of range: use a handle from #1 to #255");
        }
    }
    return static_cast<std::uint8_t>(number);
}

StatementKind build_print(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Print print;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::print_words:
                print.words = true;
                break;
            case Rule::print_rate: {
                const Pair* rate = find_child(child, Rule::expression);
                if (rate == nullptr) ctx.unreachable();
                print.rate = build_expression(ctx, *rate);
                break;
            }
            case Rule::print_list:
                print.items = build_expression_list(ctx, child);
                break;
            case Rule::print_sep:
                print.trailing_separator = true;
                break;
            default:
                break;
        }
    }
    return print;
}

StatementKind build_input(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Input input;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::input_with_cursor:
                input.cursor = string_child(ctx, child);
                break;
            case Rule::input_prompt:
                input.prompt = string_child(ctx, child);
                break;
            case Rule::ident:
                input.variables.push_back(ctx.name(child));
                break;
            default:
                break;
        }
    }
    return input;
}

StatementKind build_data_block(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Data data;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::string) {
            data.name = ctx.unquoted(child);
        } else if (child.rule == Rule::data_lines) {
            for (const Pair& line : child.inner) {
                if (line.rule != Rule::data_line) continue;
                for (const Pair& value : line.inner) {
                    if (value.rule == Rule::expression) {
                        data.values.push_back(build_expression(ctx, value));
                    }
                }
            }
        }
    }
    return data;
}

StatementKind build_open_data(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return OpenData{string_child(ctx, pair), handle_child(ctx, pair)};
}

StatementKind build_open_file(const BuildContext& ctx, const Pair& pair, TextPlace) {
    OpenFile open{Expr(String{}), 0, FileMode::InputMode};
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                open.path = build_expression(ctx, child);
                break;
            case Rule::file_handle:
                open.handle = parse_file_handle(ctx, child);
                break;
            case Rule::file_mode: {
                const std::string mode = ctx.upper(child);
                open.mode = mode == "OUTPUT"   ? FileMode::OutputMode
                            : mode == "APPEND" ? FileMode::AppendMode
                                               : FileMode::InputMode;
                break;
            }
            default:
                break;
        }
    }
    return open;
}

StatementKind build_read(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return Read{ident_children(ctx, pair), handle_child(ctx, pair)};
}

StatementKind build_line_input(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* variable = find_child(pair, Rule::ident);
    return LineInput{variable == nullptr ? Name() : ctx.name(*variable), handle_child(ctx, pair)};
}

StatementKind build_print_file(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return PrintFile{print_items(ctx, pair), handle_child(ctx, pair)};
}

StatementKind build_close(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Close close;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::file_handle) close.handles.push_back(parse_file_handle(ctx, child));
    }
    return close;
}

StatementKind build_restore(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Restore restore;
    if (const Pair* handle = find_child(pair, Rule::file_handle)) {
        restore.handle = parse_file_handle(ctx, *handle);
    }
    return restore;
}

StatementKind build_savetext(const BuildContext& ctx, const Pair& pair, TextPlace) {
    auto [path, text] = last_two_expressions(ctx, pair);
    return SaveText{std::move(path), std::move(text)};
}

StatementKind build_savejson(const BuildContext& ctx, const Pair& pair, TextPlace) {
    auto [path, value] = last_two_expressions(ctx, pair);
    return SaveJson{std::move(path), std::move(value)};
}

}  // namespace velto::ast
