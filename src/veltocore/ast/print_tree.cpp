// The tree printer: generic over the field lists, with a hand-written form for expressions.
#include "veltocore/ast/print_tree.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace velto::ast {

namespace {

// Turns program trees into text by walking them recursively and appending to one string. The print
// functions at the end each set up a Printer, start it on a statement, block or expression, and
// take the text out. From there value picks a form for each field at compile time, using the type
// traits below, and record goes through a record's field list and calls value again. Expressions
// leave this generic path for the expr_node overloads, which write infix text and recurse through
// expr.
template <typename T>
struct is_vector : std::false_type {};
template <typename T>
struct is_vector<std::vector<T>> : std::true_type {};
// Arrays have a trait apart from vectors because left_out drops an empty vector, while an array
// field is printed whatever it holds.
template <typename T>
struct is_array : std::false_type {};
template <typename T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
// Counting OptBox as an optional gives it the same has_value test in left_out and the same
// dereference in value.
template <typename T>
struct is_optional<OptBox<T>> : std::true_type {};
template <typename T>
struct is_box : std::false_type {};
template <typename T>
struct is_box<Box<T>> : std::true_type {};
template <typename T>
struct is_variant : std::false_type {};
template <typename... T>
struct is_variant<std::variant<T...>> : std::true_type {};

// A sub-union of the tree: a struct whose one member `node` is a variant of records.
template <typename T>
concept TreeUnion = requires(const T& value) {
    // A member called node is not enough; it must be a variant. Expr also holds its alternatives
    // in node, so it is excluded to keep its infix form.
    requires is_variant<std::remove_cvref_t<decltype(value.node)>>::value;
}
&&!std::is_same_v<T, Expr>;

std::string_view binary_symbol(BinaryOp op) {
    switch (op) {
        case BinaryOp::Add:
            return "+";
        case BinaryOp::Sub:
            return "-";
        case BinaryOp::Mul:
            return "*";
        case BinaryOp::Div:
            return "/";
        case BinaryOp::IntDiv:
            return "\\";
        case BinaryOp::Mod:
            return "MOD";
        case BinaryOp::Eq:
            return "=";
        case BinaryOp::Ne:
            return "<>";
        case BinaryOp::Lt:
            return "<";
        case BinaryOp::Le:
            return "<=";
        case BinaryOp::Gt:
            return ">";
        case BinaryOp::Ge:
            return ">=";
        case BinaryOp::And:
            return "AND";
        case BinaryOp::Or:
            return "OR";
    }
    // Reached only when op matches no case above. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point out a newly added operator.
    return "?";
}

class Printer {
  public:
    explicit Printer(PrintOptions options) : options_(options) {}

    std::string take() { return std::move(out_); }

    void statement(const Statement& statement) {
        if (options_.positions) {
            if (statement.position.file) {
                out_ += *statement.position.file;
                out_ += ':';
            }
            number(statement.position.line);
            out_ += ':';
            number(statement.position.column);
            out_ += ' ';
        }
        // Every kind is printed as a record, so one whose fields are all left out still shows its
        // name with empty braces.
        ast::visit([this](const auto& kind) { record(kind); }, statement.kind);
    }

    void block(const Block& block) {
        out_ += '[';
        for (std::size_t i = 0; i < block.size(); ++i) {
            if (i > 0) out_ += "; ";
            statement(block[i]);
        }
        out_ += ']';
    }

    void expr(const Expr& expr) {
        std::visit([this](const auto& node) { expr_node(node); }, expr.node);
    }

    // The order of the tests matters: bool is also an integral type, so it must be caught before
    // the integral branch or true would print as 1.
    template <typename T>
    void value(const T& value) {
        if constexpr (std::is_same_v<T, Expr>) {
            expr(value);
        } else if constexpr (std::is_same_v<T, Statement>) {
            statement(value);
        } else if constexpr (std::is_same_v<T, Block>) {
            block(value);
        } else if constexpr (std::is_same_v<T, Name>) {
            out_ += value.view();
        } else if constexpr (std::is_same_v<T, std::string>) {
            quoted(value);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const std::string>>) {
            if (value) quoted(*value);
        } else if constexpr (std::is_same_v<T, bool>) {
            out_ += value ? "true" : "false";
        } else if constexpr (std::is_enum_v<T>) {
            out_ += enum_name(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            real(value);
        } else if constexpr (std::is_integral_v<T>) {
            number(static_cast<unsigned long long>(value));
        } else if constexpr (is_vector<T>::value || is_array<T>::value) {
            list(value);
        } else if constexpr (is_optional<T>::value || is_box<T>::value) {
            // The dereference needs a value to be present; for a record's own optional fields,
            // left_out has already filtered out the empty ones.
            this->value(*value);
        } else if constexpr (is_variant<T>::value) {
            std::visit([this](const auto& alternative) { this->value(alternative); }, value);
        } else if constexpr (TreeUnion<T>) {
            // Unwraps without printing a layer of its own: an assignment target goes from its
            // union to the variant and then to the record held, giving target=Variable{name=X}.
            this->value(value.node);
        } else {
            static_assert(Record<T>, "a tree type without a field list");
            record(value);
        }
    }

  private:
    // Decides by type which field values are dropped. Zero numbers and empty strings stay, and so
    // does an optional bool holding false, which prints as false; a plain false bool is dropped.
    template <typename T>
    static bool left_out(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            return !value;
        } else if constexpr (is_optional<T>::value) {
            return !value.has_value();
        } else if constexpr (is_vector<T>::value) {
            return value.empty();
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const std::string>>) {
            return value == nullptr;
        } else {
            return false;
        }
    }

