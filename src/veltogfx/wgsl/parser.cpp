// The WGSL parser: recursive descent over the token list, with WGSL's operator grammar (no
// mixing of `&&` and `||`, no chained comparisons, `&` only between unary operands).
#include "veltogfx/wgsl/parser.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "veltogfx/wgsl/failure.hpp"
#include "veltogfx/wgsl/lexer.hpp"
#include "veltogfx/wgsl/limits.hpp"

namespace velto::gfx::wgsl {

// Turns one WGSL source into a `Module` of flat tables, or ends by throwing from `fail` at the
// first error. `parse_module` builds a one-use `Parser`, whose `run` tokenizes the source and
// reads declarations until the `end` token. Each parsing method starts at the current token,
// consumes what it recognises and returns an index into a `Module` table, so children are stored
// before the parent that refers to them. The token position, the nesting count and the expression
// depths are shared by all these methods. Names and types are recorded as written, not resolved.
std::string_view operator_text(BinaryOp op) {
    switch (op) {
        case BinaryOp::add:
            return "+";
        case BinaryOp::subtract:
            return "-";
        case BinaryOp::multiply:
            return "*";
        case BinaryOp::divide:
            return "/";
        case BinaryOp::remainder:
            return "%";
        case BinaryOp::bit_and:
            return "&";
        case BinaryOp::logical_and:
            return "&&";
        case BinaryOp::logical_or:
            return "||";
        case BinaryOp::equal:
            return "==";
        case BinaryOp::not_equal:
            return "!=";
        case BinaryOp::less:
            return "<";
        case BinaryOp::less_equal:
            return "<=";
        case BinaryOp::greater:
            return ">";
        case BinaryOp::greater_equal:
            return ">=";
    }
    return "?";
}

namespace {

// `vertex` and `fragment` are separate kinds, so the duplicate check in `attributes` lets `@vertex
// @fragment` through and `function` has to refuse that pair.
enum class AttributeKind : std::uint8_t {
    group,
    binding,
    location,
    builtin_position,
    vertex,
    fragment
};

// `value` holds the number of `@group`, `@binding` or `@location` and stays 0 for the other kinds.
// `span` runs from the `@` to the name, or to the closing parenthesis where there is one.
struct Attribute {
    AttributeKind kind;
    Span span;
    std::uint32_t value = 0;
};

// WGSL attributes the translator does not handle; any other name is unknown to WGSL.
constexpr std::array<std::string_view, 12> kUnsupportedAttributes{
    "align",       "blend_src", "compute",  "const", "diagnostic",     "id",
    "interpolate", "invariant", "must_use", "size",  "workgroup_size", "index"};

// One row of the tables that follow. Each table is one precedence level, so moving a row to
// another table changes how expressions group.
struct OperatorToken {
    TokenKind token;
    BinaryOp op;
};

// All six comparisons share one level. `relational_from` looks here twice: once to find its
// operator, and again to refuse a second comparison after the first.
constexpr OperatorToken kRelational[] = {
    {TokenKind::equal_equal, BinaryOp::equal}, {TokenKind::not_equal, BinaryOp::not_equal},
    {TokenKind::less, BinaryOp::less},         {TokenKind::less_equal, BinaryOp::less_equal},
    {TokenKind::greater, BinaryOp::greater},   {TokenKind::greater_equal, BinaryOp::greater_equal},
};
constexpr OperatorToken kAdditive[] = {{TokenKind::plus, BinaryOp::add},
                                       {TokenKind::minus, BinaryOp::subtract}};
constexpr OperatorToken kMultiplicative[] = {
    {TokenKind::star, BinaryOp::multiply},
    {TokenKind::slash, BinaryOp::divide},
    {TokenKind::percent, BinaryOp::remainder},
};
// Maps each compound token to the plain operator it applies, so `a *= b` is stored with
// `BinaryOp::multiply`. Tokens such as `|=` and `++` are left out on purpose: `simple_statement`
// reports them by name when this lookup finds nothing.
constexpr OperatorToken kCompoundAssignments[] = {
    {TokenKind::plus_equal, BinaryOp::add},          {TokenKind::minus_equal, BinaryOp::subtract},
    {TokenKind::star_equal, BinaryOp::multiply},     {TokenKind::slash_equal, BinaryOp::divide},
    {TokenKind::percent_equal, BinaryOp::remainder}, {TokenKind::amp_equal, BinaryOp::bit_and},
};

// An empty result means that the token does not belong to this precedence level. The expression
// loops use that as their stop condition and leave the token for their caller.
template <std::size_t N>
std::optional<BinaryOp> operator_of(const OperatorToken (&table)[N], TokenKind token) {
    for (const OperatorToken& entry : table) {
        if (entry.token == token) return entry.op;
    }
    return std::nullopt;
}

// Type names that take a template list, so that `name<` starts one in an expression.
constexpr std::array<std::string_view, 16> kTemplatedTypes{
    "vec2",   "vec3",   "vec4",   "array",  "mat2x2", "mat2x3", "mat2x4", "mat3x2",
    "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4", "ptr",    "atomic", "texture_2d"};

// Recursive descent with one method per grammar rule. Methods that start from a keyword, such as
// `struct_declaration` and `for_statement`, expect it to be still unread and consume it
// themselves. There is no recovery: a failure leaves the object half filled, and it is not used
// again.
class Parser {
  public:
    // The source is copied into the module first because spans are offsets into that copy:
    // `module_.text` is what turns them back into words, for name checks here and for messages.
    Parser(std::string_view name, std::string_view source) {
        module_.name = std::string(name);
        module_.source = std::string(source);
    }

