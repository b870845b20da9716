// Text statements of loop bodies as steps over the loop's resolved Values.
#include "veltocore/eval/code/text_steps.hpp"

#include <string>

#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/ops/kernels.hpp"

namespace velto::core {

namespace {

// The builtin a name gives when it is one the pieces may call (by its body, not its name, so
// that a routine of the same name is never taken for it).
const Callable* text_builtin(const ast::Name& name, Interpreter& interpreter) {
    if (interpreter.has_namespace()) return nullptr;
    const Callable* routine = interpreter.find_routine(name);
    // `direct` must be there because the steps work from it: read calls it for a displayed number,
    // and the searches and casings are recognised by it.
    if (!routine || !routine->is_builtin || routine->variadic || !routine->direct) return nullptr;
    return routine;
}

// CHR$ and STR$: one number in, a text out, nothing else done.
bool displays_number(const Callable& routine) {
    const std::string_view name = routine.name;
    return routine.params.size() == 1 && (name == "CHR$" || name == "STR$");
}

// Whether `part` lies in the bytes of `text` (a larger buffer for the text would let it go).
bool inside(std::string_view part, std::string_view text) {
    // The addresses are compared as integers, since ordering pointers into different buffers has
    // no specified result. The end counts as inside: for a text of 5 bytes at 1000, parts starting
    // at 1000 to 1005 are inside, so an empty part at the very end is too.
    const auto from = reinterpret_cast<std::uintptr_t>(part.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    return from >= begin && from <= begin + text.size();
}

}  // namespace

// Gives the index of an equal literal already held, or of a new one. Indexes go into 16-bit
// fields, so the list stops at 0xffff entries and -1 tells the caller to give up the step.
int TextSteps::add_literal(std::string_view text) {
    for (std::size_t i = 0; i < literals_.size(); ++i)
        if (literals_[i].as_text() == text) return static_cast<int>(i);
    if (literals_.size() == 0xffff) return -1;
    literals_.push_back(Value::from_text(text));
    return static_cast<int>(literals_.size() - 1);
}

bool TextSteps::add_number(const ast::Expr& expression, Slots& slots, NumberArg& out) {
    switch (ast::expr_kind(expression.node)) {
        case ast::ExprKind::Number:
            out.from = NumberArg::From::Literal;
            out.literal = std::get_if<ast::Number>(&expression.node)->value;
            return true;
        case ast::ExprKind::Variable: {
            const ast::Name& name = std::get_if<ast::Variable>(&expression.node)->name;
            const std::string_view text = name.view();
            // A name ending in "$" stands for a text and cannot serve as an index or a count, so
            // the step is refused while it is built, not on each pass.
            if (text.empty() || text.back() == '$') return false;
            out.from = NumberArg::From::Slot;
            return slots.slot(name, false, out.slot);
        }
        case ast::ExprKind::Binary:
            // Its compiled arithmetic (made on first use) reads its variables where the slots
            // would; anything it cannot compute gives the statement to the tree walker.
            out.from = NumberArg::From::Arithmetic;
            // The step keeps a pointer into the syntax tree, not a copy, so the tree must outlive
            // the steps.
            out.expression = &expression;
            // Having no place is no failure. number_of then evaluates the kept expression itself
            // instead of reading a value computed beforehand.
            if (!slots.number_place(expression, out.place)) out.place = kNoPlace;
            return true;
        default:
            return false;
    }
}

// Adds the piece for one text expression and gives its index, or -1. A piece that works on another
// text adds that source first by recursion and keeps its index: from an empty list, LEFT$(A$, 3)
// makes A$ piece 0 and the slice piece 1, with index 0. A refusal may leave literals or source
// pieces already added behind.
int TextSteps::add_piece(const ast::Expr& expression, Slots& slots, Interpreter& interpreter) {
    if (pieces_.size() >= 0xffff) return -1;
    Piece piece;
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::String: {
            const int literal = add_literal(std::get_if<ast::String>(&node)->text);
            if (literal < 0) return -1;
            piece.kind = PieceKind::Literal;
            piece.index = static_cast<std::uint16_t>(literal);
            break;
        }
        case ast::ExprKind::Variable:
            piece.kind = PieceKind::Variable;
            if (!slots.slot(std::get_if<ast::Variable>(&node)->name, false, piece.slot)) return -1;
            break;
        case ast::ExprKind::Call: {
            const auto& call = *std::get_if<ast::Call>(&node);
            if (interpreter.has_namespace()) return -1;
            const Callable* routine = interpreter.find_routine(call.name);
            // Without a routine of that name, the call form can only be read as a subscript. The
            // null lookup is handed to keep_routine because the piece depends on the name still
            // finding no routine.
            if (!routine) {
                // A cell of an array of one dimension.
                if (call.args.size() != 1 || !slots.keep_routine(call.name, nullptr) ||
                    !slots.slot(call.name, false, piece.slot) ||
                    !add_number(call.args[0], slots, piece.number[0]))
                    return -1;
                piece.kind = PieceKind::Cell;
                piece.numbers = 1;
                break;
            }
            routine = text_builtin(call.name, interpreter);
            // The argument count must equal the parameter count, so the loops below need no
            // defaults. The limit of three leaves at most two numbers after the text, which is
            // what read has room for.
            if (!routine || call.args.size() != routine->params.size() || call.args.empty() ||
                call.args.size() > 3)
                return -1;
            if (const TextSlice slice = routine->text_slice) {
                const int source = add_piece(call.args[0], slots, interpreter);
                if (source < 0) return -1;
                piece.kind = PieceKind::Slice;
                piece.slice = slice;
                piece.index = static_cast<std::uint16_t>(source);
                piece.numbers = static_cast<std::uint8_t>(call.args.size() - 1);
                for (std::size_t i = 1; i < call.args.size(); ++i)
                    if (!add_number(call.args[i], slots, piece.number[i - 1])) return -1;
            } else if (const TextCasing casing = text_casing_of(routine->direct);
                       casing && call.args.size() == 1) {
                const int source = add_piece(call.args[0], slots, interpreter);
                if (source < 0) return -1;
                piece.kind = PieceKind::Cased;
                piece.casing = casing;
                piece.index = static_cast<std::uint16_t>(source);
            } else if (displays_number(*routine)) {
                // The routine itself is kept, since read calls its `direct` on each run and checks
                // its name to tell STR$ from CHR$.
                piece.kind = PieceKind::Display;
                piece.routine = routine;
                piece.numbers = 1;
                if (!add_number(call.args[0], slots, piece.number[0])) return -1;
            } else {
                return -1;
            }
            // The slice, the casing and the routine pointer were all taken from this lookup, so
            // the piece holds only while the name keeps finding the same routine.
            if (!slots.keep_routine(call.name, routine)) return -1;
            break;
        }
        default:
            return -1;
    }
    // The piece is built in a local and pushed last. The recursive calls above grow pieces_, which
    // could move a piece already in it.
    pieces_.push_back(piece);
    return static_cast<int>(pieces_.size() - 1);
}

// Turns one assignment into a store: a target (a variable or a cell of one dimension) and a run of
// pieces to join. It gives the store's index, or -1 when the target or a piece has no such form.
// The flags set at the end choose among the shorter ways in store.
int TextSteps::add_store(const ast::Assignment& statement, Slots& slots, Interpreter& interpreter) {
    if (stores_.size() == 255) return -1;
    Store store;
    const ast::LValue& target = statement.target;
    if (const auto* variable = std::get_if<ast::LValue::Variable>(&target.node)) {
        // The `true` asks for a slot that is written. A cell's array below asks with `false`: its
        // handle is only read, and the cell is changed through it.
        if (!slots.slot(variable->name, true, store.slot)) return -1;
    } else if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target.node)) {
        const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node);
        // The base name must find no routine, the same condition under which add_piece reads a
        // subscript as a cell.
        if (!base || cell->indices.size() != 1 || interpreter.has_namespace() ||
            interpreter.find_routine(base->name) || !slots.keep_routine(base->name, nullptr) ||
            !slots.slot(base->name, false, store.slot) ||
            !add_number(cell->indices[0], slots, store.index))
            return -1;
        store.cell = true;
    } else {
        return -1;
    }
    // The pieces of `+`, left to right, from the left spine of the operators down.
    std::array<const ast::Expr*, kMaxPieces> spine;
    std::size_t count = 0;
    const ast::Expr* at = &statement.value;
    while (const auto* binary = std::get_if<ast::Binary>(&at->node)) {
        // One place is kept back for the leftmost operand, which is added after the loop. An
        // operator other than + cannot join texts, so it ends the attempt.
        if (binary->op != ast::BinaryOp::Add || count + 1 == kMaxPieces) return -1;
        // Right operands are gathered from the outside in: A$ + B$ + C$ puts C$, then B$, then A$
        // into the spine. The loop that adds the pieces therefore walks it backwards.
        spine[count++] = &*binary->right;
        at = &*binary->left;
    }
    spine[count++] = at;
    store.first = static_cast<std::uint16_t>(pieces_.size());
    store.count = static_cast<std::uint8_t>(count);
    // Each piece's own pieces (a slice's source) come after the store's.
    pieces_.resize(pieces_.size() + count);
    // Each piece is made at the end of the list and then copied into its reserved place, so that
    // the store's run is contiguous. From an empty list, S$ = A$ + LEFT$(B$, 2) reserves 0 and 1;
    // A$ is made at 2 and copied to 0, B$ at 3, and LEFT$ at 4 (source 3), copied to 1.
    for (std::size_t i = 0; i < count; ++i) {
        const int piece = add_piece(*spine[count - 1 - i], slots, interpreter);
        if (piece < 0) return -1;
        pieces_[store.first + i] = pieces_[static_cast<std::size_t>(piece)];
    }
    // A text given itself and more is appended to where it is.
    const Piece& head = pieces_[store.first];
    // For a cell, both indexes must be the same variable, which proves the same cell without
    // computing anything. A$(I) = A$(I) + "x" qualifies; A$(1) = A$(1) + "x" does not, and is
    // joined in the ordinary way.
    store.appends =
        count > 1 && (store.cell ? head.kind == PieceKind::Cell && head.slot == store.slot &&
                                       head.number[0].from == NumberArg::From::Slot &&
                                       store.index.from == NumberArg::From::Slot &&
                                       head.number[0].slot == store.index.slot
                                 : head.kind == PieceKind::Variable && head.slot == store.slot);
    const Piece& last = pieces_[store.first + count - 1];
    // Exactly two pieces with the target last. S$ = S$ + S$ fits both forms and counts as an
    // append, so the two flags are never set together.
    store.prepends = count == 2 && !store.appends && !store.cell &&
                     last.kind == PieceKind::Variable && last.slot == store.slot;
    if (count == 1 && quick_piece(head) && !store.cell)
        store.quick = kQuickPlain;
    else if (count == 1 && quick_piece(head) && quick_index(store.index))
        store.quick = kQuickCells;
    stores_.push_back(store);
    return static_cast<int>(stores_.size() - 1);
}

