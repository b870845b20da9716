// Lowering the statements and expressions of a loop body into steps and instructions.
#include "veltocore/eval/code/body_code_detail.hpp"
#include "veltocore/eval/code/namespace_free.hpp"
#include "veltocore/eval/code/slot_call.hpp"

#include <algorithm>
#include <bit>

namespace velto::core {

// Notes the length of each table that a lowering attempt appends to, so that restore can cut a
// failed attempt off again. The sizes are given by position, so their order has to follow the
// fields of Mark.
BodyCode::Builder::Mark BodyCode::Builder::mark() const {
    return Mark{code.slots_.size(),   code.constants_.size(), code.calls_.size(),
                code.keys_.size(),    code.dotted_.size(),    code.instructions_.size(),
                code.steps_.size(),   code.names_.size(),     code.trees_.size(),
                code.invokes_.size(), code.arguments_.size(), code.float_ops_.size()};
}

// Undoes an attempt by shrinking the tables to the marked lengths. What was changed in older
// entries stays: a slot from before the mark whose written flag was raised keeps it. Counters such
// as inline_calls are not covered either; they are set back where a statement's lowering starts.
void BodyCode::Builder::restore(const Mark& mark) {
    code.slots_.resize(mark.slots);
    // written_ runs parallel to slots_, one flag per slot, so both are cut at the same length.
    code.written_.resize(mark.slots);
    code.constants_.resize(mark.constants);
    code.calls_.resize(mark.calls);
    // These entries are keyed by the index of their call, so they are picked out by that key and
    // not by position: with 3 calls marked, the entries for calls 3 and up go.
    std::erase_if(code.inline_nesting_,
                  [&](const auto& entry) { return entry.first >= mark.calls; });
    code.keys_.resize(mark.keys);
    code.dotted_.resize(mark.dotted);
    code.instructions_.resize(mark.instructions);
    code.steps_.resize(mark.steps);
    code.names_.resize(mark.names);
    code.trees_.resize(mark.trees);
    code.invokes_.resize(mark.invokes);
    code.arguments_.resize(mark.arguments);
    code.float_ops_.resize(mark.float_ops);
}

// Finds the slot of a variable or adds one. A symbol has one slot in the body however often it is
// named, so the index can stand for the variable. False for an empty name, a text name where
// numbers are wanted, a dotted symbol or a full table; the statement's lowering then fails and
// another form is tried.
bool BodyCode::Builder::slot_of(const ast::Name& name, bool written, std::uint8_t& out, bool text) {
    // A name with "$" holds a text: its number statements would always go the tree walker's way.
    const std::string_view spelled = name.view();
    if (spelled.empty() || (!text && spelled.back() == '$')) return false;
    Symbol* symbol = interpreter.symbol(name, true);
    if (!symbol || symbol->dotted) return false;
    // A routine reads a pseudo-variable over Values instead of giving up its whole body.
    if (routine && symbol->reserved.load(std::memory_order_acquire)) return false;
    for (std::size_t i = 0; i < code.slots_.size(); ++i) {
        if (code.slots_[i] == symbol) {
            // The flag is gathered over all uses: a variable first read and later stored ends up
            // as written, while a later read does not clear it.
            if (written) code.written_[i] = true;
            out = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    // Only a new name runs into the limit; names that already have a slot were found above even in
    // a full table.
    if (code.slots_.size() == kMaxSlots) return false;
    out = static_cast<std::uint8_t>(code.slots_.size());
    code.slots_.push_back(symbol);
    code.written_.push_back(written);
    return true;
}

// The false for a full table travels up through the add_ methods to add_statement, which cuts back
// the half-made statement. A routine's body has a limit of its own.
bool BodyCode::Builder::emit(const Instruction& instruction) {
    if (code.instructions_.size() == (routine ? kMaxRoutineInstructions : kMaxInstructions))
        return false;
    code.instructions_.push_back(instruction);
    return true;
}

// Keys are not shared as constants are: each use appends an entry, with the hash worked out once
// here. The bound keeps the index within its byte.
bool BodyCode::Builder::key_of(const ast::Name& key, std::uint8_t& out) {
    if (key.view().empty() || code.keys_.size() == 255) return false;
    out = static_cast<std::uint8_t>(code.keys_.size());
    code.keys_.push_back(HashedKey{key.view(), key.hash()});
    return true;
}

bool BodyCode::Builder::dotted(const ast::Name& flat) {
    if (flat.view().empty()) return false;
    Symbol* symbol = interpreter.symbol(flat, true);
    if (!symbol) return false;
    code.dotted_.push_back(symbol);
    return true;
}

// Lowers the array part of A(I) or A(I, J), for reads and stores alike. A name that also stands
// for a routine is refused, since A(I) would then be a call. `second` is null where just one index
// is allowed. With free = 2, a first index that is computed takes register 2 and the second starts
// at 3; if the first is a slot or a constant, the second may use 2 itself.
bool BodyCode::Builder::cell_of(const ast::Name& name, std::span<const ast::Expr> indices,
                                std::uint8_t free, std::uint8_t& slot, Operand& index,
                                Operand* second) {
    if (indices.empty() || indices.size() > (second ? 2u : 1u) || interpreter.find_routine(name) ||
        interpreter.namespaced_routine(name.view()) || code.calls_.size() == 255 ||
        !slot_of(name, false, slot) || !add_expression(indices[0], free, index))
        return false;
    // The second index is computed above the first one's register.
    if (indices.size() == 2 &&
        !add_expression(indices[1], index.source == Source::Register ? free + 1 : free, *second))
        return false;
    // An entry with neither function nor routine records that the name stood for no routine when
    // the cell was lowered.
    code.calls_.push_back(CallSite{nullptr, nullptr, &name});
    return true;
}

// Builds both the plain cell read and the read of a member of a cell. The value lands in the same
// register the first index may have been computed in, which is fine because the read has taken the
// index by then.
bool BodyCode::Builder::add_cell(const ast::Call& call, std::uint8_t free, Code cell,
                                 std::uint8_t key, Operand& out) {
    Instruction read;
    read.code = cell;
    read.target = free;
    read.key = key;
    read.a.source = Source::Slot;
    // Only a plain cell may have two indices. For a cell's member, cell_of is given no place for a
    // second one, so A(I, J).K is refused there.
    read.pair = cell == Code::Cell && call.args.size() == 2;
    if (!cell_of(call.name, call.args, free, read.a.index, read.b,
                 cell == Code::Cell ? &read.c : nullptr))
        return false;
    out = Operand{Source::Register, free};
    return emit(read);
}

// Knows two shapes: A(I).K, read through the array's cell, and P.K, read through the slot of P
// with the symbol of the whole dotted name noted beside it. A longer chain such as P.Q.K has a
// member access as its object and is refused.
bool BodyCode::Builder::add_member(const ast::MemberAccess& member, std::uint8_t free,
                                   Operand& out) {
    std::uint8_t key;
    if (member.key.empty() || !key_of(member.key, key)) return false;
    if (const auto* call = std::get_if<ast::Call>(&member.object->node))
        return add_cell(*call, free, Code::CellMember, key, out);
    const auto* base = std::get_if<ast::Variable>(&member.object->node);
    Instruction read;
    read.code = Code::Member;
    read.target = free;
    read.key = key;
    read.a.source = Source::Slot;
    if (!base || !dotted(member.flat) || !slot_of(base->name, false, read.a.index)) return false;
    out = Operand{Source::Register, free};
    return emit(read);
}

// Sorts a call by what its name stands for at this moment: a user routine, an array when there is
// no routine, a builtin that measures a text, or a builtin over one number. The choice holds only
// while the name keeps that meaning, so each of these ways leaves a CallSite with the name and the
// routine it was lowered for.
bool BodyCode::Builder::add_call(const ast::Call& call, std::uint8_t free, Operand& out) {
    const Callable* routine = interpreter.find_routine(call.name);
    if (interpreter.has_namespace()) [[unlikely]] {
        // The namespace's own one-line FUNCTION, worked out in place from its plain twin; a
        // routine from outside would run under the namespace.
        if (const Callable* own = interpreter.namespaced_routine(call.name.view())) {
            const Callable* twin =
                own->dotted ? namespace_free_twin_within(*own, call.args.size(), interpreter)
                            : nullptr;
            if (!twin || !add_inline_call(call.name, call.args, *twin, free, out)) return false;
            // add_inline_call has pushed the site of this very call as its last one, so back() is
            // the right entry. It holds the twin whose expression was lowered; `dotted` adds the
            // namespace's routine that the twin stands for.
            code.calls_.back().dotted = own;
            return true;
        }
        if (routine && !routine->is_builtin) return false;
    }
    if (routine && !routine->is_builtin)
        return add_user_call(call.name, call.args, *routine, free, out);
    if (call.args.empty() || call.args.size() > 2) return false;
    // Without a routine the parentheses can only be an array's indices, so one or two arguments
    // are read as a cell.
    if (!routine) return add_cell(call, free, Code::Cell, 0, out);
    // `this->routine` is the builder's member, which the local `routine` hides: the measures are
    // taken in loop bodies only. A routine's body goes on to the number builtins below.
    if (!this->routine && call.args.size() == 1 && routine->is_builtin && !routine->variadic &&
        routine->params.size() == 1)
        if (const TextMeasure measure = routine->text_measure)
            return add_measure(call, *routine, measure, free, out);
    if (call.args.size() != 1 || !routine->is_builtin || routine->variadic ||
        routine->params.size() != 1)
        return false;
    const FloatFunction function = routine->number_function.function;
    const bool whole = routine->number_function.rounding;
    // A builtin without a function over doubles cannot be applied to a register, so the statement
    // has to be lowered some other way.
    if (!function || code.calls_.size() == 255) return false;
    Operand argument;
    if (!add_expression(call.args[0], free, argument)) return false;
    Instruction apply;
    // Rounding functions have a code of their own because floats_only takes their result for a
    // whole number, which it does not do for other functions.
    apply.code = whole ? Code::Round : Code::Apply;
    apply.target = free;
    apply.a = argument;
    apply.b.index = static_cast<std::uint8_t>(code.calls_.size());
    code.calls_.push_back(CallSite{function, routine, &call.name});
    out = Operand{Source::Register, free};
    return emit(apply);
}

// A call such as NS.F(X) arrives as a subscript of a member access, and its flattened name finds
// the routine. What gets lowered is the routine's plain twin, as an ordinary user call; the dotted
// original is then noted in the site just pushed. Refused while a namespace is current.
bool BodyCode::Builder::add_dotted_call(const ast::Subscript& call, std::uint8_t free,
                                        Operand& out) {
    const auto* member = std::get_if<ast::MemberAccess>(&call.target->node);
    if (!member || member->flat.empty() || interpreter.has_namespace() ||
        !std::holds_alternative<ast::Variable>(member->object->node))
        return false;
    const ast::Name& name = member->flat.get();
    const Callable* routine = interpreter.find_routine(name);
    if (!routine || routine->is_builtin || !routine->dotted) return false;
    const Callable* twin = namespace_free_twin(*routine, call.args.size(), interpreter);
    if (!twin || !add_user_call(name, call.args, *twin, free, out)) return false;
    code.calls_.back().dotted = routine;
    return true;
}

bool BodyCode::Builder::add_user_call(const ast::Name& name, std::span<const ast::Expr> args,
                                      const Callable& function, std::uint8_t free, Operand& out) {
    // The in-place attempt may have added arguments, constants and slots before it gave up. They
    // are cut off first, or the frame call would be built on top of instructions that belong to no
    // call.
    const Mark before = mark();
    if (add_inline_call(name, args, function, free, out)) return true;
    restore(before);
    return add_frame_call(name, args, function, free, out);
}

namespace {

// The registers above the first that add_operand takes for an expression of a FUNCTION's
// parameters and number literals (a binary keeps its left operand in the first and computes its
// right one above it); -1 for an expression of anything else.
// `levels`: the FUNCTIONs that may still be added in place, this one's included.
int registers_over_parameters(const ast::Expr& expression, const Callable& function,
                              Interpreter& interpreter, int levels);

// The same for a call inside such an expression: a float builtin of one argument, computed
// where its argument is, or a one-line FUNCTION over its own parameters added in place
// (add_inline_call), whose arguments sit above the registers its expression takes.
int registers_of_call(const ast::Call& call, const Callable& function, Interpreter& interpreter,
                      int levels) {
    const Callable* callee = interpreter.find_routine(call.name);
    // `levels` counts the FUNCTIONs that may still be expanded, the present one included, so at 1
    // a call inside the expression is refused, a builtin's as well.
    if (!callee || levels <= 1) return -1;
    if (callee->is_builtin) {
        if (call.args.size() != 1 || callee->variadic || callee->params.size() != 1 ||
            !callee->number_function.function)
            return -1;
        // The builtin's result replaces its argument, so the call needs no more registers than the
        // argument does, but at least one for the result: ABS(X) takes 1 although X alone takes 0.
        const int argument = registers_over_parameters(call.args[0], function, interpreter, levels);
        return argument < 0 ? -1 : std::max(argument, 1);
    }
    // Only a one-line FUNCTION other than the one being measured can be expanded. Longer cycles
    // end because `levels` falls by one with each FUNCTION entered.
    if (!callee->one_line_value || !callee->body || callee == &function) return -1;
    const int used =
        registers_over_parameters(*callee->one_line_value, *callee, interpreter, levels - 1);
    if (used < 0) return -1;
    // The expression's registers and then at least one for each argument. For F(X, Y + 1) with F
    // worked out as A * B + 1, the expression takes 1, X is counted as 1 and Y + 1 takes 1, so the
    // span is 3.
    int span = std::max(used, 1);
    for (const ast::Expr& argument : call.args) {
        const int taken = registers_over_parameters(argument, function, interpreter, levels);
        if (taken < 0) return -1;
        span += std::max(taken, 1);
    }
    return span;
}

// Walks the expression the way add_operand will, but emits nothing, so that the arguments can be
// placed above the registers the expression is going to overwrite. It has to stay in step with
// add_operand: if that used more registers than counted here, an argument would be lost before its
// last use.
int registers_over_parameters(const ast::Expr& expression, const Callable& function,
                              Interpreter& interpreter, int levels) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            return 0;
        case ast::ExprKind::Variable: {
            const std::string_view name = std::get_if<ast::Variable>(&node)->name.view();
            // A variable that is not a parameter makes the expression unfit, since
            // inline_parameter would find no operand for it.
            for (const Parameter& parameter : function.params)
                if (parameter.name == name) return 0;
            return -1;
        }
        case ast::ExprKind::Unary: {
            const auto& unary = *std::get_if<ast::Unary>(&node);
            if (unary.op != ast::UnaryOp::Neg && unary.op != ast::UnaryOp::Not) return -1;
            const int operand =
                registers_over_parameters(*unary.operand, function, interpreter, levels);
            return operand < 0 ? -1 : std::max(operand, 1);
        }
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            const int left = registers_over_parameters(*binary.left, function, interpreter, levels);
            const int right =
                registers_over_parameters(*binary.right, function, interpreter, levels);
            // For P - Q * 2 the left side takes 0 and the right side 1, which gives max(1, 0, 1 +
            // 1) = 2: the right product is computed one register above the place of the left
            // operand.
            return left < 0 || right < 0 ? -1 : std::max({1, left, right + 1});
        }
        case ast::ExprKind::Call:
            return registers_of_call(*std::get_if<ast::Call>(&node), function, interpreter, levels);
        default:
            return -1;
    }
}

// A parameter of the FUNCTION added in place: its argument's operand.
bool inline_parameter(const Callable& function, std::span<const BodyCode::Operand> arguments,
                      const ast::Name& name, BodyCode::Operand& out) {
    for (std::size_t i = 0; i < function.params.size(); ++i) {
        if (function.params[i].name == name.view()) {
            out = arguments[i];
            return true;
        }
    }
    return false;
}

}  // namespace

