// The text statements of a loop body's register code (body_code.hpp): an assignment of a text to
// a variable or an array cell (a literal, a variable, a cell, MID$, LEFT$, RIGHT$, CHR$ or STR$
// of them, and `+` of up to four such pieces), an IF whose test compares two such texts, and the
// tests of a SELECT CASE over a text whose CASE values are text literals. Each is a step over
// the Values the loop's slots resolved to, made once with the body's code.
//
// A step gives what the tree walker gives and never reports: when a piece is not a text (a
// number in a text's place), an index is outside its array, a number argument needs more than
// plain arithmetic, or a text would grow past kMaxTextBytes, it does nothing and says so, and
// the tree walker runs the whole statement, which reports what has to be reported.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/builtins/text_measures.hpp"
#include "veltocore/builtins/text_slices.hpp"
#include "veltocore/eval/code/grid_cells.hpp"
#include "veltocore/eval/ops/kernels.hpp"
#include "veltocore/eval/ops/numbers.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

class TextSteps {
  public:
    static constexpr std::size_t kMaxPieces = 4;
    static constexpr std::uint8_t kNoPlace = 0xff;

    // What the steps need of the body's code while they are made: the slot of a variable (or
    // of an array read by index), and a name whose routine the loop's start must find again (a
    // builtin called, or no routine for an array's name).
    class Slots {
      public:
        virtual bool slot(const ast::Name& name, bool written, std::uint8_t& out) = 0;
        virtual bool keep_routine(const ast::Name& name, const Callable* routine) = 0;
        // The place among the body's float values where the step's float form leaves the
        // value of `expression`, computed ahead of the step; false when it has none.
        virtual bool number_place(const ast::Expr& expression, std::uint8_t& place) = 0;
        // Whether `expression` holds a text now (a hint for a name without "$" or a cell).
        virtual bool holds_text(const ast::Expr& expression) = 0;

      protected:
        ~Slots() = default;
    };

    // The storage a loop's run resolved: per slot, where it is read and where it is written.
    struct Storage {
        const Value* const* read;
        Value* const* write;
        // No other context reaches the variables: a cell may be written where it is.
        bool alone;
        // In a plain pass, the float values the step's form has computed its numbers into;
        // null the per-statement way, which computes them itself.
        const double* values = nullptr;
    };

    // A step made of `statement`; its index, or -1 when the statement is none of the forms
    // above (nothing is kept then, but slots and routines the body's code may drop).
    [[nodiscard]] int add_store(const ast::Assignment& statement, Slots& slots,
                                Interpreter& interpreter);
    // The test of an IF: a comparison of texts (a side a text by its form or holding one
    // now), INSTR of two texts compared with a number, or AND and OR of such tests.
    [[nodiscard]] int add_condition(const ast::Expr& condition, Slots& slots,
                                    Interpreter& interpreter);
    [[nodiscard]] int add_comparison(const ast::Binary& test, Slots& slots,
                                     Interpreter& interpreter);
    // The test of one CASE of a SELECT over `selector`: its items, all text literals.
    [[nodiscard]] int add_case(const ast::Expr& selector, const ast::CaseClause& clause,
                               Slots& slots, Interpreter& interpreter);
    // The index of a text measure (LEN, ASC) a number step applies in place.
    [[nodiscard]] int add_measure(TextMeasure measure);

    // The answer of quick_store and quick_test for a step they leave to store and test.
    static constexpr int kNotQuick = -2;
    // store and test of the commonest forms, in line in a plain pass (`values` its float
    // values): a text variable given a variable, a literal or a cell; a CASE over a text
    // variable; a comparison of two variables or literals. kNotQuick for the others; else as
    // store (1 done, 0 not) and test give it.
    [[nodiscard, gnu::always_inline]] int quick_store(std::size_t at,
                                                      const Storage& storage) const {
        const Store& made = stores_[at];
        if (made.quick != kQuickPlain) return kNotQuick;
        const Piece& piece = pieces_[made.first];
        const Value* value;
        if (piece.kind == PieceKind::Variable) {
            value = storage.read[piece.slot];
        } else if (piece.kind == PieceKind::Literal) {
            value = &literals_[piece.index];
        } else {
            const int found =
                quick_cell(*storage.read[piece.slot], piece.number[0], storage, value);
            if (found != 1) [[unlikely]]
                return found;
        }
        if (!value->is_string()) [[unlikely]]
            return 0;
        Value* const target = storage.write[made.slot];
        if (value != target) *target = *value;
        return 1;
    }
    [[nodiscard, gnu::always_inline]] int quick_test(std::size_t at,
                                                     const Storage& storage) const noexcept {
        const Test& made = tests_[at];
        if (made.quick != kQuickPlain) return kNotQuick;
        const Value& left = text_at(pieces_[made.left], storage);
        if (!left.is_string()) [[unlikely]]
            return -1;
        const std::string_view text = left.as_text();
        if (made.select) {
            const Value* literal = literals_.data() + made.right;
            for (std::size_t i = 0; i < made.count; ++i)
                if (same_text(literal[i].as_text(), text)) return 1;
            return 0;
        }
        const Value& right = text_at(pieces_[made.right], storage);
        if (!right.is_string()) [[unlikely]]
            return -1;
        return compare(made.op, text, right.as_text());
    }