    template <typename T>
    void record(const T& record) {
        out_ += Fields<T>::name;
        out_ += '{';
        // Tracks whether anything has been printed, not the field's position, because leading
        // fields may be left out. If the first of three is dropped, the second must still start
        // without a comma.
        bool first = true;
        Fields<T>::each(record, [&](std::string_view field, const auto& field_value) {
            if (left_out(field_value)) return;
            if (!first) out_ += ", ";
            first = false;
            out_ += field;
            out_ += '=';
            value(field_value);
        });
        out_ += '}';
    }

    template <typename List>
    void list(const List& items, char open = '[', char close = ']') {
        out_ += open;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out_ += ", ";
            value(items[i]);
        }
        out_ += close;
    }

    // Doubles each quote inside the text, so a"b prints as "a""b". Other characters, line feeds
    // included, are copied unchanged.
    void quoted(std::string_view text) {
        out_ += '"';
        for (char c : text) {
            if (c == '"') out_ += '"';
            out_ += c;
        }
        out_ += '"';
    }

    void number(unsigned long long n) {
        // The largest 64-bit value has 20 digits, so the conversion fits and its error code is not
        // checked.
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
        out_.append(digits.data(), end);
    }

    void real(double x) {
        if (std::isinf(x)) {
            out_ += x < 0 ? "-inf" : "inf";
            return;
        }
        // Writes one fixed spelling for every NaN, dropping any sign or payload.
        if (std::isnan(x)) {
            out_ += "nan";
            return;
        }
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double: 10.0 prints as 10 and 0.5 as 0.5. The longest such text for a 64-bit double is
        // 24 characters, within the buffer.
        std::array<char, 32> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), x).ptr;
        out_.append(digits.data(), end);
    }

    void expr_node(const Number& n) { real(n.value); }
    void expr_node(const String& s) { quoted(s.text); }
    void expr_node(const Variable& v) { out_ += v.name.view(); }
    void expr_node(const Deref& d) {
        out_ += '&';
        expr(*d.target);
    }
    // Two coordinate lists joined by a dash, such as (1, 2)-(3, 4).
    void expr_node(const RangeLiteral& r) {
        list(r.start, '(', ')');
        out_ += '-';
        list(r.end, '(', ')');
    }
    void expr_node(const CoordLiteral& c) { list(c.components, '(', ')'); }
    void expr_node(const MutationLiteral& m) {
        out_ += "mutation(";
        for (std::size_t i = 0; i < m.points.size(); ++i) {
            if (i > 0) out_ += ", ";
            out_ += '(';
            expr(m.points[i].x);
            out_ += ", ";
            expr(m.points[i].y);
            out_ += ')';
        }
        out_ += ')';
    }
    void expr_node(const Call& c) {
        out_ += c.name.view();
        list(c.args, '(', ')');
    }
    // Prints member, the spelling kept in the record, not its upper-cased key.
    void expr_node(const MemberAccess& m) {
        expr(*m.object);
        out_ += '.';
        out_ += m.member;
    }
    // Square brackets keep a subscript apart from a Call, whose arguments are in parentheses.
    void expr_node(const Subscript& s) {
        expr(*s.target);
        list(s.args, '[', ']');
    }
    void expr_node(const ObjectLiteral& o) {
        out_ += '{';
        for (std::size_t i = 0; i < o.entries.size(); ++i) {
            if (i > 0) out_ += ", ";
            quoted(o.entries[i].key);
            out_ += ": ";
            expr(o.entries[i].value);
        }
        out_ += '}';
    }
    void expr_node(const ArrayLiteral& a) { list(a.elements); }
    void expr_node(const Unary& u) {
        out_ += u.op == UnaryOp::Neg ? "(-" : "(NOT ";
        expr(*u.operand);
        out_ += ')';
    }
    // Each operation brings its own parentheses, so grouping shows without precedence rules: 1 + 2
    // * 3, with the product as right operand, prints as (1 + (2 * 3)).
    void expr_node(const Binary& b) {
        out_ += '(';
        expr(*b.left);
        out_ += ' ';
        out_ += binary_symbol(b.op);
        out_ += ' ';
        expr(*b.right);
        out_ += ')';
    }

    PrintOptions options_;
    std::string out_;
};

}  // namespace

std::string print_program(const Program& program, PrintOptions options) {
    Printer printer(options);
    std::string out;
    for (const Statement& statement : program.statements) {
        printer.statement(statement);
        out += printer.take();
        // Line feeds between statements are added only here; block joins nested bodies with
        // semicolons, keeping them on their parent's line.
        out += '\n';
    }
    return out;
}

std::string print_statement(const Statement& statement, PrintOptions options) {
    Printer printer(options);
    printer.statement(statement);
    return printer.take();
}

std::string print_block(const Block& block, PrintOptions options) {
    Printer printer(options);
    printer.block(block);
    return printer.take();
}

std::string print_expr(const Expr& expr) {
    // Default options are enough because only statement reads them, and an expression walk does
    // not go through it.
    Printer printer(PrintOptions{});
    printer.expr(expr);
    return printer.take();
}

}  // namespace velto::ast