// Replaces the call by the FUNCTION's expression: the arguments are lowered once into operands,
// then the expression is lowered with each parameter standing for its operand. The tests up to the
// register count add nothing to the code. A false after that leaves partial work, which a caller
// further up cuts off with restore.
bool BodyCode::Builder::add_inline_call(const ast::Name& name, std::span<const ast::Expr> args,
                                        const Callable& function, std::uint8_t free, Operand& out) {
    // Loop bodies only: a routine's steps count their statements one by one. In the caller's
    // file (a statement of another file would record its own). Inside another FUNCTION added
    // in place, one that is not that FUNCTION and whose result none of their parameters is
    // named like: the store of its result would find that parameter.
    if (routine || inline_depth == kMaxInlineDepth || !statement || !function.plain ||
        !function.one_line_value || !function.result_symbol || inline_calls == 255 ||
        code.calls_.size() == 255)
        return false;
    // inline_stack holds the FUNCTIONs being expanded around this call, so a recursion is found
    // whether it is direct or leads through another FUNCTION.
    for (std::size_t k = 0; k < inline_depth; ++k) {
        const Callable& outer = *inline_stack[k];
        if (&outer == &function) return false;
        for (const Parameter& parameter : outer.params)
            if (parameter.name == function.name) return false;
    }
    const std::size_t count = args.size();
    // param_symbols has to match params one to one, because the check for doubles below compares
    // the symbols by the parameters' positions.
    if (count != function.params.size() || count != function.param_symbols.size() ||
        count > kMaxInlineParameters)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        // inline_parameter stops at the first parameter of a matching name. Two parameters with
        // one symbol, or one named like the FUNCTION itself, are therefore left to the general
        // call, where they share one variable.
        if (function.params[i].name == function.name) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (function.param_symbols[i] == function.param_symbols[j]) return false;
    }
    const ast::Statement& body = function.body->front();
    if (body.position.file.get() != statement->position.file.get()) return false;
    const ast::Expr& value = *function.one_line_value;
    // The levels passed on are those left at the present depth, so the count refuses just as deep
    // a nesting as the expansion itself would.
    const int used = registers_over_parameters(value, function, interpreter,
                                               static_cast<int>(kMaxInlineDepth - inline_depth));
    if (used < 0) return false;
    // The arguments, left to right, above the registers the expression takes.
    std::array<Operand, kMaxInlineParameters> arguments{};
    // With free = 2 and an expression that takes 3 registers, the first computed argument goes to
    // register 5. At least one register is kept clear even for an expression that needs none,
    // because the result ends up in `free`.
    auto at = static_cast<std::size_t>(free) + static_cast<std::size_t>(std::max(used, 1));
    for (std::size_t i = 0; i < count; ++i) {
        if (at >= kMaxRegisters ||
            !add_expression(args[i], static_cast<std::uint8_t>(at), arguments[i]))
            return false;
        // An argument that is a slot or a constant takes no register, so the next computed one
        // gets the same place.
        if (arguments[i].source == Source::Register) ++at;
    }
    // The arguments above were lowered while the enclosing FUNCTION's parameters were still in
    // force, because they are written in its terms. Only now do the parameters switch to this
    // FUNCTION's, and the old ones are put back before the result is looked at, so that a failure
    // leaves the state as it was.
    const Callable* const enclosing = inlining;
    const std::array<Operand, kMaxInlineParameters> enclosing_arguments = inline_arguments;
    inlining = &function;
    inline_arguments = arguments;
    inline_stack[inline_depth++] = &function;
    const bool added = add_expression(value, free, out);
    --inline_depth;
    inlining = enclosing;
    inline_arguments = enclosing_arguments;
    if (!added) return false;
    // A bare parameter's value sits above `free`, where the statement's later operands go.
    if (out.source == Source::Register && out.index != free) {
        Instruction move;
        move.code = Code::Move;
        move.target = free;
        move.a = out;
        if (!emit(move)) return false;
        out = Operand{Source::Register, free};
    }
    // Pushed after the expression, so the calls expanded inside it stand before it in the table.
    // Being the last entry, it can be found with back() by the callers that add the dotted
    // routine.
    code.calls_.push_back(CallSite{nullptr, &function, &name});
    // The depth has been counted down again by now: 0 is a call written in the statement itself
    // and gets no entry, while a call inside that one's expression is noted with 1.
    if (inline_depth != 0)
        code.inline_nesting_.emplace_back(static_cast<std::uint8_t>(code.calls_.size() - 1),
                                          inline_depth);
    ++inline_calls;
    return true;
}