// Builds the test for a condition and gives its index, or -1. AND and OR recurse, and the parts
// are added before the test that joins them, so a joined test refers to lower indexes than its
// own.
int TextSteps::add_condition(const ast::Expr& condition, Slots& slots, Interpreter& interpreter) {
    const auto* test = std::get_if<ast::Binary>(&condition.node);
    if (!test) return -1;
    if (test->op != ast::BinaryOp::And && test->op != ast::BinaryOp::Or)
        return add_comparison(*test, slots, interpreter);
    // A comparison has no effect, so both sides may be tested whatever the first gives.
    const int left = add_condition(*test->left, slots, interpreter);
    const int right = left < 0 ? -1 : add_condition(*test->right, slots, interpreter);
    // A refused left side has already made `right` -1, so this one check covers both sides.
    if (right < 0 || tests_.size() == 255) return -1;
    Test made;
    made.form = kJoined;
    made.op = test->op;
    made.left = static_cast<std::uint16_t>(left);
    made.right = static_cast<std::uint16_t>(right);
    tests_.push_back(made);
    return static_cast<int>(tests_.size() - 1);
}

int TextSteps::add_search(const ast::Call& call, ast::BinaryOp op, const ast::Expr& against,
                          Slots& slots, Interpreter& interpreter) {
    const Callable* routine = text_builtin(call.name, interpreter);
    const TextSearch search = routine && routine->params.size() == 2 && call.args.size() == 2
                                  ? text_search_of(routine->direct)
                                  : nullptr;
    // The limit on tests_ was checked by add_comparison before it came here, and adding pieces
    // adds no tests. The searches have their own list and their own 16-bit limit.
    if (!search || searches_.size() == 0xffff || !slots.keep_routine(call.name, routine)) return -1;
    Test made;
    made.op = op;
    made.form = kSearch;
    Search found{search, {}};
    const int where = add_piece(call.args[0], slots, interpreter);
    const int what = where < 0 ? -1 : add_piece(call.args[1], slots, interpreter);
    if (what < 0 || !add_number(against, slots, found.against)) return -1;
    // A search has no use for a number of literals, so `count` holds the index of its Search
    // instead. test reads it that way when the form is kSearch.
    made.count = static_cast<std::uint16_t>(searches_.size());
    searches_.push_back(found);
    made.left = static_cast<std::uint16_t>(where);
    made.right = static_cast<std::uint16_t>(what);
    tests_.push_back(made);
    return static_cast<int>(tests_.size() - 1);
}

