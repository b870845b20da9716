// Assignment targets and the storing statements: DIM, REDIM, CONST, ERASE, SWAP, PUSH, QUEUE.
// A target that does not yet hold the container it needs becomes one instead of failing.
#include "veltocore/eval/code/index_list.hpp"
#include "veltocore/eval/state/name_ids.hpp"
#include "veltocore/eval/walker/execute.hpp"

#include <new>

namespace velto::core {

namespace {

Value object_with(std::string_view key, Value value) {
    Object object = Object::make();
    object.insert(key, std::move(value));
    return Value::from_object(std::move(object));
}

std::string computed_name(const ast::LValue::Deref& target, Interpreter& interpreter) {
    return upper_name(evaluate_expression(*target.target, interpreter).display());
}

// The target a dotted computed name stands for: a Name, wrapped in a Member per further part.
ast::LValue dotted_target(std::string_view path) {
    ast::LValue target;
    std::size_t start = 0;
    std::size_t dot = path.find('.');
    target.node = ast::LValue::Variable{ast::Name(std::string(path.substr(0, dot)))};
    while (dot != std::string_view::npos) {
        start = dot + 1;
        dot = path.find('.', start);
        ast::LValue outer;
        outer.node = ast::make_lvalue_member(
            std::move(target), ast::Name(std::string(path.substr(
                                   start, dot == std::string_view::npos ? dot : dot - start))));
        target = std::move(outer);
    }
    return target;
}

[[gnu::noinline, gnu::cold]] void report_bounds(const Value& array,
                                                std::span<const std::int64_t> indices,
                                                std::string_view name, Interpreter& interpreter) {
    interpreter.report_array_bounds(name, indices, array.as_array().dimensions());
}

[[gnu::always_inline]] inline void set_array_cell(const Value& array,
                                                  std::span<const std::int64_t> indices,
                                                  Value&& value, std::string_view name,
                                                  Interpreter& interpreter) {
    if (!array.set_array_element(indices, std::move(value)))
        report_bounds(array, indices, name, interpreter);
}

// A single index into an Object names the member by its display text, as a read does, so
// COUNTS(W$) = COUNTS(W$) + 1 counts under the word and a whole number keys as its digits.
void assign_element_to(const Value& current, std::string_view name, IndexValues& indices,
                       Value value, Interpreter& interpreter) {
    if (current.is_array()) {
        set_array_cell(current, indices.numbers(), std::move(value), name, interpreter);
    } else if (current.is_object()) {
        if (indices.size() == 1) current.as_object().insert(indices.key(), std::move(value));
    } else {
        Object object = Object::make();
        if (indices.size() == 1) object.insert(indices.key(), std::move(value));
        interpreter.assign_variable(name, Value::from_object(std::move(object)));
    }
}

void assign_element(const ast::LValue& base, IndexValues& indices, Value value,
                    Interpreter& interpreter) {
    switch (base.kind()) {
        case ast::LValue::Kind::Variable: {
            const ast::Name& name = std::get<ast::LValue::Variable>(base.node).name;
            // The variable's array is stored into without taking a handle of it.
            if (const Value* current = interpreter.peek_variable(name);
                current && current->is_array()) {
                set_array_cell(*current, indices.numbers(), std::move(value), name.view(),
                               interpreter);
                return;
            }
            assign_element_to(interpreter.get_variable(name), name.view(), indices,
                              std::move(value), interpreter);
            return;
        }
        case ast::LValue::Kind::Subscript: {  // A(i)(j) = v
            const auto& inner = std::get<ast::LValue::Subscript>(base.node);
            const IndexList inner_indices(inner.indices, interpreter);
            const Value container = read_lvalue(*inner.base, interpreter);
            if (!container.is_array()) return;
            const std::optional<Value> element = container.as_array().get(inner_indices.span());
            if (!element) return;
            if (element->is_array())
                set_array_cell(*element, indices.numbers(), std::move(value), "<nested array>",
                               interpreter);
            else if (element->is_object() && indices.size() == 1)
                element->as_object().insert(indices.key(), std::move(value));
            return;
        }
        case ast::LValue::Kind::Member: {  // A.B(i) = v
            const auto& member = std::get<ast::LValue::Member>(base.node);
            const Value owner = read_lvalue(*member.base, interpreter);
            if (!owner.is_object()) return;
            const std::optional<Value> field = owner.as_object().get(member.member.view());
            if (!field) return;
            if (field->is_array())
                set_array_cell(*field, indices.numbers(), std::move(value), member.member.view(),
                               interpreter);
            else if (field->is_object() && indices.size() == 1)
                field->as_object().insert(indices.key(), std::move(value));
            return;
        }
        case ast::LValue::Kind::Deref: {
            const std::string name =
                computed_name(std::get<ast::LValue::Deref>(base.node), interpreter);
            assign_element_to(interpreter.get_variable(name), name, indices, std::move(value),
                              interpreter);
            return;
        }
    }
}

HashedKey hashed(const ast::Name& name) {
    return HashedKey{name.view(), name.hash()};
}

// Puts the member into the value when it is an Object (a member of anything else is dropped).
void insert_member(const Value& owner, const ast::Name& key, Value value) {
    (void)owner.insert_member(hashed(key), std::move(value));
}

// BASE.MEMBER of a Member target whose base is a Variable: the builder's dotted name, or the
// same made here for a tree built without it.
ast::Name dotted_of(const ast::LValue::Member& member) {
    if (!member.flat.empty()) return member.flat;
    const auto& base = std::get<ast::LValue::Variable>(member.base->node);
    return ast::Name(base.name.text() + "." + member.member.text());
}

bool dotted_exists(const ast::LValue::Member& member, Interpreter& interpreter) {
    if (!member.flat.empty()) return interpreter.variable_exists(member.flat);
    return interpreter.registry().exists(dotted_of(member).view());
}

void assign_member_of_name(std::string_view name, const ast::Name& key, Value value,
                           Interpreter& interpreter) {
    const std::string dotted = std::string(name) + "." + key.text();
    if (interpreter.registry().exists(dotted)) {
        interpreter.assign_variable(dotted, std::move(value));
        return;
    }
    const Value current = interpreter.get_variable(name);
    if (current.is_object())
        current.as_object().insert(hashed(key), std::move(value));
    else
        interpreter.assign_variable(name, object_with(key.view(), std::move(value)));
}

// TARGET.KEY = value, with `target` the Member target itself.
void assign_member(const ast::LValue::Member& target, Value value, Interpreter& interpreter) {
    const ast::LValue& base = *target.base;
    const ast::Name& key = target.member;
    switch (base.kind()) {
        case ast::LValue::Kind::Variable: {
            if (target.flat.empty()) {
                assign_member_of_name(std::get<ast::LValue::Variable>(base.node).name.view(), key,
                                      std::move(value), interpreter);
                return;
            }
            if (interpreter.variable_exists(target.flat)) {
                interpreter.assign_variable(target.flat, std::move(value));
                return;
            }
            const ast::Name& name = std::get<ast::LValue::Variable>(base.node).name;
            const Value current = interpreter.get_variable(name);
            if (current.is_object())
                current.as_object().insert(hashed(key), std::move(value));
            else
                interpreter.assign_variable(name, object_with(key.view(), std::move(value)));
            return;
        }
        case ast::LValue::Kind::Subscript: {  // A(i).KEY = v
            const auto& sub = std::get<ast::LValue::Subscript>(base.node);
            IndexValues indices(sub.indices, interpreter);
            // A cell of an array variable is changed where it is.
            if (const auto* variable = std::get_if<ast::LValue::Variable>(&sub.base->node)) {
                const Value* array = interpreter.peek_variable(variable->name);
                if (array && array->is_array()) {
                    if (const Value* element = array->peek_element(indices.numbers())) {
                        insert_member(*element, key, std::move(value));
                        return;
                    }
                }
            }
            const Value owner = read_lvalue(*sub.base, interpreter);
            if (owner.is_array()) {
                insert_member(owner.array_element(indices.numbers()), key, std::move(value));
            } else if (owner.is_object() && indices.size() == 1) {
                const std::string text = indices.key();
                if (const std::optional<Value> element = owner.as_object().get(text))
                    insert_member(*element, key, std::move(value));
                else
                    owner.as_object().insert(text, object_with(key.view(), std::move(value)));
            }
            return;
        }
        case ast::LValue::Kind::Member: {  // A.B.KEY = v
            const auto& inner = std::get<ast::LValue::Member>(base.node);
            if (std::holds_alternative<ast::LValue::Variable>(inner.base->node) &&
                dotted_exists(inner, interpreter)) {
                const ast::Name dotted = dotted_of(inner);
                const Value current = interpreter.get_variable(dotted);
                if (current.is_object())
                    current.as_object().insert(hashed(key), std::move(value));
                else
                    interpreter.assign_variable(dotted, object_with(key.view(), std::move(value)));
                return;
            }
            const Value owner = read_lvalue(*inner.base, interpreter);
            if (!owner.is_object()) return;
            if (const std::optional<Value> field = owner.as_object().get(hashed(inner.member)))
                insert_member(*field, key, std::move(value));
            else
                owner.as_object().insert(hashed(inner.member),
                                         object_with(key.view(), std::move(value)));
            return;
        }
        case ast::LValue::Kind::Deref:
            assign_member_of_name(
                computed_name(std::get<ast::LValue::Deref>(base.node), interpreter), key,
                std::move(value), interpreter);
            return;
    }
}

Value initial_value(ast::DeclaredType type) {
    switch (type) {
        case ast::DeclaredType::Integer:
        case ast::DeclaredType::Long:
        case ast::DeclaredType::Bool:
            return Value::from_int(0);
        case ast::DeclaredType::Float:
        case ast::DeclaredType::Double:
        case ast::DeclaredType::Single:
            return Value::from_float(0.0);
        case ast::DeclaredType::String:
            return Value::from_text("");
        case ast::DeclaredType::Mutation:
            return Value::from_mutation(Mutation{});
        case ast::DeclaredType::Coord:
            return Value::from_coordinate(Coordinate::from_xy(0, 0));
        case ast::DeclaredType::Object:
            break;
    }
    return Value::from_object(Object::make());
}

std::uint64_t dimension_size(const ast::BoundSpec& bound, Interpreter& interpreter) {
    if (const auto* size = std::get_if<ast::BoundSpec::Size>(&bound.node)) {
        const std::int64_t n = evaluate_expression(size->size, interpreter).to_i64();
        return n < 1 ? 0 : static_cast<std::uint64_t>(n);
    }
    const auto& range = std::get<ast::BoundSpec::Range>(bound.node);
    const std::int64_t a = evaluate_expression(range.lower, interpreter).to_i64();
    const std::int64_t b = evaluate_expression(range.upper, interpreter).to_i64();
    const std::uint64_t span = a > b
                                   ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                                   : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    return span == UINT64_MAX ? span : span + 1;
}

}  // namespace

namespace {

// Every target but a plain variable.
[[gnu::noinline]] void assign_compound(const ast::LValue& target, Value value,
                                       Interpreter& interpreter) {
    switch (target.kind()) {
        case ast::LValue::Kind::Variable:
            interpreter.assign_variable_byref(std::get<ast::LValue::Variable>(target.node).name,
                                              std::move(value));
            return;
        case ast::LValue::Kind::Subscript: {
            const auto& sub = std::get<ast::LValue::Subscript>(target.node);
            IndexValues indices(sub.indices, interpreter);
            assign_element(*sub.base, indices, std::move(value), interpreter);
            return;
        }
        case ast::LValue::Kind::Member:
            assign_member(std::get<ast::LValue::Member>(target.node), std::move(value),
                          interpreter);
            return;
        case ast::LValue::Kind::Deref: {
            const std::string name =
                computed_name(std::get<ast::LValue::Deref>(target.node), interpreter);
            if (name.find('.') == std::string::npos)
                interpreter.assign_variable_byref(name, std::move(value));
            else
                assign_lvalue(dotted_target(name), std::move(value), interpreter);
            return;
        }
    }
}

}  // namespace

namespace {

// ARRAY(I) = value and ARRAY(3) = value, the commonest element store, when the index is a plain
// variable or literal and the variable holds an array: stored in place, as assign_element would.
// False, with `value` untouched, for everything else. The index is read before the array, as
// the general way reads them; neither read has an effect.
[[gnu::always_inline]] inline bool store_simple_cell(const ast::LValue::Subscript& target,
                                                     Value& value, Interpreter& interpreter) {
    if (target.indices.size() != 1) return false;
    const auto* base = std::get_if<ast::LValue::Variable>(&target.base->node);
    if (!base) return false;
    std::int64_t index;
    if (!plain_index(target.indices[0], interpreter, index)) return false;
    const Value* array = interpreter.peek_variable(base->name);
    if (!array || !array->is_array()) return false;
    set_array_cell(*array, std::span<const std::int64_t>(&index, 1), std::move(value),
                   base->name.view(), interpreter);
    return true;
}

}  // namespace

namespace {

// The pieces an append to a text variable takes, from the left spine of + operators down to
// its name.
constexpr std::size_t kMaxAppendedPieces = 4;

// `NAME = NAME + "x" + B$` where every piece is a text literal or a variable holding a text:
// reading them has no effect, so each is appended from where it lies, straight into the
// variable's storage (`current`, its text held by it alone or given a buffer of its own). False,
// with nothing done, for any other piece, a piece that is the variable itself, storage the
// write would not go to, or a text past the limit (which the general way reports). `pieces`
// run from the last to the first.
bool append_read_pieces(const ast::Name& target, const Value& current,
                        std::span<const ast::Expr* const> pieces, Interpreter& interpreter) {
    std::array<std::string_view, kMaxAppendedPieces> tails;
    std::array<bool, kMaxAppendedPieces> ascii;
    Value* const slot = interpreter.store_slot(target);
    if (slot != &current) return false;
    std::size_t size = slot->as_text().size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& node = pieces[pieces.size() - 1 - i]->node;
        if (const auto* literal = std::get_if<ast::String>(&node)) {
            tails[i] = literal->text;
            ascii[i] = is_ascii_text(literal->text);
        } else if (const auto* variable = std::get_if<ast::Variable>(&node)) {
            const Value* held = interpreter.peek_variable(variable->name);
            if (!held || held == slot || !held->is_string()) return false;
            tails[i] = held->as_text();
            ascii[i] = held->text_is_ascii();
        } else {
            return false;
        }
        size += tails[i].size();
    }
    if (size > kMaxTextBytes) return false;
    // (A piece sharing the variable's text keeps it: the first append then moves the variable
    // to a buffer of its own, and the piece's bytes stay where they are.) Without memory for
    // the first, the general way tries; past it, memory ran out as it would there.
    if (!slot->append_in_place(tails[0], ascii[0])) return false;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (!slot->append_in_place(tails[i], ascii[i])) [[unlikely]]
            throw std::bad_alloc();
    return true;
}

}  // namespace