// Serves the FUNCTIONs that cannot be expanded in place but have a compiled body. It asks for a
// pure frame first, then for the nested form, then for slot code that can be called from a loop.
// The site keeps the one that was found, and the other pointer stays null.
bool BodyCode::Builder::add_frame_call(const ast::Name& name, std::span<const ast::Expr> args,
                                       const Callable& function, std::uint8_t free, Operand& out) {
    // Loop bodies only, as for the in-place FUNCTIONs; a call inside an in-place one's
    // expression reads no parameter of it.
    if (routine || inlining || !statement || !function.plain || !function.body ||
        code.calls_.size() == 255)
        return false;
    const std::size_t count = args.size();
    // The arguments take a row of registers from `free` up, one each, and the whole row has to
    // fit.
    if (count != function.params.size() || count + free > kMaxRegisters) return false;
    const FrameCode* frame = FrameCode::of(function, interpreter);
    const SlotCall* slots = nullptr;
    // A frame that is not pure is dropped here as well: the nested form replaces it, and if there
    // is none, `frame` is null and the slot code gets its turn.
    if (!frame || !frame->pure()) frame = FrameCode::nested_for_loop(function, interpreter);
    if (!frame) {
        slots = SlotCall::of(function, interpreter);
        if (!slots || !slots->loop_function() || slots->parameters() != count) return false;
    }
    // Each argument in its own register, as the general call evaluates them: left to right.
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::uint8_t>(free + i);
        Operand argument;
        if (!add_expression(args[i], at, argument)) return false;
        if (argument.source == Source::Register) {
            // The row has no gaps: with free = 1 and three arguments the callee takes registers 1,
            // 2 and 3. A value computed anywhere else would not be the argument it is read as.
            if (argument.index != at) return false;
            continue;
        }
        // A slot or a constant is copied into the row, since the call finds its arguments by
        // register alone.
        Instruction move;
        move.code = Code::Move;
        move.target = at;
        move.a = argument;
        if (!emit(move)) return false;
    }
    Instruction invoke;
    invoke.code = Code::CallFrame;
    invoke.target = free;
    invoke.a = Operand{Source::Register, free};
    invoke.b.index = static_cast<std::uint8_t>(code.calls_.size());
    // `key` carries the number of arguments here, where a member read keeps its key's index in the
    // same field.
    invoke.key = static_cast<std::uint8_t>(count);
    code.calls_.push_back(CallSite{nullptr, &function, &name, frame, slots});
    // Adds up the statements the callees will count, for the check of the whole step. A SELECT's
    // selector and a loop condition must leave this at 0, which keeps such calls out of them.
    frame_statements += frame ? frame->pure_statements() : slots->loop_call_statements();
    out = Operand{Source::Register, free};
    return emit(invoke);
}

// Literals and operators, over numbers or over Values; the leaves go to add_number_leaf or
// add_value_leaf.
bool BodyCode::Builder::add_operand(const ast::Expr& expression, std::uint8_t free, Operand& out,
                                    bool values) {
    // `free` is the first register this expression may use; those below it may hold operands that
    // are still needed. The result is left in `free`, or handed back as a slot or constant, which
    // takes no register at all.
    if (free >= kMaxRegisters) return false;
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number: {
            // One constant per value (to the bit), so that a loop's constants fit their places.
            const double value = std::get_if<ast::Number>(&node)->value;
            // Comparing the bits keeps 0.0 and -0.0 apart, which == would take for the same
            // constant.
            for (std::size_t i = 0; i < code.constants_.size(); ++i) {
                if (std::bit_cast<std::uint64_t>(code.constants_[i].f) ==
                    std::bit_cast<std::uint64_t>(value)) {
                    out = Operand{Source::Constant, static_cast<std::uint8_t>(i)};
                    return true;
                }
            }
            // Indices 0 to 255 fit the operand's byte. The limit is met only by a value that is
            // not in the table yet.
            if (code.constants_.size() == 256) return false;
            out = Operand{Source::Constant, static_cast<std::uint8_t>(code.constants_.size())};
            code.constants_.push_back(Number::floating(value));
            return true;
        }
        case ast::ExprKind::Unary: {
            const auto& unary = *std::get_if<ast::Unary>(&node);
            Instruction step;
            step.code = unary.op == ast::UnaryOp::Neg ? Code::Negate : Code::Not;
            step.target = free;
            // The operand may be computed in `free` as well: it is read before the result is
            // written over it.
            if (!add_operand(*unary.operand, free, step.a, values)) return false;
            out = Operand{Source::Register, free};
            return emit(step);
        }
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            Instruction step;
            step.code = Code::Combine;
            step.op = binary.op;
            step.target = free;
            // The right side starts one register up even when the left one needed none. For A * 2
            // + B * 3 with free = 0, the first product goes to register 0, the second to 1 and the
            // sum back to 0. registers_over_parameters counts on this layout.
            if (!add_operand(*binary.left, free, step.a, values) ||
                !add_operand(*binary.right, static_cast<std::uint8_t>(free + 1), step.b, values))
                return false;
            out = Operand{Source::Register, free};
            return emit(step);
        }
        default:
            return values ? add_value_leaf(expression, free, out)
                          : add_number_leaf(expression, free, out);
    }
}

bool BodyCode::Builder::add_number_leaf(const ast::Expr& expression, std::uint8_t free,
                                        Operand& out) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Variable: {
            // While a FUNCTION is expanded in place, its variables stand for the call's argument
            // operands and do not reach the slots. A name that is not a parameter makes the
            // expansion fail.
            if (inlining)
                return inline_parameter(*inlining, inline_arguments,
                                        std::get_if<ast::Variable>(&node)->name, out);
            std::uint8_t slot;
            if (!slot_of(std::get_if<ast::Variable>(&node)->name, false, slot)) return false;
            out = Operand{Source::Slot, slot};
            return true;
        }
        case ast::ExprKind::Call:
            return add_call(*std::get_if<ast::Call>(&node), free, out);
        case ast::ExprKind::MemberAccess:
            return add_member(*std::get_if<ast::MemberAccess>(&node), free, out);
        // As a number, a subscript is taken only when it is the call of a dotted FUNCTION.
        case ast::ExprKind::Subscript:
            return add_dotted_call(*std::get_if<ast::Subscript>(&node), free, out);
        default:
            return false;
    }
}

// Lowers one statement by trying the forms in a fixed order and cutting back between the tries. In
// a loop body these are number step, slot call, text step and a statement left to the tree walker;
// if none fits, the whole body fails. In a routine they are number step, step over Values and,
// last, the tree walker for the statement as a whole.
bool BodyCode::Builder::add_statement(const ast::Block& block, std::uint32_t index) {
    if (code.steps_.size() == (routine ? kMaxRoutineStatements : kMaxStatements)) return false;
    if (routine && add_jump_statement(block, index)) return true;
    if (exits && add_exit_statement(block, index)) return true;
    const Mark before = mark();
    // A statement over what holds texts now is tried as a text step first: as a number step
    // it would give way on every pass.
    if (!routine && text_statement_first(block[index])) {
        // add_number_statement sets these three itself, but the text step does not, and a number
        // inside a text statement may hold an in-place call that looks at the statement's file and
        // adds to the counts.
        this->statement = &block[index];
        inline_calls = 0;
        frame_statements = 0;
        if (add_text_statement(block, index)) return true;
        restore(before);
    }
    if (add_number_statement(block, index)) return true;
    if (!routine) {
        restore(before);
        if (add_slot_call_statement(block, index)) return true;
        restore(before);
        if (add_text_statement(block, index)) return true;
        restore(before);
        return add_pass_tree_statement(block, index);
    }
    restore(before);
    // Kept as an index because the steps may move as they grow. An IF over Values adds the steps
    // of its blocks after its own, so the last step would be the wrong one to mark.
    const std::size_t at = code.steps_.size();
    if (add_value_statement(block, index)) return give_way(code.steps_[at]);
    restore(before);
    return add_tree_statement(block, index) && give_way(code.steps_[at]);
}

// In nested code, a step over Values or of the tree walker gets a float form of a single GiveWay,
// so that a run over doubles finds an operation at its place. Outside nested code, for an IF, or
// when the next position would not fit 16 bits, the step stays without a form and is still valid.
bool BodyCode::Builder::give_way(Step& step) {
    if (!code.nested_ || step.code == StatementCode::If || code.float_ops_.size() >= 0xffff)
        return true;
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    step.float_count = 1;
    code.float_ops_.push_back(FloatOp{FloatCode::GiveWay, 0, 0, 0, 0});
    return true;
}

// Lowers an assignment, RETURN, IF or SELECT CASE whose values are numbers. The step is built
// aside and pushed when its instructions are complete, so `first` and `count` enclose just what
// belongs to it. A false may leave instructions behind; add_statement restores before it tries the
// next form.
bool BodyCode::Builder::add_number_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    this->statement = &statement;
    inline_calls = 0;
    frame_statements = 0;
    Step step;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
        // The value is computed first, from register 0, and the target's indices after it from
        // register 1 on, so that the value is still there when the store takes place.
        if (!add_expression(assignment->value, 0, step.value) ||
            !add_target(assignment->target, step))
            return false;
        step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
        step.calls = inline_calls;
        if (!frame_step(step)) return false;
        add_copy_form(step, *assignment);
        // Notes that the slot is given a whole number. The mask has 64 bits and a shift by 64 or
        // more is undefined, so slots from 64 on are left out.
        if (step.whole && step.code == StatementCode::Assign && step.target < 64)
            whole_slots |= std::uint64_t{1} << step.target;
        code.steps_.push_back(step);
        return true;
    }
    if (const auto* ret = statement.kind.get_if<ast::Return>()) {
        // Only a routine's body can return, and not from nested code. In a loop body the statement
        // is refused here, and no later form takes it either.
        if (!routine || code.nested_ || (ret->value && !add_expression(*ret->value, 0, step.value)))
            return false;
        step.code = StatementCode::Return;
        step.has_value = ret->value.has_value();
        step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
        // floats_only keeps a truth for assignments alone, so RETURN A > B is not marked here,
        // while RETURN A + B can be. A RETURN without a value has nothing to compute in doubles.
        step.floats = step.has_value && floats_only(step);
        add_float_form(step);
        code.steps_.push_back(step);
        return true;
    }
    if (const auto* select = statement.kind.get_if<ast::SelectCase>())
        return add_select(step, *select);
    const auto* choice = statement.kind.get_if<ast::If>();
    if (!choice) return false;
    return add_branch(step, choice->condition, choice->then_block, choice->elseif_clauses,
                      choice->else_block);
}

