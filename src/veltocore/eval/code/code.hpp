// Code: what the lowering pass makes of one routine body or block, an instruction list
// (instruction.hpp) with the tables its operands refer to. Made once per body and way of
// running it, for the variables of one run, and kept beside the program tree in the run's
// cache (state/lowered.hpp); several threads may run one Code at once, so it never changes
// after it is made, apart from the member sites' position hints.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/instruction.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/eval/state/lowered.hpp"

namespace velto::core::code {

// How a Code is run, which decides what its own statement list does at its end and with a
// pending label or RETURN.
enum class Way : std::uint8_t {
    // The program's top-level statements (run_program).
    Program,
    // A routine's body, called or run for its caller (execute_block): an unknown label is
    // reported here, RETURN ends it.
    Body,
    // The body of a compound statement that the tree walker carries out (FOR EACH, SCENE ...):
    // an unknown label and a RETURN are left pending for the blocks around it.
    Nested,
};

// A variable the code names: the tree's name and the run's symbol for it.
struct NameSite {
    const ast::Name* name = nullptr;
    Symbol* symbol = nullptr;
};

// A call: the routine's (or array's) name and the argument trees, kept for what a call reads
// from them (BYREF parameters given a plain variable alias it).
struct CallSite {
    const ast::Name* name = nullptr;
    std::span<const ast::Expr> args;
};

// A member read or written: its key, upper-cased, and for NAME.KEY the variable NAME and the
// dotted name a variable may be stored under instead.
struct MemberSite {
    std::string key;  // upper-case
    std::size_t hash = 0;
    std::string shown;  // as written, for error texts
    Symbol* base = nullptr;
    const ast::Name* base_name = nullptr;
    ast::Name flat;
    // Where the member was found last, a hint shared by the threads that run the code.
    mutable std::atomic<std::uint32_t> hint{0};

    [[nodiscard]] HashedKey hashed() const noexcept { return HashedKey{key, hash}; }
};

// A statement of the code: the tree's statement, its position as the executor records it, and
// where the code goes on when the statement does not run or is cut short by a failure.
struct StatementSite {
    const ast::Statement* statement = nullptr;
    std::uint64_t word = 0;
    const std::string* file = nullptr;
    std::uint32_t next = 0;
    std::uint32_t block = 0;
};

// A statement list of the code: the list around it, and its labels with the instruction each
// names (the label's Start).
struct BlockSite {
    static constexpr std::uint32_t kNone = 0xffffffffu;
    std::uint32_t parent = kNone;
    std::vector<std::pair<const ast::Name*, std::uint32_t>> labels;
};

class Code final : public Lowered {
  public:
    Way way = Way::Body;
    // The routine whose body this is (its parameters are frame slots), or null.
    const Callable* routine = nullptr;
    std::uint64_t registry_uid = 0;
    Reg registers = 0;

    std::vector<Instruction> instructions;
    // Per instruction, the statement whose work it is.
    std::vector<std::uint32_t> owner;
    std::vector<double> numbers;
    std::vector<Value> constants;
    std::vector<NameSite> names;
    std::vector<CallSite> calls;
    std::vector<std::unique_ptr<MemberSite>> members;
    std::vector<const ast::Expr*> trees;
    std::vector<const ast::LValue*> targets;
    std::vector<StatementSite> statements;
    std::vector<BlockSite> blocks;
    // The routine's parameters in order (their symbols); a duplicate name keeps the last.
    std::vector<Symbol*> params;
    // No two parameters share a name and none names a pseudo-variable: bound in order, the
    // i-th parameter is the i-th binding of the call's scope.
    bool params_distinct = true;

    [[nodiscard]] const Instruction* begin() const noexcept { return instructions.data(); }
    [[nodiscard]] std::uint32_t at(const Instruction* ip) const noexcept {
        return static_cast<std::uint32_t>(ip - instructions.data());
    }
    // The label `name` in block `block` or a block around it: its instruction, or none.
    [[nodiscard]] std::optional<std::uint32_t> find_label(std::uint32_t block,
                                                          std::string_view name) const;
};

// The register form of a binary operator and its K form.
[[nodiscard]] constexpr Op binary_op(ast::BinaryOp op, bool number_operand) noexcept {
    return static_cast<Op>(static_cast<int>(Op::Add) + 2 * static_cast<int>(op) +
                           (number_operand ? 1 : 0));
}
static_assert(static_cast<int>(Op::Or) - static_cast<int>(Op::Add) == 2 * 13);
static_assert(static_cast<int>(Op::OrK) == static_cast<int>(Op::Or) + 1);

// The jumping form of a comparison operator (Eq ... Ge).
[[nodiscard]] constexpr Op jump_op(ast::BinaryOp op, bool number_operand) noexcept {
    return static_cast<Op>(static_cast<int>(Op::JumpUnlessEq) +
                           2 * (static_cast<int>(op) - static_cast<int>(ast::BinaryOp::Eq)) +
                           (number_operand ? 1 : 0));
}
static_assert(static_cast<int>(Op::JumpUnlessGeK) - static_cast<int>(Op::JumpUnlessEq) == 11);

// ---- the run's codes

// The code of a routine's body, made on its first use in this run.
[[nodiscard]] const Code& code_of(const Callable& routine, Interpreter& interpreter);
// The code of a block run one of these ways, made on its first use in this run.
[[nodiscard]] const Code& code_of(const ast::Block& block, Way way, Interpreter& interpreter);

}  // namespace velto::core::code
