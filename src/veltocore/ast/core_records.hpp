// Records of the core statement kinds: assignments and declarations, control flow, console,
// file and DATA statements, loops, procedures and runtime statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "veltocore/ast/block.hpp"
#include "veltocore/ast/box.hpp"
#include "veltocore/ast/expr.hpp"
#include "veltocore/ast/fields.hpp"
#include "veltocore/ast/name.hpp"
#include "veltocore/ast/source_position.hpp"

namespace velto::ast {

// The type a DIM, a REDIM or a DECLARE FUNCTION names; any unknown word is Object.
VELTO_AST_ENUM(DeclaredType, Integer, Long, Float, Double, Single, String, Bool, Mutation, Coord,
               Object)
VELTO_AST_ENUM(FileMode, InputMode, OutputMode, AppendMode)
VELTO_AST_ENUM(LoopTest, TestWhile, TestUntil)
VELTO_AST_ENUM(TimeUnit, Milliseconds, Seconds, Minutes)

// ---- assignments and declarations

// The target of an assignment; postfix parts wrap the target built so far.
struct LValue {
    struct Variable {
        Name name;
    };
    struct Subscript {
        Box<LValue> base;
        std::vector<Expr> indices;
    };
    // The member name is upper-cased here, unlike MemberAccess in an expression. When the base
    // is a Variable, `flat` is the dotted name BASE.MEMBER that a variable may be stored under
    // (filled by the builder; empty in trees made otherwise).
    struct Member {
        Box<LValue> base;
        Name member;
        BoxedName flat;
    };
    // Always holds a Variable expression.
    struct Deref {
        Box<Expr> target;
    };
    std::variant<Variable, Subscript, Member, Deref> node;

    // The target kinds by name, in variant order, for a switch over `node`.
    enum class Kind : std::uint8_t { Variable, Subscript, Member, Deref };
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(node.index()); }
};

// BASE.MEMBER as an assignment target, with its dotted name made for a Variable base.
[[nodiscard]] LValue::Member make_lvalue_member(LValue base, Name member);

struct BoundSpec {
    struct Size {
        Expr size;
    };
    struct Range {
        Expr lower;
        Expr upper;
    };
    std::variant<Size, Range> node;
};

struct DimDecl {
    Name name;
    std::vector<BoundSpec> bounds;  // empty for a plain variable
    DeclaredType declared_type = DeclaredType::Integer;
};

struct Assignment {
    LValue target;
    Expr value;
};
struct Namespace {
    Name name;
    Block body;
};
struct Dim {
    std::vector<DimDecl> decls;
};
struct Redim {
    std::vector<DimDecl> decls;
};
struct Const {
    Name name;
    Expr value;
};
struct Erase {
    std::vector<Name> names;
};
struct Swap {
    Name first;
    Name second;
};
struct Push {
    Name array;
    Expr value;
};
struct Queue {
    Name array;
    Expr value;
};
// Only the name is kept; the field lines are checked by the grammar and dropped.
struct TypeDef {
    Name name;
};

// ---- control flow

struct ElseIfClause {
    Expr condition;
    Block block;
};
struct If {
    Expr condition;
    Block then_block;
    std::vector<ElseIfClause> elseif_clauses;  // always empty in the single-line form
    std::optional<Block> else_block;           // absent without ELSE
};

struct CaseItem {
    struct Equal {
        Expr value;
    };
    // low <= selector <= high, compared as numbers.
    struct Between {
        Expr low;
        Expr high;
    };
    // selector <op> operand, op one of Eq, Ne, Lt, Le, Gt, Ge.
    struct Is {
        BinaryOp op = BinaryOp::Eq;
        Expr operand;
    };
    std::variant<Equal, Between, Is> node;
};
struct CaseClause {
    std::vector<CaseItem> items;
    Block body;
};
struct SelectCase {
    Expr selector;
    std::vector<CaseClause> cases;
    std::optional<Block> case_else;
};

struct Goto {
    Name label;
};
struct Label {
    Name name;
    // The evaluator's compiled form of the top-level statements from this label to a GOTO
    // that jumps back to it.
    EvalCache cache;
};
// The value names the SUB of the state; looked up when the statement runs.
struct SetState {
    Expr state;
};
struct ExitFor {};
struct ExitDo {};
struct ExitWhile {};
struct ExitSub {};
struct ExitFunction {};

// ---- console, file and DATA statements