// Lays an IF out as its test step, the steps of THEN and the steps of ELSE, one after another.
// With the test at step 4, two plain statements in THEN and one in ELSE, steps 5 and 6 are THEN
// and step 7 is ELSE, so then_count is 2 and else_count is 1. A branch is skipped by these counts,
// so nothing else may be put between the parts.
bool BodyCode::Builder::add_branch(Step step, const ast::Expr& condition,
                                   const ast::Block& then_block,
                                   std::span<const ast::ElseIfClause> elseifs,
                                   const std::optional<ast::Block>& else_block) {
    frame_statements = 0;
    if (!add_expression(condition, 0, step.value)) return false;
    step.code = StatementCode::If;
    step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
    step.calls = inline_calls;
    if (!frame_step(step)) return false;
    // An index and not a reference: the blocks below append steps, which may move the table in
    // memory.
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    if (!add_block(then_block)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    // The ELSEIF clauses are the ELSE branch: an IF of the next condition, and so on.
    bool has_else = true;
    if (!elseifs.empty()) {
        Step next;
        next.statement = step.statement;
        next.block = step.block;
        next.index = step.index;
        // The step shares the statement, block and index of the IF it belongs to; `chained` tells
        // it apart from a statement of its own.
        next.chained = true;
        next.first = static_cast<std::uint16_t>(code.instructions_.size());
        // add_branch pushes its test without looking at the limit, which add_statement checks only
        // once for the whole IF, so each further link of the chain has to check it here.
        if (code.steps_.size() == kMaxStatements) return false;
        const Mark before = mark();
        if (!add_branch(next, elseifs.front().condition, elseifs.front().block, elseifs.subspan(1),
                        else_block)) {
            // In a loop body, an ELSEIF that compares texts is a text step.
            if (routine) return false;
            // Cut back to the state after the THEN steps: the failed number test may have left
            // instructions, steps and slots that the text test does not use.
            restore(before);
            if (!add_text_branch(next, elseifs.front().condition, elseifs.front().block,
                                 elseifs.subspan(1), else_block))
                return false;
        }
    } else if (else_block) {
        if (!add_block(*else_block)) return false;
    } else {
        has_else = false;
    }
    // An ELSE without statements gives 0, the same as no ELSE at all.
    if (has_else)
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    return true;
}

// Lowers a SELECT CASE over numbers. The selector is computed once, by the first test's step, and
// stays in its place while the CASEs are tried; each further CASE is an IF in the ELSE branch of
// the one before. Refused without a CASE, when the selector calls a FUNCTION through a frame, or
// when it has no form over doubles.
bool BodyCode::Builder::add_select(Step step, const ast::SelectCase& select) {
    frame_statements = 0;
    if (select.cases.empty() || !add_expression(select.selector, 0, step.value) ||
        frame_statements != 0)
        return false;
    step.code = StatementCode::If;
    step.select = true;
    step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
    step.floats = floats_only(step);
    if (!step.floats) return false;
    // Set for this one call: the selector's value has to stay where the tests can read it, and
    // must not be taken as an IF's truth.
    keep_condition = true;
    add_float_form(step);
    keep_condition = false;
    if (step.float_count == 0) return false;
    // The tests go in place of the form's end, in registers above the selector's.
    code.float_ops_.pop_back();
    --step.float_count;
    // One above the highest register the selector's instructions write: targets 0 and 1 give
    // scratch 2. A test that worked lower could overwrite the selector before the next CASE looks
    // at it.
    std::uint8_t scratch = 0;
    for (std::size_t i = step.first; i < step.first + step.count; ++i)
        scratch = std::max<std::uint8_t>(scratch, code.instructions_[i].target + 1);
    return add_cases(step, select, 0, step.float_value, scratch);
}

// Adds the test and the body of one CASE and then calls itself for the next. Only the first step
// carries the selector's instructions; the later ones begin with a test that reads the register
// already filled.
bool BodyCode::Builder::add_cases(Step step, const ast::SelectCase& select, std::size_t clause,
                                  std::uint8_t selector, std::uint8_t scratch) {
    const ast::CaseClause& tested = select.cases[clause];
    if (!add_case_test(step, tested, selector, scratch)) return false;
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    if (!add_block(tested.body)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    bool has_else = true;
    if (clause + 1 < select.cases.size()) {
        Step next;
        next.code = StatementCode::If;
        next.statement = step.statement;
        next.block = step.block;
        next.index = step.index;
        next.chained = true;
        next.select = true;
        // No look at instructions is needed here: the selector has passed floats_only, and the
        // tests compare it with literals.
        next.floats = true;
        next.first = static_cast<std::uint16_t>(code.instructions_.size());
        next.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
        if (code.steps_.size() == kMaxStatements ||
            !add_cases(next, select, clause + 1, selector, scratch))
            return false;
    } else if (select.case_else) {
        if (!add_block(*select.case_else)) return false;
    } else {
        has_else = false;
    }
    if (has_else)
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    return true;
}

// Writes one CASE as operations over doubles. The first item's truth goes to `scratch`; each
// further one goes to `scratch + 1` and is joined by Or. CASE 1, 5 TO 9 becomes a CaseEqual into
// scratch, a CaseBetween into scratch + 1 and an Or of the two into scratch. Only literals can be
// tested; any other operand fails the SELECT as a number step.
bool BodyCode::Builder::add_case_test(Step& step, const ast::CaseClause& clause,
                                      std::uint8_t selector, std::uint8_t scratch) {
    // Both `scratch` and `scratch + 1` have to be real registers, even when a single item needs
    // just the first.
    if (clause.items.empty() || std::size_t{scratch} + 1 >= kMaxRegisters) return false;
    for (std::size_t i = 0; i < clause.items.size(); ++i) {
        const ast::CaseItem& item = clause.items[i];
        FloatOp op;
        op.target = static_cast<std::uint8_t>(i == 0 ? scratch : scratch + 1);
        op.a = selector;
        bool negated = false;
        if (const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node)) {
            op.code = FloatCode::CaseEqual;
            if (!literal_place(equal->value, op.b)) return false;
        } else if (const auto* range = std::get_if<ast::CaseItem::Between>(&item.node)) {
            // Three operands are needed: the selector in a, the low bound in b and the high bound
            // in `key`.
            op.code = FloatCode::CaseBetween;
            if (!literal_place(range->low, op.b) || !literal_place(range->high, op.key))
                return false;
        } else {
            const auto& test = std::get<ast::CaseItem::Is>(item.node);
            if (!literal_place(test.operand, op.b)) return false;
            switch (test.op) {
                case ast::BinaryOp::Eq:
                case ast::BinaryOp::Ne:
                    // IS <> is the equality test with a Not added after it, so that both go by the
                    // same rule of what is equal.
                    op.code = FloatCode::CaseEqual;
                    negated = test.op == ast::BinaryOp::Ne;
                    break;
                case ast::BinaryOp::Lt:
                    op.code = FloatCode::Lt;
                    break;
                case ast::BinaryOp::Le:
                    op.code = FloatCode::Le;
                    break;
                case ast::BinaryOp::Gt:
                    op.code = FloatCode::Gt;
                    break;
                case ast::BinaryOp::Ge:
                    op.code = FloatCode::Ge;
                    break;
                default:
                    return false;
            }
        }
        code.float_ops_.push_back(op);
        if (negated) code.float_ops_.push_back(FloatOp{FloatCode::Not, op.target, op.target, 0, 0});
        if (i != 0)
            code.float_ops_.push_back(FloatOp{FloatCode::Or, scratch, scratch,
                                              static_cast<std::uint8_t>(scratch + 1), 0});
    }
    // In a pass, the last test decides at once.
    FloatOp& last = code.float_ops_.back();
    // Turns a comparison into the variant that branches by itself, by adding the distance from Lt
    // to LtIf. This relies on FloatCode listing the variants from LtIf on in the same order as the
    // comparisons from Lt to CaseBetween; a code inserted into one run needs its partner in the
    // other.
    if (last.code >= FloatCode::Lt && last.code <= FloatCode::CaseBetween)
        last.code = static_cast<FloatCode>(static_cast<std::uint8_t>(last.code) +
                                           (static_cast<std::uint8_t>(FloatCode::LtIf) -
                                            static_cast<std::uint8_t>(FloatCode::Lt)));
    code.float_ops_.push_back(FloatOp{FloatCode::End, 0, 0, 0, 0});
    step.float_value = scratch;
    // Counted from the start of the step's form, so for the first CASE the selector's own
    // operations are included. The count has to fit a byte and the form's position 16 bits, which
    // limits how many items a CASE can list.
    const std::size_t total = code.float_ops_.size() - step.float_first;
    if (total > 255 || code.float_ops_.size() > 0xffff) return false;
    step.float_count = static_cast<std::uint8_t>(total);
    return true;
}

// Gives the place of a literal among the registers of the float form, where the constants lie from
// kFloatConstantsAt on: the third constant is at kFloatConstantsAt + 2. The constant is shared
// with the number steps if they have it already. Beyond kMaxFloatConstants it has no place there,
// and the test fails.
bool BodyCode::Builder::literal_place(const ast::Expr& expression, std::uint8_t& place) {
    const std::optional<double> literal = numbers::literal_of(expression);
    if (!literal) return false;
    const double value = *literal;
    std::size_t i = 0;
    while (i < code.constants_.size() && std::bit_cast<std::uint64_t>(code.constants_[i].f) !=
                                             std::bit_cast<std::uint64_t>(value))
        ++i;
    if (i == code.constants_.size()) code.constants_.push_back(Number::floating(value));
    if (i >= kMaxFloatConstants) return false;
    place = static_cast<std::uint8_t>(kFloatConstantsAt + i);
    return true;
}

// Finds the slot of a variable that a loop condition names. A slot the body has already is taken
// as it is, without a second look at its symbol; only for a new one is a pseudo-variable turned
// away.
bool BodyCode::Builder::test_slot(const ast::Expr& expression, std::uint8_t& out) {
    const auto* variable = std::get_if<ast::Variable>(&expression.node);
    if (!variable) return false;
    const Symbol* symbol = interpreter.symbol(variable->name, true);
    if (!symbol) return false;
    for (std::size_t i = 0; i < code.slots_.size(); ++i) {
        if (code.slots_[i] == symbol) {
            out = static_cast<std::uint8_t>(i);
            return true;
        }
    }
    // A name the body does not have (a routine's parameter in `WHILE I <= N`) is read from a
    // slot of its own; not a pseudo-variable's, which would keep the body's code from running.
    return !symbol->reserved.load(std::memory_order_acquire) &&
           slot_of(variable->name, false, out);
}

// Gives the loop's condition a shape that the passes can test by themselves: a single comparison,
// several joined by AND and OR, or a form over doubles for anything more involved. If none of them
// fits, while_test_ is left untouched and no test is marked as present.
void BodyCode::Builder::add_while_test(const ast::Expr& condition, bool until,
                                       const ast::Statement* in) {
    const auto* binary = std::get_if<ast::Binary>(&condition.node);
    using Op = ast::BinaryOp;
    WhileTest test;
    test.until = until;
    // A body that copies cells runs the compound passes, whose code makes the copy at hand:
    // its one comparison is a compound test of one term.
    const bool copies =
        std::any_of(code.float_ops_.begin(), code.float_ops_.end(),
                    [](const FloatOp& op) { return op.code == FloatCode::CopyValue; });
    bool compared = false;
    if (binary && (binary->op == Op::And || binary->op == Op::Or || copies)) {
        compared = add_while_terms(condition, test);
        test.compound = true;
    } else if (binary) {
        WhileTest::Term term;
        // A single comparison is laid out in the test's own fields and not in its list of terms,
        // so `compound` stays off.
        compared = while_term(condition, term);
        test.op = term.op;
        test.slot = term.slot;
        test.against_slot = term.against_slot;
        test.other = term.other;
        test.value = term.value;
    }
    if (!compared) {
        // A try that failed halfway may have left terms or a set `compound` in the test, so the
        // float form starts from an empty one with just `until` carried over.
        test = WhileTest{};
        test.until = until;
        if (!add_while_form(condition, test, in)) return;
    }
    test.present = true;
    code.while_test_ = test;
}

// Compiles the condition like an IF's and leaves its operations behind those of the body, with
// their start and the place of the result noted in the test. If an operation does more than read
// or compute, everything added since the mark is cut off again and the loop keeps its own way of
// testing.
bool BodyCode::Builder::add_while_form(const ast::Expr& condition, WhileTest& test,
                                       const ast::Statement* in) {
    const Mark before = mark();
    // Nothing here runs a routine but the one-line FUNCTIONs worked out in place, given a
    // statement of the loop's file.
    statement = in;
    inline_calls = 0;
    frame_statements = 0;
    Step step;
    step.code = StatementCode::If;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    bool made = add_expression(condition, 0, step.value);
    if (made) {
        step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
        step.floats = floats_only(step);
        // The truth is kept for the passes to look at, not taken as an IF's branch.
        keep_condition = true;
        add_float_form(step);
        keep_condition = false;
        // The end of the table is checked too, so that the form's start still fits its 16 bits.
        made = step.float_count != 0 && frame_statements == 0 && code.float_ops_.size() < 0xffff;
    }
    // Only reads and arithmetic: the form runs after a pass's last statement, outside any
    // step, and what it cannot decide goes to the loop's own look at the condition.
    const auto reads_or_computes = [&](const FloatOp& op) {
        // This is a list of what is allowed: a FloatCode that is not named falls to the default
        // and is refused, so a new code stays out of loop conditions until someone adds it here.
        switch (op.code) {
            case FloatCode::LoadSlot:
                return !code.slots_[op.a]->reserved.load(std::memory_order_acquire);
            case FloatCode::LoadConstant:
            case FloatCode::Cell:
            case FloatCode::CellMember:
            case FloatCode::Member:
            case FloatCode::Cell2:
            case FloatCode::Cell2FirstUp:
            case FloatCode::Cell2FirstDown:
            case FloatCode::Cell2SecondUp:
            case FloatCode::Cell2SecondDown:
            case FloatCode::Shift:
            case FloatCode::Move:
            case FloatCode::Negate:
            case FloatCode::Not:
            case FloatCode::Apply:
            case FloatCode::SquareRoot:
            case FloatCode::Round:
            case FloatCode::Add:
            case FloatCode::Sub:
            case FloatCode::Mul:
            case FloatCode::Div:
            case FloatCode::And:
            case FloatCode::Or:
            case FloatCode::Mod:
            case FloatCode::IntDiv:
            case FloatCode::AddExact:
            case FloatCode::SubExact:
            case FloatCode::MulExact:
            case FloatCode::Lt:
            case FloatCode::Le:
            case FloatCode::Gt:
            case FloatCode::Ge:
            case FloatCode::Eq:
            case FloatCode::Ne:
            case FloatCode::Exact:
            case FloatCode::Measure:
            case FloatCode::MeasureCell:
                return true;
            default:
                return false;
        }
    };
    if (made) {
        const std::span<const FloatOp> form(code.float_ops_.data() + step.float_first,
                                            step.float_count);
        // The End that closes the form is checked by itself, as it is not one of the codes the
        // lambda lets through.
        made = form.back().code == FloatCode::End &&
               std::all_of(form.begin(), form.end() - 1, reads_or_computes);
    }
    if (!made) {
        restore(before);
        return false;
    }
    // The form runs as a compound test. form_calls keeps how many FUNCTIONs were worked out in
    // place in it, nested ones included.
    test.compound = true;
    test.form = true;
    test.form_calls = inline_calls;
    test.form_first = step.float_first;
    test.form_value = step.float_value;
    return true;
}

// Reads a comparison as a variable against a number or against another variable. Arithmetic, a
// cell or a number on both sides is refused; at the top of a condition that leads on to the float
// form. Slots added for a side stay even when the other side then fails.
bool BodyCode::Builder::while_term(const ast::Expr& comparison, WhileTest::Term& term) {
    const auto* binary = std::get_if<ast::Binary>(&comparison.node);
    if (!binary) return false;
    using Op = ast::BinaryOp;
    const Op op = binary->op;
    if (op != Op::Lt && op != Op::Le && op != Op::Gt && op != Op::Ge && op != Op::Eq &&
        op != Op::Ne)
        return false;
    term.op = op;
    if (test_slot(*binary->left, term.slot)) {
        if (const auto* number = std::get_if<ast::Number>(&binary->right->node))
            term.value = number->value;
        else if (test_slot(*binary->right, term.other))
            term.against_slot = true;
        else
            return false;
        return true;
    }
    // A number against a variable: the variable against the number, the comparison turned
    // round (which gives the same on every pair of doubles, NaN included).
    const auto* number = std::get_if<ast::Number>(&binary->left->node);
    if (!number || !test_slot(*binary->right, term.slot)) return false;
    term.value = number->value;
    term.op = op == Op::Lt   ? Op::Gt
              : op == Op::Le ? Op::Ge
              : op == Op::Gt ? Op::Lt
              : op == Op::Ge ? Op::Le
                             : op;
    return true;
}

// Writes the condition in postfix order: both sides first, then their operator. (A > 0 AND B < 5)
// OR C = 1 gives the order 0, 1, kAnd, 2, kOr, with the comparisons kept as terms 0, 1 and 2. n
// terms make n - 1 operators, so `order` needs room for 2 * kMaxTerms - 1 entries.
bool BodyCode::Builder::add_while_terms(const ast::Expr& condition, WhileTest& test) {
    const auto* binary = std::get_if<ast::Binary>(&condition.node);
    if (binary && (binary->op == ast::BinaryOp::And || binary->op == ast::BinaryOp::Or)) {
        if (!add_while_terms(*binary->left, test) || !add_while_terms(*binary->right, test))
            return false;
        test.order[test.length++] =
            binary->op == ast::BinaryOp::And ? WhileTest::kAnd : WhileTest::kOr;
        return true;
    }
    // The limit is checked before the term is filled, so nothing is written past the last place.
    if (test.terms == WhileTest::kMaxTerms || !while_term(condition, test.term[test.terms]))
        return false;
    test.order[test.length++] = test.terms++;
    return true;
}

// Takes EXIT DO, EXIT FOR and EXIT WHILE alike, without looking at which loop they mean;
// add_statement comes here only while `exits` is set. The step is pushed last, so a refusal leaves
// nothing behind.
bool BodyCode::Builder::add_exit_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    if (!statement.kind.get_if<ast::ExitDo>() && !statement.kind.get_if<ast::ExitFor>() &&
        !statement.kind.get_if<ast::ExitWhile>())
        return false;
    if (code.float_ops_.size() >= 0xffff) return false;
    Step step;
    step.code = StatementCode::Exit;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    // Its whole float form ends a plain pass.
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    step.float_count = 1;
    code.float_ops_.push_back(FloatOp{FloatCode::Exit, 0, 0, 0, 0});
    code.steps_.push_back(step);
    return true;
}