int TextSteps::add_comparison(const ast::Binary& test, Slots& slots, Interpreter& interpreter) {
    using Op = ast::BinaryOp;
    if (test.op < Op::Eq || test.op > Op::Ge || tests_.size() == 255) return -1;
    // One side at least is a text by its form, so that a test of numbers stays a number step.
    const auto textual = [](const ast::Expr& side) {
        const auto kind = ast::expr_kind(side.node);
        if (kind == ast::ExprKind::String) return true;
        if (kind == ast::ExprKind::Variable) {
            const std::string_view name = std::get_if<ast::Variable>(&side.node)->name.view();
            return !name.empty() && name.back() == '$';
        }
        return false;
    };
    // INSTR compared with a number, on either side.
    if (const auto* call = std::get_if<ast::Call>(&test.left->node))
        if (call->args.size() == 2)
            return add_search(*call, test.op, *test.right, slots, interpreter);
    // Reached when the left side is no call of two arguments. On either side, such a call settles
    // the form: if add_search refuses it, the whole comparison is refused and not tried as one of
    // plain texts.
    if (const auto* call = std::get_if<ast::Call>(&test.right->node)) {
        if (call->args.size() == 2) {
            // The search is kept on the left, so swapping the sides must mirror the order: 3 <
            // INSTR(A$, B$) becomes INSTR(A$, B$) > 3. Eq and Ne read the same both ways and stay
            // as they are.
            Op flipped = test.op;
            if (flipped == Op::Lt)
                flipped = Op::Gt;
            else if (flipped == Op::Gt)
                flipped = Op::Lt;
            else if (flipped == Op::Le)
                flipped = Op::Ge;
            else if (flipped == Op::Ge)
                flipped = Op::Le;
            return add_search(*call, flipped, *test.left, slots, interpreter);
        }
    }
    // One side known to be a text is enough to build the test. The other is checked when the test
    // runs, where a value that is no text makes it give way.
    if (!textual(*test.left) && !textual(*test.right) && !slots.holds_text(*test.left) &&
        !slots.holds_text(*test.right))
        return -1;
    Test made;
    made.op = test.op;
    const int left = add_piece(*test.left, slots, interpreter);
    const int right = left < 0 ? -1 : add_piece(*test.right, slots, interpreter);
    if (right < 0) return -1;
    made.left = static_cast<std::uint16_t>(left);
    made.right = static_cast<std::uint16_t>(right);
    const Piece& first = pieces_[static_cast<std::size_t>(left)];
    const Piece& second = pieces_[static_cast<std::size_t>(right)];
    // The quick mark needs both sides to be quick pieces. A cell on either side makes it
    // kQuickCells, the mark that sends test through quick_cell_test first.
    if (quick_piece(first) && quick_piece(second))
        made.quick = first.kind == PieceKind::Cell || second.kind == PieceKind::Cell ? kQuickCells
                                                                                     : kQuickPlain;
    tests_.push_back(made);
    return static_cast<int>(tests_.size() - 1);
}