struct Print {
    std::vector<Expr> items;
    OptExpr rate;
    bool trailing_separator = false;
    bool words = false;
};
struct Input {
    std::vector<Name> variables;
    std::optional<std::string> prompt;
    std::optional<std::string> cursor;
};
struct Data {
    std::string name;          // letter case kept
    std::vector<Expr> values;  // every value of every line, in reading order
};
struct OpenData {
    std::string block_name;
    std::uint8_t handle = 0;
};
struct OpenFile {
    Expr path;
    std::uint8_t handle = 0;
    FileMode mode = FileMode::InputMode;
};
struct Read {
    std::vector<Name> variables;
    std::uint8_t handle = 0;
};
struct LineInput {
    Name variable;
    std::uint8_t handle = 0;
};
struct PrintFile {
    std::vector<Expr> items;
    std::uint8_t handle = 0;
};
struct Close {
    std::vector<std::uint8_t> handles;
};
// Without a handle every DATA handle is rewound.
struct Restore {
    std::optional<std::uint8_t> handle;
};
struct SaveText {
    Expr path;
    Expr text;
};
struct SaveJson {
    Expr path;
    Expr value;
};

// ---- loops

struct LoopCondition {
    LoopTest test = LoopTest::TestWhile;
    Expr condition;
};
struct While {
    Expr condition;
    Block body;
    EvalCache cache;  // the evaluator's compiled form of the body
};
struct DoLoop {
    Block body;
    OptBox<LoopCondition> pre_test;   // tested before each pass
    OptBox<LoopCondition> post_test;  // tested after each pass
    EvalCache cache;                  // the evaluator's compiled form of the body
};
struct For {
    Name variable;
    Expr start;
    Expr end;
    OptExpr step;  // absent counts by 1
    Block body;
    EvalCache cache;  // the evaluator's compiled form of the body
};
struct ForEach {
    Name variable;
    std::optional<Name> key_variable;
    Expr array;
    Block body;
    EvalCache cache;  // the evaluator's compiled form of the body
};
struct ForSprites {
    Name variable;
    Expr tag;
    Block body;
};
struct ForCollisions {
    Name sprite_var;
    Name other_var;
    std::optional<Name> name_var;
    std::optional<Name> side_var;
    Block body;
};
struct ForMapData {
    OptExpr layer;
    Expr range;
    Name x_var;
    Name y_var;
    Name meta_var;
    std::optional<Name> tile_var;
    Block body;
};

// ---- procedures and runtime statements

struct Param {
    Name name;
    bool by_ref = true;       // false only when BYVAL is written
    bool mode_given = false;  // BYREF or BYVAL written
};
struct DefineFunction {
    Name name;
    std::vector<Param> params;
    std::optional<DeclaredType> return_type;
};
struct DefineSub {
    Name name;
    std::vector<Param> params;
};
struct FunctionDef {
    Name name;
    std::vector<Param> params;
    Block body;
};
struct SubDef {
    Name name;
    std::vector<Param> params;
    Block body;
};
struct Return {
    OptExpr value;
};
// `name` is the dotted routine name ("UTILS.CLAMP").
struct CallBasic {
    Name name;
    std::vector<Expr> args;
};
// The value of the Variable `target` chooses the routine when the call runs.
struct CallDeref {
    Expr target;
    std::vector<Expr> args;
};
struct CallTimer {
    Name target;
    std::vector<Expr> args;
    std::string id;
    Expr interval;
    bool after = false;  // AFTER runs once, EVERY repeatedly
    TimeUnit unit = TimeUnit::Seconds;
};
struct CallThread {
    Name target;
    std::vector<Expr> args;
    std::string id;
};
struct CallRender {
    Name target;
    std::vector<Expr> args;
    std::string id;
};
struct CallEvent {
    Name target;
    std::vector<Expr> args;
    std::string id;  // the event whose handler the routine becomes
};
struct StopTimer {
    std::optional<std::string> id;
};
struct StopThread {
    std::optional<std::string> id;
};
struct StopRender {
    std::optional<std::string> id;
};
struct Event {
    std::string name;
};
struct Pause {};
struct Delay {
    Expr duration;  // milliseconds
};
struct DelayUntil {
    Expr condition;
    OptExpr timeout;
};
struct Yield {};
struct Debugger {};
struct Randomize {
    OptExpr seed;
};
// `origin` is the statement's place in the parsed text (no file); it keys the cooldown's
// timer and the line-map rewrite leaves it alone.
struct Cooldown {
    Expr duration;  // runtime ticks between two runs of the body
    Block body;
    SourcePosition origin;
};

// ---- structure

struct Comment {};
struct End {};