// Swaps a callee's pure frame for its nested form when a whole number is passed to a parameter
// that the callee does more with than compare. The builder is const here, but the code it refers
// to is not: the call site is changed in place. Sites with slot code, with no pure frame or with
// the nested form already are left alone.
void BodyCode::Builder::take_integers(const Instruction& call,
                                      const std::array<bool, kMaxRegisters>& logical,
                                      const std::array<bool, kMaxRegisters>& whole) const {
    CallSite& site = code.calls_[call.b.index];
    if (!site.frame || !site.frame->pure() || site.frame->nested_form()) return;
    bool integers = false;
    for (std::size_t j = 0; j < call.key; ++j) {
        const std::size_t at = call.a.index + j;
        // The nested form compares nothing as a double: a truth would stop the step there.
        if (logical[at]) return;
        integers = integers || (whole[at] && !site.frame->compared_only(j));
    }
    if (!integers) return;
    // The pure body's nested form gives the same, an Integer given kept as one, with as many
    // statements counted (the step's count was the pure body's).
    const FrameCode* nested = FrameCode::nested_of(*site.routine, interpreter);
    // A nested form that counts more statements than the pure one is not taken, because the step
    // was checked and counted with the pure body's number.
    if (nested && nested->pure_statements() <= site.frame->pure_statements()) site.frame = nested;
}

// Decides whether the step gives the same over doubles as over the general numbers. It follows the
// instructions in order, notes for each register whether it holds a truth or a whole number, and
// says no where doubles could differ: (A > B) + 1 fails because a truth goes into an addition. It
// also sets `whole` on the step and whole_arithmetic on the builder.
bool BodyCode::Builder::floats_only(Step& step) const {
    whole_arithmetic = false;
    // Per register: it holds a comparison's or logic's truth, or a whole number (the Integer
    // of a `\` or MOD). Both are Integers that the doubles hold exactly; an operation may take
    // one where it gives on the double what it gives on the Integer.
    std::array<bool, kMaxRegisters> logical{};
    std::array<bool, kMaxRegisters> whole{};
    const auto takes = [](const std::array<bool, kMaxRegisters>& kind, Operand operand) {
        return operand.source == Source::Register && kind[operand.index];
    };
    for (std::size_t i = step.first; i < step.first + step.count; ++i) {
        const Instruction& instruction = code.instructions_[i];
        bool logic = false;
        bool gives_whole = false;
        switch (instruction.code) {
            case Code::Not:
                logic = true;
                break;
            case Code::Combine: {
                using Op = ast::BinaryOp;
                const Op op = instruction.op;
                const bool a_whole = takes(whole, instruction.a);
                const bool b_whole = takes(whole, instruction.b);
                if (op == Op::IntDiv || op == Op::Mod) {
                    // Both operands are taken as whole numbers: the same on an Integer as on
                    // its double.
                    if (takes(logical, instruction.a) || takes(logical, instruction.b))
                        return false;
                    gives_whole = true;
                    break;
                }
                const bool arithmetic = op == Op::Add || op == Op::Sub || op == Op::Mul;
                // Whatever is neither + - * nor a division counts as giving a truth: the
                // comparisons, AND and OR. Division gives neither a truth nor a whole number here,
                // even for two whole operands.
                logic = !arithmetic && op != Op::Div;
                if (!logic && (takes(logical, instruction.a) || takes(logical, instruction.b)))
                    return false;
                // An Integer beside a Float is taken as its double; + - * of two whole numbers
                // give one, which the float form keeps exact below 2^53 (see allow_integers).
                if (arithmetic && a_whole && b_whole) gives_whole = whole_arithmetic = true;
                break;
            }
            case Code::Measure:
            case Code::MeasureCell:
                // LEN and ASC give Integers, which the doubles hold exactly.
                gives_whole = true;
                break;
            case Code::Negate:
            case Code::Apply:
            case Code::Round:
            case Code::Move:
                if (takes(logical, instruction.a) && instruction.code != Code::Move) return false;
                // ABS of a whole number is the whole number's ABS (see allow_integers).
                if (takes(whole, instruction.a) && instruction.code == Code::Apply &&
                    code.calls_[instruction.b.index].function == absolute_function()) {
                    gives_whole = true;
                    break;
                }
                // So is the negation of one that the step keeps (its double's negation: a zero
                // kept is the Integer 0, never a negative zero taken on).
                if (takes(whole, instruction.a) && instruction.code == Code::Negate &&
                    i + 1 == step.first + step.count && step.value.source == Source::Register &&
                    step.value.index == instruction.target) {
                    gives_whole = true;
                    break;
                }
                // The other uses of a whole number are refused, as no rule above shows that the
                // double gives the same as the Integer.
                if (takes(whole, instruction.a)) return false;
                // A rounding function's result is whole, so + - * of two such results counts as
                // whole arithmetic.
                gives_whole = instruction.code == Code::Round;
                break;
            case Code::CallFrame:
                // The arguments are bound as they are: a truth or a whole number would be an
                // Integer there, which only a parameter the callee just compares takes as its
                // double, and a nested form as the Integer it is.
                take_integers(instruction, logical, whole);
                for (std::size_t j = 0; j < instruction.key; ++j) {
                    const Operand argument{Source::Register,
                                           static_cast<std::uint8_t>(instruction.a.index + j)};
                    if ((takes(logical, argument) || takes(whole, argument)) &&
                        !compared_argument(instruction.b.index, j) &&
                        (takes(logical, argument) || !nested_argument(instruction.b.index)))
                        return false;
                }
                break;
            default:
                break;
        }
        if (logic && step.code != StatementCode::If) {
            // A truth that the step keeps (the value its last instruction gives) is the
            // Integer 1 or 0 the general way stores, which its double holds exactly.
            const bool kept =
                i + 1 == step.first + step.count && step.code == StatementCode::Assign &&
                step.value.source == Source::Register && step.value.index == instruction.target;
            // F = A > B passes. F = A > B AND C > D fails at its first comparison, because that is
            // not the step's last instruction. The same condition in an IF is not held to this
            // rule.
            if (!kept) return false;
            gives_whole = true;
        }
        // Both marks are set anew for each instruction, since registers are used again: what
        // counts is the kind of the latest value in the target.
        logical[instruction.target] = logic;
        whole[instruction.target] = gives_whole;
    }
    // A value that is kept (stored or returned) keeps its kind: a whole number is kept as the
    // Integer it is. A condition is a truth either way.
    step.whole = step.code != StatementCode::If && takes(whole, step.value);
    return true;
}