// Builds the test of one CASE: the selector's piece in `left`, and its literals as a run given by
// `right` and `count`. Anything but plain equality with text literals, such as a range or a
// number, refuses the clause.
int TextSteps::add_case(const ast::Expr& selector, const ast::CaseClause& clause, Slots& slots,
                        Interpreter& interpreter) {
    if (clause.items.empty() || tests_.size() == 255) return -1;
    // A variable without "$" mostly holds a number: its SELECT stays the walker's.
    if (const auto* variable = std::get_if<ast::Variable>(&selector.node)) {
        const std::string_view name = variable->name.view();
        if (name.empty() || name.back() != '$') return -1;
    }
    Test made;
    made.select = true;
    const std::size_t first = literals_.size();
    // The CASE's literals lie together, in order (a literal may repeat one of another step).
    for (const ast::CaseItem& item : clause.items) {
        const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node);
        const auto* literal = equal ? std::get_if<ast::String>(&equal->value.node) : nullptr;
        if (!literal || literals_.size() == 0xffff) return -1;
        // Pushed directly, not through add_literal, which would hand back an earlier index for a
        // repeated text and break the run that is read as right + i.
        literals_.push_back(Value::from_text(literal->text));
    }
    const int piece = add_piece(selector, slots, interpreter);
    if (piece < 0) return -1;
    made.left = static_cast<std::uint16_t>(piece);
    if (pieces_[made.left].kind == PieceKind::Variable ||
        pieces_[made.left].kind == PieceKind::Literal)
        made.quick = kQuickPlain;
    // With five literals already held, CASE "a", "b" gives right = 5 and count = 2, so test looks
    // at literals 5 and 6. A literal the selector itself adds comes after the run and does not
    // disturb it.
    made.right = static_cast<std::uint16_t>(first);
    made.count = static_cast<std::uint16_t>(clause.items.size());
    tests_.push_back(made);
    return static_cast<int>(tests_.size() - 1);
}

// Copies one quick piece into a cell: 1 when stored, 0 when the statement must go to the walker,
// kNotQuick when the longer way in store should try. The value and the cell are both found before
// the assignment, so the last two results leave nothing changed.
int TextSteps::quick_cell_store(const Store& made, const Value* const* read, Value* const* write,
                                const double* values) const noexcept {
    const Storage storage{read, write, true, values};
    const Value* value = nullptr;
    const int found = quick_value(pieces_[made.first], storage, value);
    if (found <= 0) [[unlikely]]
        return found;
    if (!value->is_string()) [[unlikely]]
        return 0;
    const Value* cell = nullptr;
    const int placed = quick_cell(*storage.read[made.slot], made.index, storage, cell);
    if (placed <= 0) [[unlikely]]
        return placed;
    // Cells live in the array's own storage, which the handle shares, not owns.
    if (value != cell) *const_cast<Value*>(cell) = *value;
    return 1;
}