    // Can run only once per object, since it moves the module out at the end. The size check comes
    // before `tokenize`, so an oversized source costs no lexing; exactly 1048576 bytes still
    // passes.
    Module run() {
        if (module_.source.size() > kMaxSourceBytes) {
            fail(Span{}, "the shader source has " + std::to_string(module_.source.size()) +
                             " bytes, more than the limit of " + std::to_string(kMaxSourceBytes));
        }
        tokens_ = tokenize(module_.source);
        while (!at(TokenKind::end)) global_declaration();
        return std::move(module_);
    }

  private:
    // ---- tokens

    const Token& peek(std::size_t ahead = 0) const {
        // Clamped to the last token, which is `end`, so looking ahead near the end of the source
        // yields `end` again instead of reading past the vector.
        return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
    }
    bool at(TokenKind kind) const { return peek().kind == kind; }
    // Returns the token that was current and then steps on, but stays on the final `end` token
    // however often it is called. The reference remains valid for the whole parse because
    // `tokens_` is not resized after `run` fills it; many methods keep using `first` after
    // advancing.
    const Token& advance() {
        const Token& token = tokens_[at_];
        if (at_ + 1 < tokens_.size()) ++at_;
        return token;
    }
    bool accept(TokenKind kind) {
        if (!at(kind)) return false;
        advance();
        return true;
    }
    // The `end` token gets words of its own, as quoting its text would show the reader nothing
    // useful.
    std::string describe(const Token& token) const {
        if (token.kind == TokenKind::end) return "the end of the source";
        return "'" + std::string(module_.text(token.span)) + "'";
    }
    [[noreturn]] void unexpected(std::string_view expected) const {
        fail(peek().span, "expected " + std::string(expected) + ", found " + describe(peek()));
    }
    const Token& expect(TokenKind kind, std::string_view what) {
        if (!at(kind)) unexpected(what);
        return advance();
    }
    // Keywords are caught before the general `expect`, so `var if: f32;` says that `if` is a
    // keyword rather than only that a name was expected. A lone `_` arrives as an identifier token
    // and has to be refused by its text.
    Span expect_identifier(std::string_view what) {
        if (at(TokenKind::kw_unsupported) || is_keyword(peek().kind)) {
            fail(peek().span,
                 describe(peek()) + " is a keyword and cannot be used as " + std::string(what));
        }
        const Span span = expect(TokenKind::identifier, what).span;
        if (module_.text(span) == "_") fail(span, "'_' cannot be used as " + std::string(what));
        return span;
    }
    // Depends on the order of the enumerators in `TokenKind`: every kind from `kw_fn` to
    // `kw_unsupported` counts as a keyword. A keyword added outside that range would miss the
    // keyword message in `expect_identifier` and would not be read as an attribute name.
    static bool is_keyword(TokenKind kind) {
        return kind >= TokenKind::kw_fn && kind <= TokenKind::kw_unsupported;
    }
    std::string_view text(const Token& token) const { return module_.text(token.span); }

    // ---- nesting

    class Nesting {
      public:
        Nesting(Parser& parser, Span span) : parser_(parser) {
            // If this throws, the destructor does not run and the count stays raised. That has no
            // effect, because nothing in the parser catches the failure and carries on.
            if (++parser_.nesting_ > kMaxNesting) {
                fail(span,
                     "the shader nests deeper than " + std::to_string(kMaxNesting) + " levels");
            }
        }
        ~Nesting() { --parser_.nesting_; }
        // A copy would lower the counter twice for a single increase, hence no copying.
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        Parser& parser_;
    };

    // ---- attributes

    std::vector<Attribute> attributes() {
        std::vector<Attribute> list;
        while (at(TokenKind::at)) {
            const Span at_span = advance().span;
            // Keywords are allowed as names here so that `@const` reaches the list of unsupported
            // attributes and gets the message meant for it.
            if (!at(TokenKind::identifier) && !is_keyword(peek().kind))
                unexpected("an attribute name");
            const Token& name_token = advance();
            const std::string_view name = text(name_token);
            Span span = cover(at_span, name_token.span);
            // `vertex` is only a starting value; every branch below either sets the kind or fails.
            Attribute attribute{AttributeKind::vertex, span};
            if (name == "vertex" || name == "fragment") {
                attribute.kind = name == "vertex" ? AttributeKind::vertex : AttributeKind::fragment;
            } else if (name == "group" || name == "binding" || name == "location") {
                attribute.kind = name == "group"     ? AttributeKind::group
                                 : name == "binding" ? AttributeKind::binding
                                                     : AttributeKind::location;
                expect(TokenKind::left_paren, "'('");
                const Token& number = expect(TokenKind::int_literal, "an integer");
                // Checked before the cast to 32 bits, which would otherwise turn 4294967296 into 0
                // and quietly select another slot.
                if (number.int_value > 0xFFFFFFFFull) fail(number.span, "value out of range");
                attribute.value = static_cast<std::uint32_t>(number.int_value);
                // One trailing comma is accepted, as in `@location(0,)`.
                accept(TokenKind::comma);
                attribute.span = cover(span, expect(TokenKind::right_paren, "')'").span);
            } else if (name == "builtin") {
                expect(TokenKind::left_paren, "'('");
                const Token& builtin = expect(TokenKind::identifier, "a built-in value name");
                if (text(builtin) != "position") {
                    fail(builtin.span, "the built-in value '" + std::string(text(builtin)) +
                                           "' is not supported");
                }
                attribute.kind = AttributeKind::builtin_position;
                accept(TokenKind::comma);
                attribute.span = cover(span, expect(TokenKind::right_paren, "')'").span);
            } else if (std::find(kUnsupportedAttributes.begin(), kUnsupportedAttributes.end(),
                                 name) != kUnsupportedAttributes.end()) {
                fail(span, "the attribute '@" + std::string(name) + "' is not supported");
            } else {
                fail(span, "unknown attribute '@" + std::string(name) + "'");
            }
            // Compares kinds, not values, so `@location(0) @location(1)` is refused too. Later
            // code relies on this: each kind appears at most once in a list, and a plain
            // assignment loses nothing.
            for (const auto& earlier : list) {
                if (earlier.kind == attribute.kind) {
                    fail(attribute.span, "the attribute '" +
                                             std::string(module_.text(attribute.span)) +
                                             "' is given twice");
                }
            }
            list.push_back(attribute);
        }
        return list;
    }

