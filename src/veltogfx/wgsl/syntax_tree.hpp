// The parsed form of a WGSL module: declarations, statements, expressions and written types, each
// with its place in the source. Nodes live in arrays of the module and refer to each other by
// index; names are spans of the source text, which the module keeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/wgsl/source_text.hpp"
#include "veltogfx/wgsl/token.hpp"

namespace velto::gfx::wgsl {

using ExprId = std::uint32_t;
using StmtId = std::uint32_t;
using TypeSyntaxId = std::uint32_t;
using BlockId = std::uint32_t;
inline constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

enum class UnaryOp : std::uint8_t { negate, logical_not };

enum class BinaryOp : std::uint8_t {
    add,
    subtract,
    multiply,
    divide,
    remainder,
    bit_and,
    logical_and,
    logical_or,
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
};

[[nodiscard]] std::string_view operator_text(BinaryOp op);

enum class ExprKind : std::uint8_t {
    bool_literal,
    int_literal,
    float_literal,
    identifier,
    unary,
    binary,
    call,    // callee(args): a function, a type constructor or a conversion
    member,  // base.name: a struct member or a swizzle
    index,   // base[index]
};

struct Expr {
    ExprKind kind = ExprKind::identifier;
    UnaryOp unary_op = UnaryOp::negate;
    BinaryOp binary_op = BinaryOp::add;
    LiteralSuffix suffix = LiteralSuffix::none;
    bool bool_value = false;
    Span span;                    // the whole expression
    Span name;                    // identifier, member name
    ExprId lhs = kNoId;           // operand; base of member and index
    ExprId rhs = kNoId;           // second operand; the index
    TypeSyntaxId callee = kNoId;  // call: the callee as written, `vec4<f32>` or `hash`
    std::uint32_t first_arg = 0;  // call: arguments are Module::call_args[first_arg ...]
    std::uint32_t arg_count = 0;
    std::uint64_t int_value = 0;
    double float_value = 0.0;
};

// A type as written, `f32`, `vec4<f32>`, `array<vec4<f32>, 16>`; also the callee of a call.
// Template parameters are types, or (for array sizes) expressions.
struct TemplateParam {
    bool is_expr = false;
    std::uint32_t id = 0;  // TypeSyntaxId or ExprId
};

struct TypeSyntax {
    Span span;
    Span name;
    std::uint32_t first_param = 0;  // Module::template_params[first_param ...]
    std::uint32_t param_count = 0;
    bool has_template = false;  // `<...>` was written, even if empty
};

// The stage input and output attributes of a parameter, a struct member or a return type.
struct IoAttributes {
    bool has_location = false;
    bool is_position = false;  // @builtin(position)
    std::uint32_t location = 0;
    Span span;  // the first of these attributes
};

enum class StmtKind : std::uint8_t {
    let_decl,
    var_decl,
    const_decl,
    assign,
    compound_assign,
    call,
    return_value,
    if_else,
    for_loop,
    loop,
    break_loop,
    discard,
    block,
};

struct Stmt {
    StmtKind kind = StmtKind::block;
    BinaryOp op = BinaryOp::add;  // compound_assign
    Span span;
    Span name;                  // declarations
    TypeSyntaxId type = kNoId;  // declarations: the written type, if any
    ExprId value = kNoId;       // initializer, assigned value, returned value, condition, call
    ExprId target = kNoId;      // assignments: the left-hand side
    StmtId init = kNoId;        // for: initializer statement
    StmtId update = kNoId;      // for: update statement
    BlockId body = kNoId;       // if, for, loop, block
    BlockId else_body = kNoId;  // if: `else { }`; `else if` is a block holding one if
};

struct Block {
    Span span;
    std::vector<StmtId> statements;
};

struct StructMember {
    Span name;
    TypeSyntaxId type = kNoId;
    IoAttributes io;
};

struct StructDecl {
    Span name;
    Span span;
    std::vector<StructMember> members;
};

enum class AddressSpace : std::uint8_t { handle, uniform };

// A module-scope `var`: a uniform buffer, a texture or a sampler.
struct GlobalVar {
    Span name;
    Span span;
    AddressSpace space = AddressSpace::handle;
    TypeSyntaxId type = kNoId;
    bool has_group = false;
    bool has_binding = false;
    std::uint32_t group = 0;
    std::uint32_t binding = 0;
};

struct ConstDecl {
    Span name;
    Span span;
    TypeSyntaxId type = kNoId;
    ExprId value = kNoId;
};

enum class Stage : std::uint8_t { none, vertex, fragment };

struct Param {
    Span name;
    Span span;
    TypeSyntaxId type = kNoId;
    IoAttributes io;
};

struct Function {
    Span name;
    Span span;
    Stage stage = Stage::none;
    std::vector<Param> params;
    TypeSyntaxId return_type = kNoId;
    IoAttributes return_io;
    BlockId body = kNoId;
};

struct Module {
    std::string name;    // the shader's name, for messages
    std::string source;  // the text every span refers to

    std::vector<Expr> exprs;
    std::vector<ExprId> call_args;
    std::vector<TypeSyntax> types;
    std::vector<TemplateParam> template_params;
    std::vector<Stmt> stmts;
    std::vector<Block> blocks;

    std::vector<StructDecl> structs;
    std::vector<GlobalVar> globals;
    std::vector<ConstDecl> consts;
    std::vector<Function> functions;

    [[nodiscard]] std::string_view text(Span span) const { return text_of(source, span); }
    [[nodiscard]] ExprId arg(const Expr& call, std::uint32_t i) const {
        return call_args[call.first_arg + i];
    }
    [[nodiscard]] const TemplateParam& template_param(const TypeSyntax& type,
                                                      std::uint32_t i) const {
        return template_params[type.first_param + i];
    }
};

}  // namespace velto::gfx::wgsl