bool append_to_text_variable(const ast::Name& target, const ast::Binary& value,
                             Interpreter& interpreter) {
    // A variable holding no text (the usual `T = T + X` over numbers) is seen first.
    const Value* current = interpreter.peek_variable(target);
    if (!current || !current->is_string()) return false;
    std::array<const ast::Expr*, kMaxAppendedPieces> pieces;
    std::size_t count = 0;
    const ast::Binary* node = &value;
    for (;;) {
        if (node->op != ast::BinaryOp::Add || count == kMaxAppendedPieces) return false;
        pieces[count++] = &*node->right;
        if (const auto* left = std::get_if<ast::Variable>(&node->left->node)) {
            // (By the names' numbers: a name's text is compared once.)
            if (name_id(left->name) != name_id(target)) return false;
            break;
        }
        node = std::get_if<ast::Binary>(&node->left->node);
        if (!node) return false;
    }
    if (append_read_pieces(target, *current, std::span(pieces.data(), count), interpreter))
        return true;
    // The left operand is read before the pieces run, as the general way reads it; the pieces
    // may change the variable, so every one is evaluated before anything is stored.
    Value text = *current;
    InlineValues<kMaxAppendedPieces> tails(count);
    for (std::size_t i = count; i-- > 0;) tails.push(evaluate_expression(*pieces[i], interpreter));
    std::size_t appended = 0;
    if (Value* slot = interpreter.store_slot(target)) {
        std::string shown;
        for (; appended < count; ++appended) {
            const Value& tail = tails[appended];
            bool done;
            if (tail.is_string()) {
                done = slot->append_unshared(text, tail.as_text(), tail.text_is_ascii());
            } else {
                shown.clear();
                tail.fmt_display(shown);
                done = slot->append_unshared(text, shown, is_ascii_text(shown));
            }
            if (!done) break;
            // The slot holds the text alone now; the next piece goes on through a copy again.
            text = *slot;
        }
        if (appended == count) return true;
    }
    for (; appended < count; ++appended) text = Value::add(text, tails[appended]);
    interpreter.assign_variable_byref(target, std::move(text));
    return true;
}