    // The switch has no default label, so compilers that warn about unhandled enumerators can
    // point here when a kind is added. The names are general: a position attribute shows as
    // `@builtin`.
    static std::string_view attribute_name(AttributeKind kind) {
        switch (kind) {
            case AttributeKind::group:
                return "@group";
            case AttributeKind::binding:
                return "@binding";
            case AttributeKind::location:
                return "@location";
            case AttributeKind::builtin_position:
                return "@builtin";
            case AttributeKind::vertex:
                return "@vertex";
            case AttributeKind::fragment:
                return "@fragment";
        }
        return "@";
    }

    // An empty `allowed` refuses every attribute, which is how structs and consts call it. Callers
    // run this before they interpret the list, so their loops may treat whatever is not the first
    // allowed kind as the second.
    void refuse_attributes(const std::vector<Attribute>& list, std::string_view where,
                           std::initializer_list<AttributeKind> allowed) const {
        for (const auto& attribute : list) {
            if (std::find(allowed.begin(), allowed.end(), attribute.kind) == allowed.end()) {
                fail(attribute.span, "the attribute '" +
                                         std::string(attribute_name(attribute.kind)) +
                                         "' is not allowed on " + std::string(where));
            }
        }
    }

    // Shared by struct members, parameters and return types. An empty list is valid and leaves
    // both flags unset; whether an attribute was needed is not decided here.
    IoAttributes io_attributes(const std::vector<Attribute>& list, std::string_view where) const {
        refuse_attributes(list, where, {AttributeKind::location, AttributeKind::builtin_position});
        IoAttributes io;
        for (const auto& attribute : list) {
            // Both flags are still false only for the first attribute, so the span stays on that
            // one.
            if (!io.has_location && !io.is_position) io.span = attribute.span;
            if (attribute.kind == AttributeKind::location) {
                io.has_location = true;
                io.location = attribute.value;
            } else {
                io.is_position = true;
            }
        }
        if (io.has_location && io.is_position) {
            fail(io.span, "@location and @builtin cannot be given together");
        }
        return io;
    }

    // ---- declarations

    void global_declaration() {
        if (accept(TokenKind::semicolon)) return;
        const std::vector<Attribute> list = attributes();
        switch (peek().kind) {
            case TokenKind::kw_struct:
                refuse_attributes(list, "a struct", {});
                struct_declaration();
                return;
            case TokenKind::kw_var:
                global_var(list);
                return;
            case TokenKind::kw_const:
                refuse_attributes(list, "a const", {});
                module_.consts.push_back(const_declaration());
                return;
            case TokenKind::kw_fn:
                function(list);
                return;
            case TokenKind::kw_let:
                fail(peek().span, "'let' is not allowed at module scope; use 'const'");
            case TokenKind::kw_unsupported:
                fail(peek().span, describe(peek()) + " is not supported");
            default:
                unexpected("a declaration");
        }
    }

    // `@location(n) name: type`: a struct member or a parameter.
    struct TypedName {
        IoAttributes io;
        Span name;
        TypeSyntaxId type = kNoId;
    };

    // Order matters: attributes, name, colon, type. `where` names the place in attribute errors,
    // while `name_what` is what a bad name is reported as.
    TypedName typed_name(std::string_view where, std::string_view name_what) {
        TypedName out;
        out.io = io_attributes(attributes(), where);
        out.name = expect_identifier(name_what);
        expect(TokenKind::colon, "':'");
        out.type = type();
        return out;
    }

    void struct_declaration() {
        const Span start = advance().span;
        StructDecl decl;
        decl.name = expect_identifier("a struct name");
        expect(TokenKind::left_brace, "'{'");
        while (!at(TokenKind::right_brace)) {
            const TypedName member = typed_name("a struct member", "a member name");
            decl.members.push_back(StructMember{member.name, member.type, member.io});
            // Without a comma the loop ends and the `expect` after it demands `}`. This accepts a
            // trailing comma, as in `struct S { a: f32, }`, and reports a missing one with "'}' or
            // ','".
            if (!accept(TokenKind::comma)) break;
        }
        decl.span = cover(start, expect(TokenKind::right_brace, "'}' or ','").span);
        if (decl.members.empty()) fail(decl.span, "a struct needs at least one member");
        module_.structs.push_back(std::move(decl));
    }