VELTO_AST_FIELDS(LValue::Variable, name)
VELTO_AST_FIELDS(LValue::Subscript, base, indices)
VELTO_AST_FIELDS(LValue::Member, base, member)
VELTO_AST_FIELDS(LValue::Deref, target)
VELTO_AST_FIELDS(BoundSpec::Size, size)
VELTO_AST_FIELDS(BoundSpec::Range, lower, upper)
VELTO_AST_FIELDS(DimDecl, name, bounds, declared_type)
VELTO_AST_FIELDS(Assignment, target, value)
VELTO_AST_FIELDS(Namespace, name, body)
VELTO_AST_FIELDS(Dim, decls)
VELTO_AST_FIELDS(Redim, decls)
VELTO_AST_FIELDS(Const, name, value)
VELTO_AST_FIELDS(Erase, names)
VELTO_AST_FIELDS(Swap, first, second)
VELTO_AST_FIELDS(Push, array, value)
VELTO_AST_FIELDS(Queue, array, value)
VELTO_AST_FIELDS(TypeDef, name)
VELTO_AST_FIELDS(ElseIfClause, condition, block)
VELTO_AST_FIELDS(If, condition, then_block, elseif_clauses, else_block)
VELTO_AST_FIELDS(CaseItem::Equal, value)
VELTO_AST_FIELDS(CaseItem::Between, low, high)
VELTO_AST_FIELDS(CaseItem::Is, op, operand)
VELTO_AST_FIELDS(CaseClause, items, body)
VELTO_AST_FIELDS(SelectCase, selector, cases, case_else)
VELTO_AST_FIELDS(Goto, label)
VELTO_AST_FIELDS(Label, name)
VELTO_AST_FIELDS(SetState, state)
VELTO_AST_FIELDS(ExitFor)
VELTO_AST_FIELDS(ExitDo)
VELTO_AST_FIELDS(ExitWhile)
VELTO_AST_FIELDS(ExitSub)
VELTO_AST_FIELDS(ExitFunction)
VELTO_AST_FIELDS(Print, items, rate, trailing_separator, words)
VELTO_AST_FIELDS(Input, variables, prompt, cursor)
VELTO_AST_FIELDS(Data, name, values)
VELTO_AST_FIELDS(OpenData, block_name, handle)
VELTO_AST_FIELDS(OpenFile, path, handle, mode)
VELTO_AST_FIELDS(Read, variables, handle)
VELTO_AST_FIELDS(LineInput, variable, handle)
VELTO_AST_FIELDS(PrintFile, items, handle)
VELTO_AST_FIELDS(Close, handles)
VELTO_AST_FIELDS(Restore, handle)
VELTO_AST_FIELDS(SaveText, path, text)
VELTO_AST_FIELDS(SaveJson, path, value)
VELTO_AST_FIELDS(LoopCondition, test, condition)
VELTO_AST_FIELDS(While, condition, body)
VELTO_AST_FIELDS(DoLoop, body, pre_test, post_test)
VELTO_AST_FIELDS(For, variable, start, end, step, body)
VELTO_AST_FIELDS(ForEach, variable, key_variable, array, body)
VELTO_AST_FIELDS(ForSprites, variable, tag, body)
VELTO_AST_FIELDS(ForCollisions, sprite_var, other_var, name_var, side_var, body)
VELTO_AST_FIELDS(ForMapData, layer, range, x_var, y_var, meta_var, tile_var, body)
VELTO_AST_FIELDS(Param, name, by_ref, mode_given)
VELTO_AST_FIELDS(DefineFunction, name, params, return_type)
VELTO_AST_FIELDS(DefineSub, name, params)
VELTO_AST_FIELDS(FunctionDef, name, params, body)
VELTO_AST_FIELDS(SubDef, name, params, body)
VELTO_AST_FIELDS(Return, value)
VELTO_AST_FIELDS(CallBasic, name, args)
VELTO_AST_FIELDS(CallDeref, target, args)
VELTO_AST_FIELDS(CallTimer, target, args, id, interval, after, unit)
VELTO_AST_FIELDS(CallThread, target, args, id)
VELTO_AST_FIELDS(CallRender, target, args, id)
VELTO_AST_FIELDS(CallEvent, target, args, id)
VELTO_AST_FIELDS(StopTimer, id)
VELTO_AST_FIELDS(StopThread, id)
VELTO_AST_FIELDS(StopRender, id)
VELTO_AST_FIELDS(Event, name)
VELTO_AST_FIELDS(Pause)
VELTO_AST_FIELDS(Delay, duration)
VELTO_AST_FIELDS(DelayUntil, condition, timeout)
VELTO_AST_FIELDS(Yield)
VELTO_AST_FIELDS(Debugger)
VELTO_AST_FIELDS(Randomize, seed)
VELTO_AST_FIELDS(Cooldown, duration, body, origin)
VELTO_AST_FIELDS(Comment)
VELTO_AST_FIELDS(End)

}  // namespace velto::ast