int TextSteps::quick_cell_test(const Test& made, const Value* const* read,
                               const double* values) const noexcept {
    const Storage storage{read, nullptr, true, values};
    const Value* left = nullptr;
    const Value* right = nullptr;
    // quick_value's results are translated, because 0 is a valid answer of a test (false). Its 0,
    // giving way, becomes -1, and its other failure becomes kNotQuick, on which test goes on the
    // longer way.
    const int found = quick_value(pieces_[made.left], storage, left);
    if (found <= 0) [[unlikely]]
        return found == 0 ? -1 : kNotQuick;
    const int other = quick_value(pieces_[made.right], storage, right);
    if (other <= 0) [[unlikely]]
        return other == 0 ? -1 : kNotQuick;
    if (!left->is_string() || !right->is_string()) [[unlikely]]
        return -1;
    return compare(made.op, left->as_text(), right->as_text());
}

// Tells whether a store is one of the plain forms that touch a cell: a cell grown by one variable
// or literal, a cell given one plain piece, or a variable given a cell. A$ = B$ touches no cell
// and is not one of them.
bool TextSteps::cell_store_form(std::size_t at) const noexcept {
    const Store& made = stores_[at];
    if (made.count == 2) {
        // (appends: the target cell comes first, read by the same index variable.)
        const PieceKind tail = pieces_[made.first + 1].kind;
        return made.appends && made.cell && cell_index_form(made.index) &&
               (tail == PieceKind::Variable || tail == PieceKind::Literal);
    }
    if (made.count != 1) return false;
    const Piece& piece = pieces_[made.first];
    // With a cell as target, the piece may be whatever cell_piece accepts. With a variable as
    // target, the piece itself must be the cell.
    return cell_piece(piece) &&
           (made.cell ? cell_index_form(made.index) : piece.kind == PieceKind::Cell);
}

// Describes a store of the form X$ = A$(I) by its slots. `read` is filled in only when the answer
// is true.
bool TextSteps::cell_read_form(std::size_t at, CellRead& read) const noexcept {
    const Store& made = stores_[at];
    if (made.cell || made.appends || made.count != 1) return false;
    const Piece& piece = pieces_[made.first];
    const NumberArg& index = piece.number[0];
    if (piece.kind != PieceKind::Cell || !quick_index(index)) return false;
    read.placed = index.from == NumberArg::From::Arithmetic;
    // `placed` tells which table the number belongs to: an arithmetic index such as I + 1 is a
    // place among the computed values, another one a variable's slot.
    read.index = read.placed ? index.place : index.slot;
    read.array = piece.slot;
    read.variable = made.slot;
    return true;
}

bool TextSteps::cell_test_form(std::size_t at) const noexcept {
    const Test& made = tests_[at];
    if (made.form != kCompared || made.select) return false;
    const Piece& left = pieces_[made.left];
    const Piece& right = pieces_[made.right];
    return cell_piece(left) && cell_piece(right) &&
           (left.kind == PieceKind::Cell || right.kind == PieceKind::Cell);
}

// Gathers the slots of arrays whose cells are stored or read into one mask of 64 bits. Slots 64
// apart share a bit (3 and 67 both set bit 3), so a clear bit proves that a slot is not among
// them, while a set bit only says that it may be.
std::uint64_t TextSteps::cell_slots() const noexcept {
    std::uint64_t slots = 0;
    for (const Store& made : stores_)
        if (made.cell) slots |= std::uint64_t{1} << (made.slot & 63);
    for (const Piece& piece : pieces_)
        if (piece.kind == PieceKind::Cell) slots |= std::uint64_t{1} << (piece.slot & 63);
    return slots;
}

// Flattens the literals of a SELECT's arms into one table, each with its arm's target, and records
// it on the first arm's test. The arms are taken to share that test's selector, as only its quick
// mark is looked at.
void TextSteps::make_switch(std::span<const Arm> arms, std::uint16_t otherwise) {
    // The size limit leaves room for the largest table: it starts at 65279 at most and adds up to
    // 255 arms, so its positions fit 16 bits.
    if (arms.empty() || !tests_[arms[0].test].quick || switch_.size() > 0xffff - 256) return;
    Test& first = tests_[arms[0].test];
    const std::size_t begin = switch_.size();
    for (const Arm& arm : arms) {
        const Test& clause = tests_[arm.test];
        // Arms and their literals are added in source order, so where a text is repeated, its
        // first CASE comes first in the table.
        for (std::size_t i = 0; i < clause.count; ++i) {
            const std::string_view text = literals_[clause.right + i].as_text();
            // (A text longer than a key never matches a selector that short, nor its key.)
            TextKey key;
            key.size = text.size();
            if (text.size() <= kKeyedBytes) key = key_of(text);
            switch_.push_back(SwitchArm{text, key, arm.target});
        }
    }
    // The number of arms is kept within 255. A larger table is taken out again and the tests stay
    // as they were, to be tried one by one.
    if (switch_.size() - begin > 255) {
        switch_.resize(begin);
        return;
    }
    first.first_arm = static_cast<std::uint16_t>(begin);
    first.arms = static_cast<std::uint16_t>(switch_.size() - begin);
    first.otherwise = otherwise;
}