    // `has_group` and `has_binding` are kept apart from the numbers because 0 is a valid value, so
    // `@group(0)` must differ from no attribute at all. Neither attribute is required at this
    // point.
    void global_var(const std::vector<Attribute>& list) {
        const Span start = advance().span;
        refuse_attributes(list, "a module-scope var",
                          {AttributeKind::group, AttributeKind::binding});
        GlobalVar var;
        if (accept(TokenKind::less)) {
            const Token& space = expect(TokenKind::identifier, "an address space");
            if (text(space) != "uniform") {
                fail(space.span,
                     "the address space '" + std::string(text(space)) + "' is not supported");
            }
            var.space = AddressSpace::uniform;
            if (accept(TokenKind::comma)) fail(peek().span, "an access mode is not supported here");
            expect(TokenKind::greater, "'>'");
        }
        var.name = expect_identifier("a variable name");
        expect(TokenKind::colon, "':'");
        var.type = type();
        if (at(TokenKind::equal)) {
            fail(peek().span, "a module-scope var of this kind cannot have an initializer");
        }
        var.span = cover(start, expect(TokenKind::semicolon, "';'").span);
        for (const auto& attribute : list) {
            if (attribute.kind == AttributeKind::group) {
                var.has_group = true;
                var.group = attribute.value;
            } else {
                // Only `@binding` can get here, since `refuse_attributes` above let through just
                // the two kinds.
                var.has_binding = true;
                var.binding = attribute.value;
            }
        }
        module_.globals.push_back(var);
    }

    // The module-scope form, which consumes its own semicolon. The type is optional but the value
    // is not. Inside functions `const_declaration_in_function` is used instead, because there the
    // semicolon belongs to the caller.
    ConstDecl const_declaration() {
        const Span start = advance().span;
        ConstDecl decl;
        decl.name = expect_identifier("a constant name");
        if (accept(TokenKind::colon)) decl.type = type();
        expect(TokenKind::equal, "'='");
        decl.value = expression();
        decl.span = cover(start, peek().span);
        expect(TokenKind::semicolon, "';'");
        return decl;
    }

    void function(const std::vector<Attribute>& list) {
        const Span start = advance().span;
        refuse_attributes(list, "a function", {AttributeKind::vertex, AttributeKind::fragment});
        Function fn;
        for (const auto& attribute : list) {
            // The stage is already set only if both `@vertex` and `@fragment` were given, so the
            // error lands on the second of them.
            if (fn.stage != Stage::none) fail(attribute.span, "a function has at most one stage");
            fn.stage = attribute.kind == AttributeKind::vertex ? Stage::vertex : Stage::fragment;
        }
        fn.name = expect_identifier("a function name");
        expect(TokenKind::left_paren, "'('");
        while (!at(TokenKind::right_paren)) {
            const TypedName param = typed_name("a parameter", "a parameter name");
            // A parameter's span runs from its name to the end of its type and leaves out its
            // attributes.
            fn.params.push_back(Param{param.name, cover(param.name, module_.types[param.type].span),
                                      param.type, param.io});
            if (!accept(TokenKind::comma)) break;
        }
        expect(TokenKind::right_paren, "')' or ','");
        if (accept(TokenKind::arrow)) {
            fn.return_io = io_attributes(attributes(), "a return type");
            fn.return_type = type();
        }
        // Taken before the body is parsed, so the function's span ends at the opening brace; the
        // body has a span of its own in its block.
        fn.span = cover(start, peek().span);
        fn.body = block();
        module_.functions.push_back(std::move(fn));
    }

    // ---- types

    TypeSyntaxId type() {
        // Counts nested types, since a template list leads back here: `array<vec4<f32>, 4>` holds
        // three levels while `f32` is read.
        Nesting nesting(*this, peek().span);
        if (!at(TokenKind::identifier)) unexpected("a type");
        return type_after_name(advance().span);
    }

    // Finishes a type whose name has been consumed; `identifier_or_call` also uses it for the
    // callee of every call. Parameters are collected locally and appended at the end because inner
    // types append their own first. For `array<vec4<f32>, 4>` the inner list puts `f32` at index
    // 0, and the outer one then takes `first_param` 1 and `param_count` 2, so each list stays
    // contiguous.
    TypeSyntaxId type_after_name(Span name) {
        TypeSyntax syntax;
        syntax.name = name;
        syntax.span = name;
        std::vector<TemplateParam> params;
        if (at(TokenKind::less)) {
            advance();
            syntax.has_template = true;
            while (!at(TokenKind::greater) && !at(TokenKind::greater_equal)) {
                // A bare identifier is stored as a type even where it may name a constant, as `N`
                // in `array<f32, N>`: the parser does not know what names stand for. An identifier
                // followed by `(` is a call and goes to the expression branch.
                if (at(TokenKind::identifier) && peek(1).kind != TokenKind::left_paren) {
                    params.push_back(TemplateParam{false, type()});
                } else {
                    // Stops at additive level on purpose. A full expression would take the closing
                    // `>` for a comparison, and `relational_from` would refuse the two adjacent
                    // `>` that close nested lists.
                    params.push_back(TemplateParam{true, additive()});
                }
                if (!accept(TokenKind::comma)) break;
            }
            syntax.span = cover(name, peek().span);
            close_template();
        }
        syntax.first_param = static_cast<std::uint32_t>(module_.template_params.size());
        syntax.param_count = static_cast<std::uint32_t>(params.size());
        module_.template_params.insert(module_.template_params.end(), params.begin(), params.end());
        module_.types.push_back(syntax);
        return static_cast<TypeSyntaxId>(module_.types.size() - 1);
    }