// Picks the way to store by the target's shape: a variable, a cell, a member of a cell or a member
// of a variable. Anything deeper is refused. Only a variable's slot is marked as written; storing
// into a cell or a member changes what the container holds and leaves the variable itself in
// place.
bool BodyCode::Builder::add_target(const ast::LValue& target, Step& step) {
    if (const auto* variable = std::get_if<ast::LValue::Variable>(&target.node)) {
        step.code = StatementCode::Assign;
        return slot_of(variable->name, true, step.target);
    }
    // The cell's index goes above the value's register.
    if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target.node)) {
        const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node);
        step.code = StatementCode::StoreCell;
        step.pair = cell->indices.size() == 2;
        // Both indices start from register 1, and a null base is checked first: A(I)(J) has no
        // plain variable under its last subscript.
        return base && cell_of(base->name, cell->indices, 1, step.target, step.cell, &step.cell2);
    }
    const auto* member = std::get_if<ast::LValue::Member>(&target.node);
    if (!member || !key_of(member->member, step.key)) return false;
    if (const auto* cell = std::get_if<ast::LValue::Subscript>(&member->base->node)) {
        const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node);
        step.code = StatementCode::StoreCellMember;
        // No place is given for a second index, so storing to A(I, J).K is refused, just as
        // reading it is.
        return base && cell_of(base->name, cell->indices, 1, step.target, step.cell);
    }
    const auto* base = std::get_if<ast::LValue::Variable>(&member->base->node);
    step.code = StatementCode::StoreMember;
    return base && dotted(member->flat) && slot_of(base->name, false, step.target);
}

// Lowers the statements in order, and one that cannot be lowered fails the whole block. There is
// no undoing here; that is left to whoever set a mark.
bool BodyCode::Builder::add_block(const ast::Block& block) {
    // The first block to arrive is the body itself, as nested blocks come through here later.
    // add_pass_tree_statement uses this to refuse statements that stand directly in the body.
    if (!top_block) top_block = &block;
    for (std::size_t i = 0; i < block.size(); ++i)
        if (!add_statement(block, static_cast<std::uint32_t>(i))) return false;
    return true;
}

bool BodyCode::Builder::runs_nothing(const ast::Expr& expression) {
    return core::runs_nothing(expression, interpreter);
}

// Leaves a whole expression to the tree walker as one instruction with its result in `free`. Only
// a pointer to the expression is kept, so the syntax tree has to outlive the code.
bool BodyCode::Builder::add_tree(const ast::Expr& expression, std::uint8_t free, Operand& out) {
    if (code.trees_.size() == 256) return false;
    Instruction step;
    step.code = Code::Tree;
    step.target = free;
    step.a.index = static_cast<std::uint8_t>(code.trees_.size());
    code.trees_.push_back(&expression);
    out = Operand{Source::Register, free};
    return emit(step);
}

// Lowers a call over Values. Each argument gets its own starting register from `free` up, and
// their operands are stored as one run in arguments_. An argument that may itself run a routine is
// refused, and the caller then leaves the call to the tree walker or gives up the step.
bool BodyCode::Builder::add_invoke(const ast::Name& name, std::span<const ast::Expr> args,
                                   std::uint8_t free, Operand& out) {
    if (code.invokes_.size() == 256 || code.arguments_.size() + args.size() > 0xffff ||
        free + args.size() > kMaxRegisters)
        return false;
    for (const ast::Expr& arg : args)
        if (!runs_nothing(arg)) return false;
    InvokeSite site{&name, args, static_cast<std::uint16_t>(code.arguments_.size())};
    // The arguments' places are kept apart from arguments_ while they are compiled: an argument
    // may hold a call of its own.
    std::array<Operand, kMaxRegisters> places;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!add_value(args[i], static_cast<std::uint8_t>(free + i), places[i])) return false;
    // Taken again after the arguments are lowered, since a call among them has put its own
    // operands into the table. If the first look gave 5 and an inner call added two, this call's
    // run starts at 7.
    site.first = static_cast<std::uint16_t>(code.arguments_.size());
    code.arguments_.insert(code.arguments_.end(), places.begin(), places.begin() + args.size());
    Instruction call;
    call.code = Code::Invoke;
    call.target = free;
    call.a.index = static_cast<std::uint8_t>(code.invokes_.size());
    code.invokes_.push_back(site);
    out = Operand{Source::Register, free};
    return emit(call);
}

bool BodyCode::Builder::add_value_leaf(const ast::Expr& expression, std::uint8_t free,
                                       Operand& out) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Variable: {
            // Read when the tree walker reads it, through its general read: a call later in the
            // statement may change it.
            if (code.names_.size() == 256) return add_tree(expression, free, out);
            Instruction load;
            load.code = Code::Load;
            load.target = free;
            load.a.index = static_cast<std::uint8_t>(code.names_.size());
            code.names_.push_back(&std::get_if<ast::Variable>(&node)->name);
            out = Operand{Source::Register, free};
            return emit(load);
        }
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            // A name without a routine may be an array, and a wrong number of arguments has to be
            // reported. Both go to the tree walker, whose general call does the element read and
            // the report.
            const Callable* found = interpreter.find_routine(call.name);
            const bool counted =
                found && (found->variadic || found->params.size() == call.args.size());
            const Mark before = mark();
            if (counted && add_invoke(call.name, call.args, free, out)) return true;
            restore(before);
            return add_tree(expression, free, out);
        }
        default:
            return add_tree(expression, free, out);
    }
}

// Fixes how many instructions belong to the step and how many registers they write: targets 0, 1
// and 0 need 2. It counts up to the end of the table, so it has to run before a block's statements
// add instructions of their own.
void BodyCode::Builder::finish(Step& step) {
    step.count = static_cast<std::uint16_t>(code.instructions_.size() - step.first);
    std::uint8_t registers = 0;
    for (std::size_t i = step.first; i < code.instructions_.size(); ++i)
        registers = std::max<std::uint8_t>(registers, code.instructions_[i].target + 1);
    step.registers = registers;
}

// Lowers a routine's statement over Values when it has no number form: assignment, RETURN, CALL or
// an IF without ELSEIF. add_statement tries this in routines only.
bool BodyCode::Builder::add_value_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    Step step;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.values = true;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
        if (!add_value(assignment->value, 0, step.value)) return false;
        // Only the value is lowered. Of the target the step keeps no more than whether it is a
        // plain variable, so the rest has to be read from the statement it points to.
        step.code = std::holds_alternative<ast::LValue::Variable>(assignment->target.node)
                        ? StatementCode::Assign
                        : StatementCode::StoreCell;
    } else if (const auto* ret = statement.kind.get_if<ast::Return>()) {
        if (code.nested_ || (ret->value && !add_value(*ret->value, 0, step.value))) return false;
        step.code = StatementCode::Return;
        step.has_value = ret->value.has_value();
    } else if (const auto* call = statement.kind.get_if<ast::CallBasic>()) {
        const Callable* found = interpreter.find_routine(call->name);
        if (!found || (!found->variadic && found->params.size() != call->args.size()) ||
            !add_invoke(call->name, call->args, 0, step.value))
            return false;
        step.code = StatementCode::Call;
    } else if (const auto* choice = statement.kind.get_if<ast::If>()) {
        // An IF with ELSEIF clauses is refused, and add_statement then gives it to the tree walker
        // as one step.
        if (!choice->elseif_clauses.empty() || !add_value(choice->condition, 0, step.value))
            return false;
        step.code = StatementCode::If;
        // Before the blocks are added, so that `count` and `registers` cover the condition alone.
        finish(step);
        const std::size_t at = code.steps_.size();
        code.steps_.push_back(step);
        if (!add_block(choice->then_block)) return false;
        code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
        if (choice->else_block) {
            if (!add_block(*choice->else_block)) return false;
            code.steps_[at].else_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1 -
                                                                    code.steps_[at].then_count);
        }
        return true;
    } else {
        return false;
    }
    finish(step);
    code.steps_.push_back(step);
    return true;
}