    // A SELECT's CASE tests `tests`, in order, each with the step its body starts at (or
    // kOtherwise for an empty body), and the CASE ELSE body's step (kOtherwise: none, or
    // empty): the first test, over a text variable, then finds the step to go on at in one go
    // (quick_switch).
    static constexpr std::uint16_t kOtherwise = 0xffff;
    struct Arm {
        std::size_t test = 0;
        std::uint16_t target = kOtherwise;
    };
    void make_switch(std::span<const Arm> arms, std::uint16_t otherwise);
    // Whether the test `at` is the first test of a switch, which quick_switch takes.
    [[nodiscard]] bool switch_form(std::size_t at) const noexcept {
        return tests_[at].arms != 0 && tests_[at].quick == kQuickPlain;
    }
    // The step a switch's first test goes on at: a CASE's body, CASE ELSE's, or kOtherwise
    // (the step after the SELECT); -1 when the tree walker must decide, kNotQuick for a test
    // that is no switch.
    [[nodiscard, gnu::always_inline]] int quick_switch(std::size_t at,
                                                       const Storage& storage) const noexcept {
        const Test& made = tests_[at];
        if (made.arms == 0) return kNotQuick;
        const Value& selector = text_at(pieces_[made.left], storage);
        if (!selector.is_string()) [[unlikely]]
            return -1;
        return switch_of(at, selector.as_text());
    }
    // The slot of a switch's selector where it is a variable, else -1.
    [[nodiscard]] int selector_slot(std::size_t at) const noexcept {
        const Piece& piece = pieces_[tests_[at].left];
        return piece.kind == PieceKind::Variable ? piece.slot : -1;
    }
    // The step the switch `at` goes on at for the selector `text`, as quick_switch gives it.
    [[nodiscard, gnu::always_inline]] int switch_of(std::size_t at,
                                                    std::string_view text) const noexcept {
        const Test& made = tests_[at];
        const SwitchArm* arm = switch_.data() + made.first_arm;
        const SwitchArm* const end = arm + made.arms;
        if (text.size() <= kKeyedBytes) [[likely]] {
            const TextKey key = key_of(text);
            for (; arm != end; ++arm)
                if (arm->key.size == key.size && arm->key.head == key.head &&
                    arm->key.tail == key.tail)
                    return arm->target;
        } else {
            for (; arm != end; ++arm)
                if (arm->text == text) return arm->target;
        }
        return made.otherwise;
    }