// The same measure is kept once, so repeated uses share an index. Indexes stay below 255.
int TextSteps::add_measure(TextMeasure measure) {
    for (std::size_t i = 0; i < measures_.size(); ++i)
        if (measures_[i] == measure) return static_cast<int>(i);
    if (measures_.size() == 255) return -1;
    measures_.push_back(measure);
    return static_cast<int>(measures_.size() - 1);
}

bool TextSteps::number_of(const NumberArg& number, const Storage& storage, Interpreter& interpreter,
                          numbers::Number& out) {
    switch (number.from) {
        case NumberArg::From::Arithmetic:
            // `values` holds arithmetic already computed for this pass, by place. Without it, or
            // for an expression that has no place, the kept expression is evaluated here.
            if (storage.values && number.place != kNoPlace) [[likely]] {
                out = numbers::Number::floating(storage.values[number.place]);
                return true;
            }
            out = effect_free_number(*number.expression, interpreter);
            break;
        case NumberArg::From::Literal:
            out = numbers::Number::floating(number.literal);
            break;
        case NumberArg::From::Slot:
            // A slot holding something other than a number gives an invalid Number, which the
            // return below turns into false.
            out = numbers::number_in(storage.read[number.slot]);
            break;
    }
    return out.valid();
}

const Value* TextSteps::cell_of(const Value& holder, const NumberArg& index, const Storage& storage,
                                Interpreter& interpreter) {
    // Null stands for whatever the steps cannot settle here, such as a holder that is no array or
    // an index that is no number. The callers then leave the statement to the walker.
    numbers::Number at;
    if (!holder.is_array() || !number_of(index, storage, interpreter, at)) return nullptr;
    const std::int64_t cell = at.as_i64();
    return holder.peek_element_unshared(std::span<const std::int64_t>(&cell, 1));
}

// Reads one piece as a text. `made` keeps a text produced on the way (by CHR$, STR$ or a casing),
// and `out.text` may point into it, so the caller must keep `made` alive and unchanged as long as
// it uses `out`.
bool TextSteps::read(const Piece& piece, const Storage& storage, Interpreter& interpreter,
                     Read& out, Value& made) const {
    const Value* value = nullptr;
    switch (piece.kind) {
        case PieceKind::Literal:
        case PieceKind::Variable:
        case PieceKind::Cell:
            value = value_of(piece, storage, interpreter);
            if (!value) return false;
            break;
        case PieceKind::Slice: {
            Read source;
            // The source is read with the same `made`, so LEFT$(STR$(N), 2) is a view into the
            // text STR$ left there.
            if (!read(pieces_[piece.index], storage, interpreter, source, made)) return false;
            std::int64_t numbers[2];
            for (std::size_t i = 0; i < piece.numbers; ++i) {
                numbers::Number number;
                if (!number_of(piece.number[i], storage, interpreter, number)) return false;
                numbers[i] = number.as_i64();
            }
            out.text = piece.slice(source.text, source.ascii, numbers);
            // The whole text is the source's own, as the builtin hands it back.
            out.value = out.text.size() == source.text.size() ? source.value : nullptr;
            // A part of an ASCII text is ASCII without a look. A part of another text may still
            // be, so its bytes are checked.
            out.ascii = source.ascii || is_ascii_text(out.text);
            return true;
        }
        case PieceKind::Display:
        case PieceKind::Cased: {
            if (piece.kind == PieceKind::Cased) [[unlikely]]
                return read_cased(piece, storage, interpreter, out, made);
            // STR$ shows an Integer as the Integer it is: its number is computed the general
            // way, never taken from a double.
            numbers::Number number;
            Storage general = storage;
            if (piece.routine->name == "STR$") general.values = nullptr;
            if (!number_of(piece.number[0], general, interpreter, number)) return false;
            // The builtin takes a span of Values, so the one argument is made a local that lives
            // through the call.
            Value argument = number.value();
            made = piece.routine->direct(interpreter, std::span<Value>(&argument, 1));
            value = &made;
            break;
        }
    }
    // A variable or cell may hold a number at this moment whatever its name says. Giving way here
    // leaves that case to the walker.
    if (!value->is_string()) return false;
    out.value = value;
    out.text = value->as_text();
    out.ascii = value->text_is_ascii();
    return true;
}

bool TextSteps::read_cased(const Piece& piece, const Storage& storage, Interpreter& interpreter,
                           Read& out, Value& made) const {
    Read source;
    if (!read(pieces_[piece.index], storage, interpreter, source, made)) return false;
    // (The cased text is made before the source's Value, which `made` may hold, goes.)
    made = Value::from_text(piece.casing(source.text));
    out.value = &made;
    out.text = made.as_text();
    out.ascii = made.text_is_ascii();
    return true;
}