// Lowers a CALL of a routine that has slot code without loops, binding each argument to a slot, a
// constant or a small computation. The site is built aside and pushed at the end. A refusal on the
// way can leave added slots and constants, which add_statement cuts off.
bool BodyCode::Builder::add_slot_call_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    const auto* call = statement.kind.get_if<ast::CallBasic>();
    if (!call || interpreter.has_namespace() || code.calls_.size() == 255 ||
        code.slot_calls_.size() == 255)
        return false;
    const Callable* callee = interpreter.find_routine(call->name);
    // A NAMESPACE's SUB by its dotted name: its plain twin, which resolve checks again.
    const Callable* dotted = callee && callee->dotted ? callee : nullptr;
    // Without a twin `callee` becomes null, and the check below turns the statement away.
    if (dotted) callee = namespace_free_twin(*dotted, call->args.size(), interpreter);
    SlotCallSite site;
    if (!callee || callee->is_builtin || callee->dotted ||
        call->args.size() != callee->params.size() || call->args.size() > site.arguments.size())
        return false;
    const SlotCall* slots = SlotCall::of(*callee, interpreter);
    // Slot code with loops in it is not called from here; the statement may still be taken as one
    // for the tree walker.
    if (!slots || slots->parameters() != call->args.size() || slots->has_loops()) return false;
    site.routine = callee;
    site.code = slots;
    for (std::size_t i = 0; i < call->args.size(); ++i) {
        const ast::Expr& argument = call->args[i];
        if (const auto* variable = std::get_if<ast::Variable>(&argument.node)) {
            // A BYREF parameter given a variable writes it back; not the one the routine's
            // own name is, which the general call writes before it reads the result.
            const bool by_ref = callee->params[i].by_ref;
            std::uint8_t slot;
            if (!slot_of(variable->name, by_ref, slot) ||
                (by_ref && code.slots_[slot] == callee->result_symbol))
                return false;
            site.arguments[i] = Operand{Source::Slot, slot};
            if (by_ref) site.passing[i] = Passing::Reference;
        } else if (const auto* binary = std::get_if<ast::Binary>(&argument.node)) {
            // Arithmetic (`I MOD 10`), worked out by its compiled form as the call starts.
            if (i >= site.computed.size() || !runs_nothing(argument)) return false;
            // The value has no register yet when the step is lowered. The expression itself is
            // kept in `computed`, and `computes` tells the call that there is something to work
            // out.
            site.arguments[i] = Operand{Source::Register, 0};
            site.computed[i] = binary;
            site.computes = true;
        } else if (ast::expr_kind(argument.node) != ast::ExprKind::Number ||
                   !add_expression(argument, 0, site.arguments[i])) {
            return false;
        }
    }
    // Finds one variable given to two BYREF parameters, as in CALL SWAP(A, A), and marks both as
    // shared. Comparing the index alone is enough: an argument passed by reference is always a
    // slot here, and a variable has one slot.
    for (std::size_t i = 0; i < call->args.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (site.passing[i] != Passing::Value && site.passing[j] != Passing::Value &&
                site.arguments[i].index == site.arguments[j].index) {
                site.passing[i] = Passing::SharedReference;
                site.passing[j] = Passing::SharedReference;
            }
    Step step;
    step.code = StatementCode::CallSlots;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    // The index the site is about to get, so the push further down has to be the next one made to
    // slot_calls_.
    step.target = static_cast<std::uint8_t>(code.slot_calls_.size());
    // Its form in a pass: the call, and on to the next statement.
    if (code.float_ops_.size() < 0xffff) {
        step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
        step.float_count = 1;
        code.float_ops_.push_back(FloatOp{FloatCode::CallSlots, 0, 0, 0, 0});
    }
    // Records the name and the routine it stood for, as the other calls do, with the NAMESPACE's
    // own SUB beside the twin when the name was dotted.
    code.calls_.push_back(CallSite{nullptr, callee, &call->name});
    code.calls_.back().dotted = dotted;
    code.slot_calls_.push_back(site);
    code.steps_.push_back(step);
    return true;
}

// Takes a statement as it stands: the step holds where to find it and no instructions, and the
// tree walker executes it. The only thing that can fail is the limit on steps, so in a routine
// this is the last resort that takes any kind of statement.
bool BodyCode::Builder::add_tree_statement(const ast::Block& block, std::uint32_t index) {
    if (code.steps_.size() == kMaxRoutineStatements) return false;
    Step step;
    step.code = StatementCode::Tree;
    step.statement = &block[index];
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    code.steps_.push_back(step);
    return true;
}

bool BodyCode::Builder::add_pass_tree_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    // Statements that neither jump nor leave a block, so the pass goes on after them; a wait
    // lets other contexts have the turn, after which the steps resolve their slots again. So
    // does a CALL that no slot code takes (`IF HIT THEN CALL EXPLODE(I)`): whatever the routine
    // changed (variables, routines, the loop's own variable) is found again, and an EXIT it left
    // for the loop or a stop ends the pass as the tree walker's would.
    if (code.nested_ || &block == top_block || code.float_ops_.size() >= 0xffff ||
        (!statement.kind.get_if<ast::Delay>() && !statement.kind.get_if<ast::Yield>() &&
         !statement.kind.get_if<ast::Print>() && !statement.kind.get_if<ast::CallBasic>()))
        return false;
    if (!add_tree_statement(block, index)) return false;
    Step& step = code.steps_.back();
    // The form is the single operation that an EXIT has too: the plain pass ends at it. The step's
    // own code, Tree here, tells the two cases apart.
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    step.float_count = 1;
    code.float_ops_.push_back(FloatOp{FloatCode::Exit, 0, 0, 0, 0});
    return true;
}

// Makes steps of labels and GOTOs in a routine's body. A label does nothing by itself but needs a
// step, so that a jump has a place to arrive at. add_statement tries this before setting its mark,
// which works because nothing is added before the statement's kind is known.
bool BodyCode::Builder::add_jump_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    Step step;
    if (statement.kind.get_if<ast::Label>())
        step.code = StatementCode::Label;
    else if (statement.kind.get_if<ast::Goto>())
        step.code = StatementCode::Goto;
    else
        return false;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    // Its whole float form, for a plain run of the body.
    if (code.float_ops_.size() < 0xffff) {
        // Without room in the table the step is still pushed, only with no form for a run over
        // doubles.
        step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
        step.float_count = 1;
        code.float_ops_.push_back(FloatOp{
            step.code == StatementCode::Label ? FloatCode::Label : FloatCode::Jump, 0, 0, 0, 0});
    }
    code.steps_.push_back(step);
    return true;
}

// The body's slots, routine checks and float forms, as the text steps ask for them.
class BodyCode::Builder::TextSlots final : public TextSteps::Slots {
  public:
    explicit TextSlots(Builder& builder) : builder_(builder) {}
    bool slot(const ast::Name& name, bool written, std::uint8_t& out) override {
        // The last argument allows names ending in $, which slot_of refuses to the number
        // statements.
        return builder_.slot_of(name, written, out, true);
    }
    bool keep_routine(const ast::Name& name, const Callable* routine) override {
        // At the limit the text step is refused, as a routine it relies on could not be recorded
        // with the others.
        if (builder_.code.calls_.size() == 255) return false;
        builder_.code.calls_.push_back(CallSite{nullptr, routine, &name});
        return true;
    }
    bool number_place(const ast::Expr& expression, std::uint8_t& place) override {
        return builder_.add_text_number(expression, place);
    }
    bool holds_text(const ast::Expr& expression) override {
        return builder_.holds_text(expression);
    }

  private:
    Builder& builder_;
};

// Puts a number that stands inside a text statement into the text step's form, and gives the place
// where its value will be. A failure is cut back to where it began, so the text step can go on or
// fail without leftovers from it.
bool BodyCode::Builder::add_text_number(const ast::Expr& expression, std::uint8_t& place) {
    // One register above text_free has to exist too.
    if (std::size_t{text_free} + 1 >= kMaxRegisters) return false;
    const Mark before = mark();
    Step form;
    // As a condition's: its value is taken as a number whatever its kind.
    form.code = StatementCode::If;
    form.first = static_cast<std::uint16_t>(code.instructions_.size());
    if (!add_expression(expression, text_free, form.value)) {
        restore(before);
        return false;
    }
    form.count = static_cast<std::uint16_t>(code.instructions_.size() - form.first);
    // The form is made with keep_condition on: the text operation needs the number itself in its
    // place, not a branch on whether it is true.
    form.floats = floats_only(form);
    keep_condition = true;
    add_float_form(form);
    keep_condition = false;
    if (form.float_count == 0) {
        restore(before);
        return false;
    }
    code.float_ops_.pop_back();  // its End: the text step's own operation follows
    place = form.float_value;
    // Moves the first free register above those just used, so that a second number in the same
    // statement cannot overwrite the first: targets 0 and 1 raise text_free from 0 to 2.
    for (std::size_t i = form.first; i < code.instructions_.size(); ++i)
        text_free = std::max<std::uint8_t>(text_free, code.instructions_[i].target + 1);
    return true;
}

// Lowers a statement over texts: an assignment, a SELECT CASE or an IF. The text work is described
// in texts_, and the step's float form ends in one operation that refers to it.
bool BodyCode::Builder::add_text_statement(const ast::Block& block, std::uint32_t index) {
    const ast::Statement& statement = block[index];
    TextSlots slots(*this);
    text_free = 0;
    Step step;
    step.statement = &statement;
    step.block = &block;
    step.index = index;
    step.first = static_cast<std::uint16_t>(code.instructions_.size());
    // Noted before texts_ sees the statement, since the numbers in it append their operations
    // through TextSlots. Those belong to the form and have to lie between this position and the
    // closing text operation.
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
        const int store = code.texts_.add_store(*assignment, slots, interpreter);
        const FloatCode form = store >= 0 && code.texts_.cell_store_form(store)
                                   ? FloatCode::TextCellStore
                                   : FloatCode::TextStore;
        // A negative index means that the text steps cannot take the assignment. The operation's
        // own index is 0 for a store, and the store is found through the step's target set below.
        if (store < 0 || !end_text_form(step, form, 0)) return false;
        TextSteps::CellRead read;
        if (form == FloatCode::TextCellStore && code.texts_.cell_read_form(store, read)) {
            // When the value is itself a cell read, its array and index go straight into the
            // operation, and kCellRead in `target` says that the other fields hold them.
            FloatOp& op = code.float_ops_.back();
            op.target = kCellRead;
            op.a = read.array;
            op.b = read.index;
            op.number = read.placed;
            op.key = read.variable;
        }
        step.code = StatementCode::Text;
        step.target = static_cast<std::uint8_t>(store);
        code.steps_.push_back(step);
        return true;
    }
    if (const auto* select = statement.kind.get_if<ast::SelectCase>()) {
        const std::size_t first = code.steps_.size();
        // The CASEs are first lowered as a chain of tests that is complete without what follows.
        // The rest only collects them into a switch, so giving up on that still returns true.
        if (select->cases.empty() || !add_text_cases(step, *select, 0)) return false;
        // Each CASE's test step, the step its body starts at, and CASE ELSE's body.
        std::array<TextSteps::Arm, 64> arms;
        std::size_t count = 0;
        std::size_t at = first;
        std::uint16_t otherwise = TextSteps::kOtherwise;
        for (;;) {
            const Step& test = code.steps_[at];
            if (count == arms.size()) return true;  // no switch: the tests run one by one
            // The closing operation of a test holds its condition's index in `a`, as end_text_form
            // put it there. A CASE without statements has no first step to go to and is marked
            // with kOtherwise.
            arms[count++] = TextSteps::Arm{
                code.float_ops_[test.float_first + test.float_count - 1].a,
                test.then_count != 0 ? static_cast<std::uint16_t>(at + 1) : TextSteps::kOtherwise};
            // Follows the chain through the ELSE branches: a test at step 3 with two steps in its
            // body has the next one at 3 + 1 + 2 = 6.
            const std::size_t after_then = at + 1 + test.then_count;
            if (test.else_count == 0) break;
            // A step that is not chained is no further CASE but the first statement of CASE ELSE,
            // and the chain ends there.
            if (!code.steps_[after_then].chained) {
                otherwise = static_cast<std::uint16_t>(after_then);
                break;
            }
            at = after_then;
        }
        code.texts_.make_switch(std::span(arms.data(), count), otherwise);
        // A switch's first test finds the CASE in one go, with the cell forms' call.
        FloatOp& first_test =
            code.float_ops_[code.steps_[first].float_first + code.steps_[first].float_count - 1];
        // Only the first test is turned into the switch. The tests of the other CASEs stay in the
        // code as they were made.
        if (code.texts_.switch_form(first_test.a)) {
            first_test.code = FloatCode::TextSwitch;
            const int selector = code.texts_.selector_slot(first_test.a);
            if (selector >= 0) {
                first_test.target = kSwitchOnSlot;
                first_test.b = static_cast<std::uint8_t>(selector);
            }
        }
        return true;
    }
    const auto* choice = statement.kind.get_if<ast::If>();
    if (!choice) return false;
    return add_text_branch(step, choice->condition, choice->then_block, choice->elseif_clauses,
                           choice->else_block);
}