    // The forms over one-index cells that cell_store and cell_test take: a variable or a cell
    // given one variable, literal or cell, with a cell on one side at least, or a cell given
    // itself and a variable or literal (`N(I) = N(I) + "x"`); a comparison of
    // two such pieces, a cell among them. Each index a variable, a literal or a number the
    // float form computes ahead.
    [[nodiscard]] bool cell_store_form(std::size_t at) const noexcept;
    [[nodiscard]] bool cell_test_form(std::size_t at) const noexcept;
    // Where the store `at` of a cell form gives a variable one cell whose index is a variable
    // or a number the float form computes (`C$ = W(I MOD 5)`): the array's slot, the index's
    // slot or place (`placed`) and the variable's slot, for a pass to copy the cell without
    // looking at the store's pieces.
    struct CellRead {
        std::uint8_t array = 0;
        std::uint8_t index = 0;
        bool placed = false;
        std::uint8_t variable = 0;
    };
    [[nodiscard]] bool cell_read_form(std::size_t at, CellRead& read) const noexcept;
    // Whether the store `at` of a cell form keeps every array where it is: it stores into a
    // cell, or into a variable that holds no array or object.
    [[nodiscard]] bool keeps_arrays(std::size_t at, const Storage& storage) const noexcept {
        const Store& made = stores_[at];
        if (made.cell) return true;
        const Value* target = storage.write[made.slot];
        return target && !target->is_array() && !target->is_object();
    }
    // The slots of the arrays whose cells the steps read or write: a store to one of those
    // variables may let go of cells a pass holds at hand.
    [[nodiscard]] std::uint64_t cell_slots() const noexcept;
    // The store `at` of a cell form in a plain pass, the cells found by `find(holder, index,
    // cell)` (false where the general way must look): 1 done; -1, nothing done, where the
    // per-statement way must run it. A variable it gives a text held no array or object (it
    // gives way there), so the store lets go of no array.
    template <class Find>
    [[nodiscard, gnu::always_inline]] int cell_store(std::size_t at, const Value* const* read,
                                                     Value* const* write, const double* values,
                                                     Find&& find) const noexcept {
        const Store& made = stores_[at];
        if (made.count != 1) [[unlikely]]
            return cell_append(at, read, values, find);
        const Value* value;
        if (!found_value(pieces_[made.first], read, values, find, value) || !value->is_string())
            [[unlikely]]
            return -1;
        Value* target;
        if (made.cell) {
            std::int64_t index;
            if (!index_value(made.index, read, values, index) ||
                !find(read[made.slot], index, target)) [[unlikely]]
                return -1;
        } else {
            target = write[made.slot];
            // (A variable that holds an array or an object may hold the very cell read: the
            // general store copies it first.)
            if (!target || target->is_array() || target->is_object()) [[unlikely]]
                return -1;
        }
        if (value != target) *target = *value;
        return 1;
    }
    // A cell given itself and a variable or literal (cell_store_form), in a plain pass: the
    // tail appended where the cell's text lies while nothing else holds it.
    template <class Find>
    [[nodiscard, gnu::always_inline]] int cell_append(std::size_t at, const Value* const* read,
                                                      const double* values,
                                                      Find& find) const noexcept {
        const Store& made = stores_[at];
        std::int64_t index;
        Value* target;
        const Value* tail;
        if (!index_value(made.index, read, values, index) ||
            !find(read[made.slot], index, target) || !target->is_string() ||
            !found_value(pieces_[made.first + 1], read, values, find, tail) || !tail->is_string())
            [[unlikely]]
            return -1;
        const std::string_view text = tail->as_text();
        // Too large a text is the general addition's to report.
        if (target->as_text().size() + text.size() > kMaxTextBytes) [[unlikely]]
            return -1;
        return target->append_in_place(text, tail->text_is_ascii()) ? 1 : -1;
    }
    // The test `at` of a cell form in a plain pass, its cells found as for cell_store: its
    // truth, or -1 where the per-statement way must decide.
    template <class Find>
    [[nodiscard, gnu::always_inline]] int cell_test(std::size_t at, const Value* const* read,
                                                    const double* values,
                                                    Find&& find) const noexcept {
        const Test& made = tests_[at];
        const Value* left;
        const Value* right;
        if (!found_value(pieces_[made.left], read, values, find, left) ||
            !found_value(pieces_[made.right], read, values, find, right)) [[unlikely]]
            return -1;
        if (!left->is_string() || !right->is_string()) [[unlikely]]
            return -1;
        return compare(made.op, left->as_text(), right->as_text());
    }

    // Carries out the store `at`; false, with nothing done, when the tree walker must.
    [[nodiscard]] bool store(std::size_t at, const Storage& storage,
                             Interpreter& interpreter) const;
    // The truth of the test `at` (a comparison or a CASE); -1, with nothing done, when the tree
    // walker must decide.
    [[nodiscard]] int test(std::size_t at, const Storage& storage, Interpreter& interpreter) const;
    // Whether the store `at` writes the variable `variable`.
    [[nodiscard]] bool writes(std::size_t at, const Storage& storage,
                              const Value* variable) const noexcept {
        const Store& made = stores_[at];
        return !made.cell && storage.write[made.slot] == variable;
    }
    [[nodiscard]] TextMeasure measure(std::size_t at) const noexcept { return measures_[at]; }
    [[nodiscard]] bool empty() const noexcept { return stores_.empty() && tests_.empty(); }