// Runs one store; false leaves the assignment to the walker. The shorter ways come first (sharing
// one Value, growing a text at its end, then at its front, the quick cell), and those that do not
// fit fall through to the join at the end, which handles any number of pieces.
bool TextSteps::store(std::size_t at, const Storage& storage, Interpreter& interpreter) const {
    const Store& made = stores_[at];
    // A text variable or cell given another one's text, the common case: it shares it.
    if (made.count == 1 && !made.cell && pieces_[made.first].kind <= PieceKind::Cell) {
        const Value* value = value_of(pieces_[made.first], storage, interpreter);
        if (!value) return false;
        Value* const target = storage.write[made.slot];
        // S$ = S$ finds the same Value on both sides and has nothing to do.
        if (value != target) *target = *value;
        return true;
    }
    // A text given itself and one piece more, the commonest growth: its variable or cell is
    // found once, and the piece appended where the text lies while nothing else holds it.
    if (made.appends && made.count == 2 && storage.alone) {
        Value* const target = made.cell
                                  ? const_cast<Value*>(cell_of(*storage.read[made.slot], made.index,
                                                               storage, interpreter))
                                  : storage.write[made.slot];
        // A target that was not found or holds no text falls through to the longer way, which
        // decides again from the start.
        if (target && target->is_string()) {
            Read tail;
            Value held;
            if (!read(pieces_[made.first + 1], storage, interpreter, tail, held)) return false;
            const std::string_view own = target->as_text();
            // Checked before the target is touched, so giving way here leaves the old text whole
            // for the walker.
            if (own.size() + tail.text.size() > kMaxTextBytes) return false;
            // In S$ = S$ + MID$(S$, 2, 3) the tail is a view into the very text that is to grow,
            // and growing may move those bytes. Such a tail is joined into a new text below.
            if (!inside(tail.text, own)) {
                Value copy = *target;
                if (target->append_unshared(copy, tail.text, tail.ascii)) return true;
            }
            // The new text is complete before the target is assigned, because `own` and possibly
            // the tail still point into the old one.
            std::string text;
            text.reserve(own.size() + tail.text.size());
            text += own;
            text += tail.text;
            *target = Value::from_text(text);
            return true;
        }
    }
    // A text given one piece in front of itself (`S$ = " " + S$`, a padding): the piece goes in
    // front where the text lies while nothing else holds it.
    if (made.prepends && storage.alone) {
        Value* const target = storage.write[made.slot];
        if (target && target->is_string()) {
            Read head;
            Value held;
            // Only the first piece is read: the second is the target itself, as add_store found
            // when it set `prepends`.
            if (!read(pieces_[made.first], storage, interpreter, head, held)) return false;
            const std::string_view own = target->as_text();
            if (own.size() + head.text.size() > kMaxTextBytes) return false;
            // When the piece lies in the target's own bytes, as in S$ = LEFT$(S$, 1) + S$, or the
            // text cannot grow in place, control goes on to the join below.
            if (!inside(head.text, own) && target->prepend_in_place(head.text, head.ascii))
                return true;
        }
    }
    // A cell given one variable, literal or cell, in a plain pass.
    if (made.cell && made.quick == kQuickCells && storage.values && storage.alone) {
        const int done = quick_cell_store(made, storage.read, storage.write, storage.values);
        // 1 and 0 are final answers, stored or given way. kNotQuick has stored nothing, so the
        // longer way can start afresh.
        if (done != kNotQuick) return done != 0;
    }
    // Everything is read before anything is stored: a piece that gives way leaves no trace.
    std::array<Read, kMaxPieces> reads;
    // Each piece has a Value of its own to keep a made text in. With CHR$(65) + CHR$(66), a shared
    // one would lose the "A" when the "B" is made, before the two are joined.
    std::array<Value, kMaxPieces> held;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < made.count; ++i) {
        if (!read(pieces_[made.first + i], storage, interpreter, reads[i], held[i])) return false;
        bytes += reads[i].text.size();
    }
    // Too large a text is the general addition's to report.
    if (bytes > kMaxTextBytes) return false;
    Value* target;
    if (made.cell) {
        const Value* cell = cell_of(*storage.read[made.slot], made.index, storage, interpreter);
        if (!cell) return false;
        if (!storage.alone) {
            // Stored through the array's own lock, as the general store does.
            Value joined;
            // A single piece that is a whole Value is shared as it is; a slice or a longer sum has
            // to be joined into a new text.
            if (made.count == 1 && reads[0].value) {
                joined = *reads[0].value;
            } else {
                std::string text;
                text.reserve(bytes);
                for (std::size_t i = 0; i < made.count; ++i) text += reads[i].text;
                joined = Value::from_text(text);
            }
            // cell_of has already computed this index with success, so the result needs no second
            // check.
            numbers::Number index;
            (void)number_of(made.index, storage, interpreter, index);
            const std::int64_t position = index.as_i64();
            return storage.read[made.slot]->set_array_element(
                std::span<const std::int64_t>(&position, 1), std::move(joined));
        }
        // Cells live in the array's own storage, which the handle shares, not owns.
        target = const_cast<Value*>(cell);
    } else {
        target = storage.write[made.slot];
    }
    // One piece that did not take the early way: a cell's new content, or a slice, casing or
    // displayed number given to a variable.
    if (made.count == 1) {
        const Read& only = reads[0];
        // A Value is there when the piece is a whole text, which can then be shared. A slice that
        // took less has none, and its bytes are written over the target's old text, or into a new
        // one where that is refused.
        if (only.value) {
            if (only.value != target) *target = *only.value;
        } else if (!target->is_string() || !target->replace_unshared(only.text, only.ascii)) {
            *target = Value::from_text(only.text);
        }
        return true;
    }
    // The first piece that is not in the target yet.
    std::size_t next = 0;
    if (made.appends && target->is_string()) {
        // The target's text grows where it lies while nothing else holds it (and the tail is
        // not a part of that very text, which a larger buffer would let go).
        for (next = 1; next < made.count; ++next) {
            const std::string_view tail = reads[next].text;
            if (inside(tail, target->as_text())) break;
            Value copy = *target;
            if (!target->append_unshared(copy, tail, reads[next].ascii)) break;
        }
        if (next == made.count) return true;
    }
    std::string text;
    // When `next` is not 0, the target already holds the pieces before it, so the join starts from
    // the target's present text and not from reads[0].
    if (next != 0) {
        text.reserve(target->as_text().size() + bytes);
        text += target->as_text();
    } else {
        text.reserve(bytes);
    }
    for (std::size_t i = next; i < made.count; ++i) text += reads[i].text;
    *target = Value::from_text(text);
    return true;
}