    // `>` ends a template list; `>=` right after one is `>` followed by `=`.
    void close_template() {
        if (at(TokenKind::greater_equal)) {
            // The token is rewritten in place and not consumed: only its `>` half is used up, and
            // what remains is a one-byte `=`. In `var a: vec2<f32>= b;` the initializer check then
            // finds the `=` it needs.
            Token& token = tokens_[at_];
            token.kind = TokenKind::equal;
            token.span = Span{token.span.offset + 1, 1};
            return;
        }
        expect(TokenKind::greater, "'>' or ','");
    }

    // ---- statements

    BlockId block() {
        Nesting nesting(*this, peek().span);
        const Span start = expect(TokenKind::left_brace, "'{'").span;
        Block body;
        while (!at(TokenKind::right_brace)) {
            // Gives an unclosed block the message that `}` is missing; otherwise `statement` would
            // complain about an expression.
            if (at(TokenKind::end)) unexpected("'}'");
            if (accept(TokenKind::semicolon)) continue;
            body.statements.push_back(statement());
        }
        body.span = cover(start, advance().span);
        module_.blocks.push_back(std::move(body));
        return static_cast<BlockId>(module_.blocks.size() - 1);
    }

    StmtId add(Stmt stmt) {
        module_.stmts.push_back(stmt);
        return static_cast<StmtId>(module_.stmts.size() - 1);
    }

    // Each case leaves the position after the whole statement, including its semicolon if it has
    // one. `if` and `for` are passed on with their keyword unread.
    StmtId statement() {
        const Token& first = peek();
        Stmt stmt;
        stmt.span = first.span;
        switch (first.kind) {
            case TokenKind::kw_return:
                advance();
                stmt.kind = StmtKind::return_value;
                if (!at(TokenKind::semicolon)) stmt.value = expression();
                stmt.span = cover(stmt.span, expect(TokenKind::semicolon, "';'").span);
                return add(stmt);
            case TokenKind::kw_if:
                return if_statement();
            case TokenKind::kw_for:
                return for_statement();
            case TokenKind::kw_loop:
                advance();
                stmt.kind = StmtKind::loop;
                stmt.body = block();
                return add(stmt);
            case TokenKind::kw_break:
                advance();
                if (at(TokenKind::kw_if)) fail(peek().span, "'break if' is not supported");
                stmt.kind = StmtKind::break_loop;
                stmt.span = cover(stmt.span, expect(TokenKind::semicolon, "';'").span);
                return add(stmt);
            case TokenKind::kw_discard:
                advance();
                stmt.kind = StmtKind::discard;
                stmt.span = cover(stmt.span, expect(TokenKind::semicolon, "';'").span);
                return add(stmt);
            case TokenKind::left_brace:
                stmt.kind = StmtKind::block;
                stmt.body = block();
                stmt.span = module_.blocks[stmt.body].span;
                return add(stmt);
            case TokenKind::kw_unsupported:
                fail(first.span, describe(first) + " is not supported");
            case TokenKind::at:
                fail(first.span, "attributes on statements are not supported");
            default: {
                // `simple_statement` leaves the semicolon alone because a `for` header ends its
                // last part with `)`. The semicolon is required here, and the stored span is
                // widened to include it.
                const StmtId id = simple_statement();
                module_.stmts[id].span =
                    cover(module_.stmts[id].span, expect(TokenKind::semicolon, "';'").span);
                return id;
            }
        }
    }