// Lays its steps out as add_branch does, but tests texts. An ELSEIF may lead back to add_branch
// and from there to here, so one chain can mix tests of texts and of numbers. The step limit is
// not checked for the own test: add_statement or the link before has done it.
bool BodyCode::Builder::add_text_branch(Step step, const ast::Expr& condition,
                                        const ast::Block& then_block,
                                        std::span<const ast::ElseIfClause> elseifs,
                                        const std::optional<ast::Block>& else_block) {
    TextSlots slots(*this);
    text_free = 0;
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    const int made = code.texts_.add_condition(condition, slots, interpreter);
    const FloatCode form = made >= 0 && code.texts_.cell_test_form(made) ? FloatCode::TextCellTest
                                                                         : FloatCode::TextTest;
    // The condition's index goes into the closing operation, since a test step has no other field
    // pointing to its texts.
    if (made < 0 || !end_text_form(step, form, made)) return false;
    step.code = StatementCode::If;
    step.text = true;
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    if (!add_block(then_block)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    // The ELSEIF clauses are the ELSE branch, as add_branch makes them: each a chained test of
    // texts or of numbers.
    bool has_else = true;
    if (!elseifs.empty()) {
        Step next;
        next.statement = step.statement;
        next.block = step.block;
        next.index = step.index;
        next.chained = true;
        next.first = static_cast<std::uint16_t>(code.instructions_.size());
        if (code.steps_.size() == kMaxStatements) return false;
        const ast::ElseIfClause& clause = elseifs.front();
        const Mark before = mark();
        const auto of_texts = [&] {
            return add_text_branch(next, clause.condition, clause.block, elseifs.subspan(1),
                                   else_block);
        };
        const auto of_numbers = [&] {
            // add_branch sets only frame_statements back itself, so the count of in-place calls
            // has to start over here, or it would include those of the THEN block's last
            // statement.
            inline_calls = 0;
            return add_branch(next, clause.condition, clause.block, elseifs.subspan(1), else_block);
        };
        // This decides only which kind is tried first. If it was wrong, the other kind is tried
        // from the same mark.
        const bool texts = text_condition(clause.condition);
        if (!(texts ? of_texts() : of_numbers())) {
            restore(before);
            if (!(texts ? of_numbers() : of_texts())) return false;
        }
    } else if (else_block) {
        if (!add_block(*else_block)) return false;
    } else {
        has_else = false;
    }
    if (has_else)
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    return true;
}

// Tells whether an expression looks like a text, from a trailing $ or from what the variable holds
// at this moment. The value may be of another kind later, so this is a hint and not a guarantee.
// It only peeks and runs nothing. While a namespace is current it says no to everything.
bool BodyCode::Builder::holds_text(const ast::Expr& expression) {
    if (interpreter.has_namespace()) return false;
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::String:
            return true;
        case ast::ExprKind::Variable: {
            const ast::Name& name = std::get_if<ast::Variable>(&node)->name;
            if (name.view().ends_with('$')) return true;
            const Value* value = interpreter.peek_variable(name);
            return value && value->is_string();
        }
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            // A routine's call is judged by its name alone, since finding out what it gives would
            // mean calling it.
            if (interpreter.find_routine(call.name)) return call.name.view().ends_with('$');
            if (call.args.size() != 1) return false;
            // An array's cells hold texts when its first one does.
            const Value* array = interpreter.peek_variable(call.name);
            if (!array || !array->is_array()) return false;
            // Cell 0 is looked at for the whole array. An empty array or one that needs more
            // indices has no such cell to show, and the answer is then no.
            const std::int64_t first = 0;
            const Value* cell =
                array->peek_element_unshared(std::span<const std::int64_t>(&first, 1));
            return cell && cell->is_string();
        }
        default:
            return false;
    }
}

// One side that holds a text is enough. The range check relies on the comparisons standing
// together in BinaryOp, from Eq to Ge.
bool BodyCode::Builder::compares_texts(const ast::Binary& test) {
    return test.op >= ast::BinaryOp::Eq && test.op <= ast::BinaryOp::Ge &&
           (holds_text(*test.left) || holds_text(*test.right));
}

// For AND and OR one comparison of texts on either side is enough, so IF N > 0 AND A$ = "X" is
// tried as a text condition first.
bool BodyCode::Builder::text_condition(const ast::Expr& condition) {
    const auto* test = std::get_if<ast::Binary>(&condition.node);
    if (!test) return false;
    if (test->op == ast::BinaryOp::And || test->op == ast::BinaryOp::Or)
        return text_condition(*test->left) || text_condition(*test->right);
    return compares_texts(*test);
}

// Looks at an IF's condition and an assignment's value. Other statements, SELECT CASE among them,
// are tried as number steps first and come to the text steps when that fails.
bool BodyCode::Builder::text_statement_first(const ast::Statement& statement) {
    if (const auto* choice = statement.kind.get_if<ast::If>())
        return text_condition(choice->condition);
    const auto* assignment = statement.kind.get_if<ast::Assignment>();
    return assignment && holds_text(assignment->value);
}

// Closes a text step's form with the operation that does the text work; no End follows it. The 1
// in the total stands for that operation, which is not in the table yet. Nothing is pushed when
// the count would not fit its byte or the table is full.
bool BodyCode::Builder::end_text_form(Step& step, FloatCode last, int index) {
    const std::size_t total = code.float_ops_.size() + 1 - step.float_first;
    if (total > 255 || code.float_ops_.size() >= 0xffff) return false;
    code.float_ops_.push_back(FloatOp{last, 0, static_cast<std::uint8_t>(index), 0, 0});
    step.float_count = static_cast<std::uint8_t>(total);
    return true;
}

bool BodyCode::Builder::add_text_cases(Step step, const ast::SelectCase& select,
                                       std::size_t clause) {
    // As add_cases: each CASE after the first is a chained test in the ELSE branch of the one
    // before, CASE ELSE the last one's ELSE branch; a test that gives way gives the whole
    // SELECT to the tree walker.
    TextSlots slots(*this);
    // Each CASE has a form of its own that computes its numbers afresh, so the registers can start
    // from 0 again.
    text_free = 0;
    const ast::CaseClause& tested = select.cases[clause];
    step.float_first = static_cast<std::uint16_t>(code.float_ops_.size());
    const int made = code.texts_.add_case(select.selector, tested, slots, interpreter);
    // The limit is checked here because the further CASEs do not pass through add_statement.
    if (made < 0 || code.steps_.size() == kMaxStatements ||
        !end_text_form(step, FloatCode::TextTest, made))
        return false;
    step.code = StatementCode::If;
    step.text = true;
    step.select = true;
    const std::size_t at = code.steps_.size();
    code.steps_.push_back(step);
    // The body is lowered through add_block, so it may hold statements of any form, another SELECT
    // included.
    if (!add_block(tested.body)) return false;
    code.steps_[at].then_count = static_cast<std::uint16_t>(code.steps_.size() - at - 1);
    bool has_else = true;
    if (clause + 1 < select.cases.size()) {
        Step next;
        next.statement = step.statement;
        next.block = step.block;
        next.index = step.index;
        next.chained = true;
        next.first = static_cast<std::uint16_t>(code.instructions_.size());
        if (!add_text_cases(next, select, clause + 1)) return false;
    } else if (select.case_else) {
        if (!add_block(*select.case_else)) return false;
    } else {
        has_else = false;
    }
    if (has_else)
        code.steps_[at].else_count =
            static_cast<std::uint16_t>(code.steps_.size() - at - 1 - code.steps_[at].then_count);
    return true;
}

// Lowers a builtin that gives a number for a text, such as LEN(A$), into one read from a variable
// or from a cell with one index. Any other argument, a joined text for instance, is refused and
// the statement is tried in another form. The result is an Integer, which floats_only counts as a
// whole number.
bool BodyCode::Builder::add_measure(const ast::Call& call, const Callable& builtin,
                                    TextMeasure measure, std::uint8_t free, Operand& out) {
    const int made = code.texts_.add_measure(measure);
    if (made < 0 || code.calls_.size() == 255) return false;
    Instruction read;
    read.target = free;
    // Here `key` is the index of the measure in texts_ and not that of a member's key.
    read.key = static_cast<std::uint8_t>(made);
    read.a.source = Source::Slot;
    const ast::Expr& argument = call.args[0];
    if (const auto* variable = std::get_if<ast::Variable>(&argument.node)) {
        read.code = Code::Measure;
        // The last argument lets a name with $ through, which a number read would not accept.
        if (!slot_of(variable->name, false, read.a.index, true)) return false;
    } else if (const auto* cell = std::get_if<ast::Call>(&argument.node)) {
        read.code = Code::MeasureCell;
        if (cell->args.size() != 1 || !cell_of(cell->name, cell->args, free, read.a.index, read.b))
            return false;
    } else {
        return false;
    }
    // The loop's start checks that the name still gives the builtin.
    code.calls_.push_back(CallSite{nullptr, &builtin, &call.name});
    out = Operand{Source::Register, free};
    return emit(read);
}

}  // namespace velto::core