// Gives 1 for true, 0 for false and -1 when the walker must decide. A test stores nothing in the
// program's variables, so the walker can evaluate the condition again from its start.
int TextSteps::test(std::size_t at, const Storage& storage, Interpreter& interpreter) const {
    const Test& made = tests_[at];
    if (made.quick == kQuickCells && storage.values) {
        const int tested = quick_cell_test(made, storage.read, storage.values);
        if (tested != kNotQuick) return tested;
    }
    if (made.form == kJoined) {
        const int left = test(made.left, storage, interpreter);
        // The right side is skipped only when the left gives way. A right side that gives way
        // makes the whole test give way, even for an AND whose left side is already false.
        const int right = left < 0 ? -1 : test(made.right, storage, interpreter);
        if (right < 0) return -1;
        return made.op == ast::BinaryOp::And ? (left != 0 && right != 0)
                                             : (left != 0 || right != 0);
    }
    if (made.form == kSearch) {
        Read where;
        Read what;
        Value held;
        Value other;
        numbers::Number against;
        if (!read(pieces_[made.left], storage, interpreter, where, held) ||
            !read(pieces_[made.right], storage, interpreter, what, other) ||
            !number_of(searches_[made.count].against, storage, interpreter, against))
            return -1;
        // As the comparison of INSTR's Integer with the number.
        const numbers::Number found =
            numbers::Number::integer(searches_[made.count].find(where.text, what.text));
        const numbers::Number truth = numbers::combine(made.op, found, against);
        // The truth value is reduced to 1 or 0, because a nonzero number passed on as it is could
        // be taken for one of the negative results.
        return truth.valid() ? truth.i != 0 : -1;
    }
    if (made.select && pieces_[made.left].kind <= PieceKind::Cell) {
        // As the general SELECT compares two texts: byte for byte.
        const Value* selector = value_of(pieces_[made.left], storage, interpreter);
        if (!selector) return -1;
        // The selector is read once for the clause and compared with its literals in order; the
        // first match ends the search.
        const std::string_view text = selector->as_text();
        for (std::size_t i = 0; i < made.count; ++i)
            if (same_text(literals_[made.right + i].as_text(), text)) return 1;
        return 0;
    }
    Read left;
    Value held;
    if (!read(pieces_[made.left], storage, interpreter, left, held)) return -1;
    // This way serves selectors that are computed, such as LEFT$(A$, 1) or a cased text, which
    // have to go through read.
    if (made.select) {
        for (std::size_t i = 0; i < made.count; ++i)
            if (literals_[made.right + i].as_text() == left.text) return 1;
        return 0;
    }
    Read right;
    // A second Value is needed because `left.text` may point into `held`: in CHR$(I) < CHR$(J),
    // making the right text there would destroy the left one.
    Value other;
    if (!read(pieces_[made.right], storage, interpreter, right, other)) return -1;
    return compare(made.op, left.text, right.text);
}

}  // namespace velto::core