    // The statements that may also stand in a for header: declarations, assignments, calls.
    StmtId simple_statement() {
        const Token& first = peek();
        Stmt stmt;
        stmt.span = first.span;
        if (first.kind == TokenKind::kw_let || first.kind == TokenKind::kw_var) {
            advance();
            stmt.kind = first.kind == TokenKind::kw_let ? StmtKind::let_decl : StmtKind::var_decl;
            if (stmt.kind == StmtKind::var_decl && at(TokenKind::less)) {
                fail(peek().span, "an address space on a function-scope var is not supported");
            }
            stmt.name = expect_identifier("a variable name");
            if (accept(TokenKind::colon)) stmt.type = type();
            // `let` must have a value, so it enters this branch even without an `=` and `expect`
            // reports the gap. A `var` without one is complete as it stands.
            if (stmt.kind == StmtKind::let_decl || at(TokenKind::equal)) {
                expect(TokenKind::equal, "'='");
                stmt.value = expression();
            }
            stmt.span = cover(stmt.span, peek().span);
            return add(stmt);
        }
        if (first.kind == TokenKind::kw_const) {
            const ConstDecl decl = const_declaration_in_function();
            stmt.kind = StmtKind::const_decl;
            stmt.name = decl.name;
            stmt.type = decl.type;
            stmt.value = decl.value;
            stmt.span = decl.span;
            return add(stmt);
        }
        if (first.kind == TokenKind::star || first.kind == TokenKind::amp) {
            fail(first.span, "pointers are not supported");
        }
        if (first.kind == TokenKind::identifier && text(first) == "_") {
            fail(first.span, "phony assignments ('_ = ...') are not supported");
        }
        // Only a postfix expression is read, not a full one, so that the operator after it is
        // still there to be examined. With `expression`, the `>` of `a >>= 2` would be taken as
        // part of the left side.
        const ExprId target = postfix_expression();
        // This reference points into a vector that grows with every new expression. It must not be
        // used after the right-hand side is parsed below, as that may move the storage.
        const Expr& target_expr = module_.exprs[target];
        // A call is a statement of its own unless `=` follows, in which case it goes on as the
        // target of an assignment.
        if (target_expr.kind == ExprKind::call && !at(TokenKind::equal)) {
            stmt.kind = StmtKind::call;
            stmt.value = target;
            stmt.span = target_expr.span;
            return add(stmt);
        }
        const TokenKind op = peek().kind;
        stmt.target = target;
        stmt.kind = StmtKind::assign;
        if (op != TokenKind::equal) {
            if (const std::optional<BinaryOp> compound = operator_of(kCompoundAssignments, op)) {
                stmt.kind = StmtKind::compound_assign;
                stmt.op = *compound;
            } else if (op == TokenKind::pipe_equal || op == TokenKind::caret_equal ||
                       op == TokenKind::shift_left_equal || op == TokenKind::plus_plus ||
                       op == TokenKind::minus_minus) {
                fail(peek().span, "the operator " + describe(peek()) + " is not supported");
            } else if (op == TokenKind::greater && peek(1).kind == TokenKind::greater_equal &&
                       peek(1).span.offset == peek().span.end()) {
                fail(cover(peek().span, peek(1).span), "the operator '>>=' is not supported");
            } else {
                unexpected("an assignment");
            }
        }
        advance();
        stmt.value = expression();
        stmt.span = cover(stmt.span, module_.exprs[stmt.value].span);
        return add(stmt);
    }

    // Same grammar as `const_declaration`, but it stops before the semicolon, which `statement` or
    // the `for` header consumes. Its span therefore ends with the value.
    ConstDecl const_declaration_in_function() {
        const Span start = advance().span;
        ConstDecl decl;
        decl.name = expect_identifier("a constant name");
        if (accept(TokenKind::colon)) decl.type = type();
        expect(TokenKind::equal, "'='");
        decl.value = expression();
        decl.span = cover(start, module_.exprs[decl.value].span);
        return decl;
    }

    StmtId if_statement() {
        // An `else if` calls this method directly, without a block in between, so a long chain
        // would recurse uncounted if the level were not taken here.
        Nesting nesting(*this, peek().span);
        Stmt stmt;
        stmt.kind = StmtKind::if_else;
        stmt.span = advance().span;
        stmt.value = expression();
        stmt.body = block();
        if (accept(TokenKind::kw_else)) {
            if (at(TokenKind::kw_if)) {
                // The chained `if` is wrapped in a block of one statement, so `else_body` refers
                // to a block in both forms of `else`. For `if a {} else if b {}` the outer
                // statement's else block holds just the inner `if`.
                Block chained;
                chained.span = peek().span;
                chained.statements.push_back(if_statement());
                chained.span = cover(chained.span, module_.stmts[chained.statements[0]].span);
                module_.blocks.push_back(std::move(chained));
                stmt.else_body = static_cast<BlockId>(module_.blocks.size() - 1);
            } else {
                stmt.else_body = block();
            }
        }
        stmt.span = cover(
            stmt.span, module_.blocks[stmt.else_body != kNoId ? stmt.else_body : stmt.body].span);
        return add(stmt);
    }

    // All three header parts may be missing, as in `for (;;) {}`, and then keep the default of
    // `Stmt`. No level is counted here because `block` counts one for the body.
    StmtId for_statement() {
        Stmt stmt;
        stmt.kind = StmtKind::for_loop;
        stmt.span = advance().span;
        expect(TokenKind::left_paren, "'('");
        if (!at(TokenKind::semicolon)) stmt.init = simple_statement();
        expect(TokenKind::semicolon, "';'");
        if (!at(TokenKind::semicolon)) stmt.value = expression();
        expect(TokenKind::semicolon, "';'");
        if (!at(TokenKind::right_paren)) {
            // `simple_statement` would accept a declaration, so the update position has to exclude
            // them itself.
            if (at(TokenKind::kw_let) || at(TokenKind::kw_var) || at(TokenKind::kw_const)) {
                fail(peek().span, "a declaration cannot be the update of a for loop");
            }
            stmt.update = simple_statement();
        }
        expect(TokenKind::right_paren, "')'");
        stmt.body = block();
        stmt.span = cover(stmt.span, module_.blocks[stmt.body].span);
        return add(stmt);
    }

    // ---- expressions

    ExprId add(const Expr& expr, std::uint32_t depth) {
        if (depth > kMaxNesting) {
            fail(expr.span,
                 "the expression nests deeper than " + std::to_string(kMaxNesting) + " levels");
        }
        module_.exprs.push_back(expr);
        depths_.push_back(depth);
        return static_cast<ExprId>(module_.exprs.size() - 1);
    }
    std::uint32_t depth(ExprId id) const { return depths_[id]; }

    // Both operands must already be stored, as span and depth are read from them. For `a * b + c`
    // the names have depth 1, the product 2 and the sum 3.
    ExprId binary(BinaryOp op, ExprId lhs, ExprId rhs) {
        Expr expr;
        expr.kind = ExprKind::binary;
        expr.binary_op = op;
        expr.lhs = lhs;
        expr.rhs = rhs;
        expr.span = cover(module_.exprs[lhs].span, module_.exprs[rhs].span);
        return add(expr, 1 + std::max(depth(lhs), depth(rhs)));
    }

