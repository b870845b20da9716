// Expression nodes of the program tree: 14 kinds in a variant whose index is the kind number.
// Every node owns its children (copying an Expr copies the subtree); nodes carry no position.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "veltocore/ast/box.hpp"
#include "veltocore/ast/eval_cache.hpp"
#include "veltocore/ast/fields.hpp"
#include "veltocore/ast/name.hpp"

namespace velto::ast {

struct Expr;
struct MutationPoint;
struct ObjectEntry;

VELTO_AST_ENUM(UnaryOp, Neg, Not)
VELTO_AST_ENUM(BinaryOp, Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or)

// A number literal, TRUE (1) or FALSE (0). Always a float; a minus sign is a Unary around it.
struct Number {
    double value = 0.0;
};
// A string literal's content, quotes removed and doubled quotes made single.
struct String {
    std::string text;
};
struct Variable {
    Name name;
};
// "&" name: the variable named by the text value of `target`, always a Variable.
struct Deref {
    Box<Expr> target;
};
struct RangeLiteral {
    std::vector<Expr> start;
    std::vector<Expr> end;
};
struct CoordLiteral {
    std::vector<Expr> components;
};
struct MutationLiteral {
    std::vector<MutationPoint> points;
};
// A bare identifier followed by an argument list: a routine call or an array element.
struct Call {
    Name name;
    std::vector<Expr> args;
};
// `member` keeps the letter case in which it was written; `key` is it upper-cased, and when
// the object is a Variable, `flat` is the dotted name OBJECT.KEY that a variable may be stored
// under. The builder fills both; trees made otherwise may leave them empty.
struct MemberAccess {
    Box<Expr> object;
    std::string member;
    BoxedName key;
    BoxedName flat;
};
// An argument list after anything but a bare identifier.
struct Subscript {
    Box<Expr> target;
    std::vector<Expr> args;
};
struct ObjectLiteral {
    std::vector<ObjectEntry> entries;
};
struct ArrayLiteral {
    std::vector<Expr> elements;
};
struct Unary {
    UnaryOp op = UnaryOp::Neg;
    Box<Expr> operand;
};
struct Binary {
    BinaryOp op = BinaryOp::Add;
    Box<Expr> left;
    Box<Expr> right;
    EvalCache cache;  // the evaluator's compiled form of this subtree
};

// The expression kinds in kind order; the number is the variant index.
#define VELTO_EXPR_KINDS(X) \
    X(0, Number)            \
    X(1, String)            \
    X(2, Variable)          \
    X(3, Deref)             \
    X(4, RangeLiteral)      \
    X(5, CoordLiteral)      \
    X(6, MutationLiteral)   \
    X(7, Call)              \
    X(8, MemberAccess)      \
    X(9, Subscript)         \
    X(10, ObjectLiteral)    \
    X(11, ArrayLiteral)     \
    X(12, Unary)            \
    X(13, Binary)

// The expression kinds by name, for a switch over Expr::node.
#define VELTO_AST_EXPR_KIND_ENUMERATOR(number, kind) kind = number,
enum class ExprKind : std::uint8_t { VELTO_EXPR_KINDS(VELTO_AST_EXPR_KIND_ENUMERATOR) };
#undef VELTO_AST_EXPR_KIND_ENUMERATOR

template <typename T, typename... Kinds>
inline constexpr bool is_one_of = (std::is_same_v<T, Kinds> || ...);

struct Expr {
    // Number first, so a default Expr is the Number 0.
    using Node = std::variant<VELTO_AST_TYPE_LIST(VELTO_EXPR_KINDS)>;
    Node node;

    Expr() = default;
    // Any expression kind converts to an Expr holding it.
    template <typename Kind>
    requires is_one_of < std::remove_cvref_t<Kind>, VELTO_AST_TYPE_LIST(VELTO_EXPR_KINDS)
    > Expr(Kind&& kind) : node(std::forward<Kind>(kind)) {}

    // The kind number; expr_kind() gives the kind by name.
    [[nodiscard]] std::size_t kind() const { return node.index(); }
};

[[nodiscard]] inline ExprKind expr_kind(const Expr::Node& node) {
    return static_cast<ExprKind>(node.index());
}
[[nodiscard]] inline ExprKind expr_kind(const Expr& expression) {
    return expr_kind(expression.node);
}

struct MutationPoint {
    Expr x;
    Expr y;
};
// A key written as an identifier is upper-cased; one written as a string keeps its case.
struct ObjectEntry {
    std::string key;
    Expr value;
};

// Two operands in source order: scale factors, a target size, an offset, a frame size, a point.
struct ExprPair {
    Expr first;
    Expr second;
};
struct Rotation {
    Expr angle;
    OptBox<ExprPair> pivot;
};

using OptExpr = OptBox<Expr>;

// OBJECT.member with its upper-cased key and, for a Variable object, its dotted name made.
[[nodiscard]] MemberAccess make_member_access(Expr object, std::string member);

// The kind name of an expression kind number ("Binary"), or "?" past the last kind.
[[nodiscard]] std::string_view expr_kind_name(std::size_t kind);
[[nodiscard]] inline std::string_view expr_kind_name(ExprKind kind) {
    return expr_kind_name(static_cast<std::size_t>(kind));
}

VELTO_AST_FIELDS(Number, value)
VELTO_AST_FIELDS(String, text)
VELTO_AST_FIELDS(Variable, name)
VELTO_AST_FIELDS(Deref, target)
VELTO_AST_FIELDS(RangeLiteral, start, end)
VELTO_AST_FIELDS(CoordLiteral, components)
VELTO_AST_FIELDS(MutationLiteral, points)
VELTO_AST_FIELDS(Call, name, args)
VELTO_AST_FIELDS(MemberAccess, object, member)
VELTO_AST_FIELDS(Subscript, target, args)
VELTO_AST_FIELDS(ObjectLiteral, entries)
VELTO_AST_FIELDS(ArrayLiteral, elements)
VELTO_AST_FIELDS(Unary, op, operand)
VELTO_AST_FIELDS(Binary, op, left, right)
VELTO_AST_FIELDS(MutationPoint, x, y)
VELTO_AST_FIELDS(ObjectEntry, key, value)
VELTO_AST_FIELDS(ExprPair, first, second)
VELTO_AST_FIELDS(Rotation, angle, pivot)

namespace detail {
#define VELTO_AST_KIND_NUMBER(number, kind) number,
inline constexpr std::size_t expr_kind_numbers[] = {VELTO_EXPR_KINDS(VELTO_AST_KIND_NUMBER)};
#undef VELTO_AST_KIND_NUMBER
}  // namespace detail
static_assert(detail::counts_up(detail::expr_kind_numbers, 14),
              "expression kind numbers must count up from 0");
static_assert(std::variant_size_v<Expr::Node> == 14);

}  // namespace velto::ast