void assign_lvalue(const ast::LValue& target, Value value, Interpreter& interpreter) {
    if (const auto* variable = std::get_if<ast::LValue::Variable>(&target.node)) [[likely]] {
        interpreter.assign_variable_byref(variable->name, std::move(value));
        return;
    }
    if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target.node)) {
        if (store_simple_cell(*cell, value, interpreter)) return;
    }
    assign_compound(target, std::move(value), interpreter);
}

Value read_lvalue(const ast::LValue& target, Interpreter& interpreter) {
    switch (target.kind()) {
        case ast::LValue::Kind::Variable:
            return interpreter.get_variable(std::get<ast::LValue::Variable>(target.node).name);
        case ast::LValue::Kind::Subscript: {
            const auto& sub = std::get<ast::LValue::Subscript>(target.node);
            const Value base = read_lvalue(*sub.base, interpreter);
            IndexValues indices(sub.indices, interpreter);
            if (base.is_array()) return base.array_element(indices.numbers());
            if (base.is_object() && indices.size() == 1)
                return base.as_object().get(indices.key()).value_or(Value());
            return Value();
        }
        case ast::LValue::Kind::Member: {
            const auto& member = std::get<ast::LValue::Member>(target.node);
            if (std::holds_alternative<ast::LValue::Variable>(member.base->node)) {
                if (dotted_exists(member, interpreter))
                    return interpreter.get_variable(dotted_of(member));
            }
            const Value base = read_lvalue(*member.base, interpreter);
            if (base.is_object())
                return base.as_object().get(hashed(member.member)).value_or(Value());
            return Value();
        }
        case ast::LValue::Kind::Deref:
            return interpreter.get_variable(
                computed_name(std::get<ast::LValue::Deref>(target.node), interpreter));
    }
    return Value();
}