    // The first unary operand is read before the form of the expression is known; if no `&`
    // follows, it is handed down through the `_from` methods, so nothing is parsed twice. For `a *
    // b < c`, `a` passes to `multiplicative_from`, which builds `a * b`, and `relational_from`
    // then takes the `<`.
    ExprId expression() {
        const ExprId first = unary();
        // A chain of `&` takes only unary operands and returns at once. In `a & b + c` the `+` is
        // left unread, and the caller fails on it.
        if (at(TokenKind::amp)) {
            ExprId result = first;
            while (accept(TokenKind::amp)) result = binary(BinaryOp::bit_and, result, unary());
            return result;
        }
        if (at(TokenKind::pipe) || at(TokenKind::caret)) {
            fail(peek().span, "the operator " + describe(peek()) + " is not supported");
        }
        ExprId result = relational_from(first);
        if (at(TokenKind::amp_amp) || at(TokenKind::pipe_pipe)) {
            // The loop accepts only the operator it began with, so `a && b && c` groups from the
            // left, while `a && b || c` stops at `||` and is refused. Parentheses make a mix
            // valid, since `primary` returns the group as one operand.
            const TokenKind op = peek().kind;
            while (accept(op)) {
                result =
                    binary(op == TokenKind::amp_amp ? BinaryOp::logical_and : BinaryOp::logical_or,
                           result, relational_from(unary()));
            }
            if (at(TokenKind::amp_amp) || at(TokenKind::pipe_pipe)) {
                fail(peek().span, "'&&' and '||' cannot be mixed without parentheses");
            }
        }
        return result;
    }

    ExprId relational_from(ExprId first) {
        const ExprId lhs = additive_from(multiplicative_from(first));
        // Must come before the operator lookup: `>>` is two `>` tokens, and the first would be
        // taken as a comparison. The second call, after the right operand, keeps `a < b >> c` from
        // being reported as a chained comparison.
        refuse_shift();
        const std::optional<BinaryOp> op = operator_of(kRelational, peek().kind);
        if (!op) return lhs;
        advance();
        const ExprId result = binary(*op, lhs, additive());
        refuse_shift();
        if (operator_of(kRelational, peek().kind)) {
            fail(peek().span, "comparisons cannot be chained without parentheses");
        }
        return result;
    }

    void refuse_shift() const {
        if (at(TokenKind::shift_left)) fail(peek().span, "the operator '<<' is not supported");
        // Only touching tokens count as a shift, judged by where the first one ends. `a > > b`
        // goes on to an ordinary syntax error.
        if (at(TokenKind::greater) &&
            (peek(1).kind == TokenKind::greater || peek(1).kind == TokenKind::greater_equal) &&
            peek(1).span.offset == peek().span.end()) {
            fail(cover(peek().span, peek(1).span), "the operator '>>' is not supported");
        }
    }

    ExprId additive() { return additive_from(multiplicative_from(unary())); }

    // Folds from the left: `a - b - c` becomes `(a - b) - c`. Each right operand is first
    // completed at the multiplicative level, so in `a + b * c` the product is built before the
    // sum.
    ExprId additive_from(ExprId lhs) {
        while (const std::optional<BinaryOp> op = operator_of(kAdditive, peek().kind)) {
            advance();
            lhs = binary(*op, lhs, multiplicative_from(unary()));
        }
        return lhs;
    }

    ExprId multiplicative_from(ExprId lhs) {
        while (const std::optional<BinaryOp> op = operator_of(kMultiplicative, peek().kind)) {
            advance();
            lhs = binary(*op, lhs, unary());
        }
        return lhs;
    }

    ExprId unary() {
        // Each operand counts one level while it is being read. Parentheses, index brackets and
        // call arguments all lead back here through `expression`, so they need no count of their
        // own.
        Nesting nesting(*this, peek().span);
        const Token& first = peek();
        if (first.kind == TokenKind::minus || first.kind == TokenKind::bang) {
            advance();
            // The operand is itself unary, so `!!a` nests. Postfix parts bind tighter and `*`
            // looser: `-a.b * c` is the negated member times `c`.
            const ExprId operand = unary();
            Expr expr;
            expr.kind = ExprKind::unary;
            expr.unary_op = first.kind == TokenKind::minus ? UnaryOp::negate : UnaryOp::logical_not;
            expr.lhs = operand;
            expr.span = cover(first.span, module_.exprs[operand].span);
            return add(expr, 1 + depth(operand));
        }
        if (first.kind == TokenKind::minus_minus) {
            fail(first.span, "the operator '--' is not supported");
        }
        if (first.kind == TokenKind::tilde) fail(first.span, "the operator '~' is not supported");
        if (first.kind == TokenKind::star || first.kind == TokenKind::amp) {
            fail(first.span, "pointers are not supported");
        }
        return postfix_expression();
    }