  private:
    // A number a piece takes (an index, a builtin's argument).
    struct NumberArg {
        enum class From : std::uint8_t { Literal, Slot, Arithmetic };
        From from = From::Literal;
        std::uint8_t slot = 0;
        std::uint8_t place = kNoPlace;  // Arithmetic: where the float form leaves it, if it does
        double literal = 0.0;
        const ast::Expr* expression = nullptr;
    };
    enum class PieceKind : std::uint8_t { Literal, Variable, Cell, Slice, Display, Cased };
    struct Piece {
        PieceKind kind = PieceKind::Literal;
        std::uint8_t slot = 0;              // Variable, Cell: the variable's (the array's) slot
        std::uint8_t numbers = 0;           // how many of `number` it takes
        std::uint16_t index = 0;            // Literal: of literals_; Slice: its source, of pieces_
        union {
            TextSlice slice = nullptr;  // Slice
            TextCasing casing;          // Cased: UCASE$ or LCASE$ of pieces_[index]
        };
        const Callable* routine = nullptr;  // Display: CHR$ or STR$ of `number[0]`
        std::array<NumberArg, 2> number{};
    };
    struct Store {
        bool cell = false;
        // kQuickPlain for a variable given one variable, literal or cell whose index is a slot
        // or a place (quick_store does it), kQuickCells for a cell given one of those.
        std::uint8_t quick = kQuickNone;
        // The target is the first piece, which the others are appended to.
        bool appends = false;
        // The target variable is the second and last piece, which the first goes in front of.
        bool prepends = false;
        std::uint8_t slot = 0;
        NumberArg index;
        std::uint16_t first = 0;  // its pieces, of pieces_
        std::uint8_t count = 0;
    };
    struct Test {
        bool select = false;
        // kJoined: AND or OR (`op`) of the tests `left` and `right`, of tests_; kSearch: the
        // search `count` of searches_ over the pieces `left` (where) and `right` (what),
        // compared by `op` with its number.
        std::uint8_t form = kCompared;
        // kQuickPlain when its pieces are variables and literals (quick_test does it),
        // kQuickCells when they are quick_pieces with a cell among them.
        std::uint8_t quick = kQuickNone;
        ast::BinaryOp op = ast::BinaryOp::Eq;
        std::uint16_t left = 0;   // a piece; the selector of a CASE
        std::uint16_t right = 0;  // a piece; a CASE's first literal, of literals_
        std::uint16_t count = 0;  // a CASE's literals
        // A switch's first test: its arms (of switch_), and where no CASE matches.
        std::uint16_t first_arm = 0;
        std::uint16_t arms = 0;
        std::uint16_t otherwise = kOtherwise;
    };
    static constexpr std::uint8_t kCompared = 0;
    static constexpr std::uint8_t kJoined = 1;
    static constexpr std::uint8_t kSearch = 2;
    struct Search {
        TextSearch find = nullptr;
        NumberArg against;
    };
    // One CASE literal of a switch (its bytes lie in the literal's Value, kept in literals_),
    // and the step its CASE goes on at.
    // A text of up to kKeyedBytes bytes as two words that, for texts of one size, are the same
    // exactly when the texts are the same byte for byte: the first and the last eight bytes
    // (four, or single bytes, for shorter texts), read within the text, which may overlap.
    static constexpr std::size_t kKeyedBytes = 16;
    struct TextKey {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::size_t size = 0;
    };
    [[nodiscard, gnu::always_inline]] static TextKey key_of(std::string_view text) noexcept {
        const char* const bytes = text.data();
        const std::size_t size = text.size();
        TextKey key;
        key.size = size;
        if (size >= 8) {
            std::memcpy(&key.head, bytes, 8);
            std::memcpy(&key.tail, bytes + size - 8, 8);
        } else if (size >= 4) {
            std::uint32_t head;
            std::uint32_t tail;
            std::memcpy(&head, bytes, 4);
            std::memcpy(&tail, bytes + size - 4, 4);
            key.head = head;
            key.tail = tail;
        } else if (size != 0) {
            key.head = static_cast<unsigned char>(bytes[0]) |
                       static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[size / 2])) << 8;
            key.tail = static_cast<unsigned char>(bytes[size - 1]);
        }
        return key;
    }
    struct SwitchArm {
        std::string_view text;
        TextKey key;  // of `text`, when it has no more than kKeyedBytes bytes
        std::uint16_t target = kOtherwise;
    };
    static constexpr std::uint8_t kQuickNone = 0;
    static constexpr std::uint8_t kQuickPlain = 1;
    static constexpr std::uint8_t kQuickCells = 2;
    // The forms with cells, which store and test try first in a plain pass (given the
    // storage's parts): quick_store and quick_test stay as small as they are.
    [[nodiscard]] int quick_cell_store(const Store& made, const Value* const* read,
                                       Value* const* write, const double* values) const noexcept;
    [[nodiscard]] int quick_cell_test(const Test& made, const Value* const* read,
                                      const double* values) const noexcept;
    // A piece's text as a step reads it: the Value that holds it when there is one (shared by
    // a copy), and the bytes.
    struct Read {
        const Value* value = nullptr;
        std::string_view text;
        bool ascii = false;
    };

    // The Value of a variable or literal piece.
    [[nodiscard, gnu::always_inline]] const Value& text_at(const Piece& piece,
                                                           const Storage& storage) const noexcept {
        return piece.kind == PieceKind::Variable ? *storage.read[piece.slot]
                                                 : literals_[piece.index];
    }
    // Whether a piece is read by quick_value: a variable, a literal, or a cell whose index is
    // a variable or a number the float form computes ahead.
    [[nodiscard]] static bool quick_piece(const Piece& piece) noexcept {
        const NumberArg& index = piece.number[0];
        return piece.kind == PieceKind::Variable || piece.kind == PieceKind::Literal ||
               (piece.kind == PieceKind::Cell && quick_index(index));
    }
    [[nodiscard]] static bool quick_index(const NumberArg& index) noexcept {
        return index.from == NumberArg::From::Slot ||
               (index.from == NumberArg::From::Arithmetic && index.place != kNoPlace);
    }
    // The cell `index` names of the array in `holder`, in a plain pass: 1 found, 0 when the
    // tree walker must look (no array, an index outside it), kNotQuick for an index that is
    // no Float (the general step takes it).
    [[nodiscard, gnu::always_inline]] static int quick_cell(const Value& holder,
                                                            const NumberArg& index,
                                                            const Storage& storage,
                                                            const Value*& out) noexcept {
        if (!holder.is_array()) [[unlikely]]
            return 0;
        std::int64_t cell;
        if (index.from == NumberArg::From::Slot) {
            const Value& held = *storage.read[index.slot];
            if (!held.is_float()) [[unlikely]]
                return kNotQuick;
            cell = index_of(held.as_float());
        } else {
            cell = index_of(storage.values[index.place]);
        }
        out = holder.peek_element_unshared(std::span<const std::int64_t>(&cell, 1));
        return out ? 1 : 0;
    }
    // The Value a quick_piece reads, in a plain pass; as quick_cell answers.
    [[nodiscard, gnu::always_inline]] int quick_value(const Piece& piece, const Storage& storage,
                                                      const Value*& out) const noexcept {
        if (piece.kind == PieceKind::Variable) {
            out = storage.read[piece.slot];
            return 1;
        }
        if (piece.kind == PieceKind::Literal) {
            out = &literals_[piece.index];
            return 1;
        }
        return quick_cell(*storage.read[piece.slot], piece.number[0], storage, out);
    }
    // A cell piece's index as cell_store and cell_test take it: a variable holding a number
    // (a Float truncated as the general read truncates it), a literal, or a number the float
    // form computed ahead; false for anything else.
    [[nodiscard]] static bool cell_index_form(const NumberArg& index) noexcept {
        return index.from == NumberArg::From::Slot || index.from == NumberArg::From::Literal ||
               (index.from == NumberArg::From::Arithmetic && index.place != kNoPlace);
    }
    [[nodiscard, gnu::always_inline]] static bool index_value(const NumberArg& index,
                                                              const Value* const* read,
                                                              const double* values,
                                                              std::int64_t& out) noexcept {
        if (index.from == NumberArg::From::Arithmetic) {
            out = index_of(values[index.place]);
            return true;
        }
        if (index.from == NumberArg::From::Literal) {
            out = index_of(index.literal);
            return true;
        }
        const Value& held = *read[index.slot];
        if (held.is_float()) [[likely]] {
            out = index_of(held.as_float());
            return true;
        }
        out = held.as_int();
        return held.is_integer();
    }
    // The Value of a variable, literal or cell piece of a cell form, the cell found by `find`.
    template <class Find>
    [[nodiscard, gnu::always_inline]] bool found_value(const Piece& piece, const Value* const* read,
                                                       const double* values, Find& find,
                                                       const Value*& out) const noexcept {
        if (piece.kind == PieceKind::Variable) {
            out = read[piece.slot];
            return true;
        }
        if (piece.kind == PieceKind::Literal) {
            out = &literals_[piece.index];
            return true;
        }
        std::int64_t index;
        Value* cell;
        if (!index_value(piece.number[0], read, values, index) ||
            !find(read[piece.slot], index, cell)) [[unlikely]]
            return false;
        out = cell;
        return true;
    }
    [[nodiscard]] bool cell_piece(const Piece& piece) const noexcept {
        return piece.kind == PieceKind::Variable || piece.kind == PieceKind::Literal ||
               (piece.kind == PieceKind::Cell && cell_index_form(piece.number[0]));
    }
    // Two texts the same byte for byte; short ones compared in line.
    [[nodiscard, gnu::always_inline]] static bool same_text(std::string_view a,
                                                            std::string_view b) noexcept {
        if (a.size() != b.size()) return false;
        if (a.size() > 16) return a == b;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    // The order of two texts as the general comparison gives it (bytes compared unsigned, a
    // text before the longer ones it starts), below, equal or above 0; the first bytes
    // compared in line, where most texts that differ differ.
    [[nodiscard, gnu::always_inline]] static int order(std::string_view a,
                                                       std::string_view b) noexcept {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        const std::size_t head = common < 8 ? common : 8;
        for (std::size_t i = 0; i < head; ++i)
            if (a[i] != b[i])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
        if (common > head) {
            const int rest = std::memcmp(a.data() + head, b.data() + head, common - head);
            if (rest != 0) return rest;
        }
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }
    [[nodiscard, gnu::always_inline]] static int compare(ast::BinaryOp op, std::string_view a,
                                                         std::string_view b) noexcept {
        switch (op) {
            case ast::BinaryOp::Eq:
                return same_text(a, b);
            case ast::BinaryOp::Ne:
                return !same_text(a, b);
            case ast::BinaryOp::Lt:
                return order(a, b) < 0;
            case ast::BinaryOp::Le:
                return order(a, b) <= 0;
            case ast::BinaryOp::Gt:
                return order(a, b) > 0;
            default:
                return order(a, b) >= 0;
        }
    }
    bool add_number(const ast::Expr& expression, Slots& slots, NumberArg& out);
    // The piece of a text expression; -1 when it is none.
    int add_piece(const ast::Expr& expression, Slots& slots, Interpreter& interpreter);
    int add_literal(std::string_view text);
    int add_search(const ast::Call& call, ast::BinaryOp op, const ast::Expr& against, Slots& slots,
                   Interpreter& interpreter);
    [[nodiscard]] static bool number_of(const NumberArg& number, const Storage& storage,
                                        Interpreter& interpreter, numbers::Number& out);
    // The cell at `index` of the array in `holder`; null for any other kind, or an index
    // outside the array.
    [[nodiscard]] static const Value* cell_of(const Value& holder, const NumberArg& index,
                                              const Storage& storage, Interpreter& interpreter);
    // The text Value a literal, variable or cell piece reads; null when it holds none.
    [[nodiscard, gnu::always_inline]] const Value* value_of(const Piece& piece,
                                                            const Storage& storage,
                                                            Interpreter& interpreter) const {
        const Value* value;
        if (piece.kind == PieceKind::Variable) [[likely]]
            value = storage.read[piece.slot];
        else if (piece.kind == PieceKind::Literal)
            return &literals_[piece.index];
        else
            value = cell_of(*storage.read[piece.slot], piece.number[0], storage, interpreter);
        return value && value->is_string() ? value : nullptr;
    }
    // read of a Cased piece, out of line: read stays as small as it is.
    [[nodiscard, gnu::noinline]] bool read_cased(const Piece& piece, const Storage& storage,
                                                 Interpreter& interpreter, Read& out,
                                                 Value& made) const;
    // A piece's text; false when it holds none. `made` keeps a Value the piece makes.
    [[nodiscard]] bool read(const Piece& piece, const Storage& storage, Interpreter& interpreter,
                            Read& out, Value& made) const;

    std::vector<Value> literals_;
    std::vector<Piece> pieces_;
    std::vector<Store> stores_;
    std::vector<Test> tests_;
    std::vector<SwitchArm> switch_;
    std::vector<Search> searches_;
    std::vector<TextMeasure> measures_;
};

}  // namespace velto::core