void exec_dim(const std::vector<ast::DimDecl>& decls, Interpreter& interpreter) {
    for (const ast::DimDecl& decl : decls) {
        const Value fill = initial_value(decl.declared_type);
        if (decl.bounds.empty()) {
            interpreter.assign_variable(decl.name.view(), fill);
            continue;
        }
        std::vector<std::uint64_t> sizes;
        sizes.reserve(decl.bounds.size());
        for (const ast::BoundSpec& bound : decl.bounds)
            sizes.push_back(dimension_size(bound, interpreter));
        interpreter.assign_variable(decl.name.view(),
                                    Value::from_array(ArrayRef::make(Array::make(sizes, fill))));
    }
}

void exec_const(const ast::Const& statement, Interpreter& interpreter) {
    interpreter.declare_const(statement.name.view(),
                              evaluate_expression(statement.value, interpreter));
}

void exec_erase(const ast::Erase& statement, Interpreter& interpreter) {
    for (const ast::Name& name : statement.names) interpreter.assign_variable(name.view(), Value());
}

void exec_swap(const ast::Swap& statement, Interpreter& interpreter) {
    Value first = interpreter.get_variable(statement.first.view());
    Value second = interpreter.get_variable(statement.second.view());
    interpreter.assign_variable(statement.first.view(), std::move(second));
    interpreter.assign_variable(statement.second.view(), std::move(first));
}

void exec_push(const ast::Name& array, const ast::Expr& value, Interpreter& interpreter) {
    Value item = evaluate_expression(value, interpreter);
    const Value current = interpreter.get_variable(array.view());
    if (current.is_array()) {
        current.as_array().push(std::move(item));
        return;
    }
    std::vector<Value> items;
    items.push_back(std::move(item));
    interpreter.assign_variable(
        array.view(), Value::from_array(ArrayRef::make(Array::from_values(std::move(items)))));
}

}  // namespace velto::core