    // Applies `.name` and `[index]` from left to right in a loop, with the result so far as the
    // operand of the next step. In `a.b[i + 1]`, `a` has depth 1, `a.b` and `i + 1` have 2, and
    // the index expression 3.
    ExprId postfix_expression() {
        ExprId result = primary();
        while (true) {
            if (at(TokenKind::dot)) {
                advance();
                Expr expr;
                expr.kind = ExprKind::member;
                expr.lhs = result;
                expr.name = expect(TokenKind::identifier, "a member name or swizzle").span;
                expr.span = cover(module_.exprs[result].span, expr.name);
                result = add(expr, 1 + depth(result));
            } else if (at(TokenKind::left_bracket)) {
                advance();
                Expr expr;
                expr.kind = ExprKind::index;
                expr.lhs = result;
                expr.rhs = expression();
                expr.span =
                    cover(module_.exprs[result].span, expect(TokenKind::right_bracket, "']'").span);
                result = add(expr, 1 + std::max(depth(result), depth(expr.rhs)));
            } else {
                return result;
            }
        }
    }

    ExprId primary() {
        const Token& first = peek();
        Expr expr;
        expr.span = first.span;
        switch (first.kind) {
            case TokenKind::kw_true:
            case TokenKind::kw_false:
                advance();
                expr.kind = ExprKind::bool_literal;
                expr.bool_value = first.kind == TokenKind::kw_true;
                return add(expr, 1);
            case TokenKind::int_literal:
                advance();
                expr.kind = ExprKind::int_literal;
                expr.suffix = first.suffix;
                expr.int_value = first.int_value;
                return add(expr, 1);
            case TokenKind::float_literal:
                advance();
                expr.kind = ExprKind::float_literal;
                expr.suffix = first.suffix;
                expr.float_value = first.float_value;
                return add(expr, 1);
            case TokenKind::left_paren: {
                advance();
                const ExprId inner = expression();
                expect(TokenKind::right_paren, "')'");
                // Parentheses leave no node: the inner expression is returned as it is, and its
                // span does not include them. The grouping survives only in the shape of the tree.
                return inner;
            }
            case TokenKind::identifier:
                return identifier_or_call();
            // Listed one by one so that a keyword gets its own message instead of "expected an
            // expression". A keyword kind added later needs a line here too.
            case TokenKind::kw_unsupported:
            case TokenKind::kw_fn:
            case TokenKind::kw_let:
            case TokenKind::kw_var:
            case TokenKind::kw_const:
            case TokenKind::kw_struct:
            case TokenKind::kw_return:
            case TokenKind::kw_if:
            case TokenKind::kw_else:
            case TokenKind::kw_for:
            case TokenKind::kw_loop:
            case TokenKind::kw_break:
            case TokenKind::kw_discard:
                fail(first.span, describe(first) + " is a keyword, not an expression");
            default:
                unexpected("an expression");
        }
    }

    ExprId identifier_or_call() {
        const Token& name = advance();
        const std::string_view word = text(name);
        // Resolves the double meaning of `<`. After a name in `kTemplatedTypes` it opens a
        // template list, as in `vec2<f32>(x, y)`; after any other name it is left for
        // `relational_from` as a comparison, as in `a < b`.
        const bool templated = at(TokenKind::less) &&
                               std::find(kTemplatedTypes.begin(), kTemplatedTypes.end(), word) !=
                                   kTemplatedTypes.end();
        if (!templated && !at(TokenKind::left_paren)) {
            if (word == "_") fail(name.span, "'_' is not supported here");
            Expr expr;
            expr.kind = ExprKind::identifier;
            expr.name = name.span;
            expr.span = name.span;
            return add(expr, 1);
        }
        // The callee is stored as a type syntax whether it is a type or a function, since `f32(x)`
        // and `foo(x)` look alike here. `type_after_name` takes no level itself, unlike `type`, so
        // one is taken around it and given back before the arguments are read.
        const TypeSyntaxId callee = [&] {
            Nesting nesting(*this, name.span);
            return type_after_name(name.span);
        }();
        expect(TokenKind::left_paren, "'('");
        std::vector<ExprId> args;
        std::uint32_t max_depth = 0;
        while (!at(TokenKind::right_paren)) {
            args.push_back(expression());
            max_depth = std::max(max_depth, depth(args.back()));
            if (!accept(TokenKind::comma)) break;
        }
        Expr expr;
        expr.kind = ExprKind::call;
        expr.name = name.span;
        expr.callee = callee;
        expr.span = cover(name.span, expect(TokenKind::right_paren, "')' or ','").span);
        // Arguments are appended only after all of them are parsed, because nested calls append
        // theirs first. In `f(g(a), b)`, `g` stores `a` at index 0, and `f` then gets `first_arg`
        // 1 and `arg_count` 2, so its own arguments lie side by side.
        expr.first_arg = static_cast<std::uint32_t>(module_.call_args.size());
        expr.arg_count = static_cast<std::uint32_t>(args.size());
        module_.call_args.insert(module_.call_args.end(), args.begin(), args.end());
        // A call without arguments has depth 1, like a name; otherwise it is one deeper than its
        // deepest argument.
        return add(expr, 1 + max_depth);
    }

    Module module_;
    std::vector<Token> tokens_;
    // Index of the current token. `advance` keeps it below the size of `tokens_`.
    std::size_t at_ = 0;
    std::uint32_t nesting_ = 0;
    // Depth of each expression, indexed by `ExprId`. It serves only the limit check and is not
    // part of the returned module.
    std::vector<std::uint32_t> depths_;
};

}  // namespace

// The result holds its own copies of the name and the source, so the caller's views need to live
// only for the duration of this call.
Module parse_module(std::string_view name, std::string_view source) {
    return Parser(name, source).run();
}

}  // namespace velto::gfx::wgsl
