// FOR EACH passes from loop code: the elements taken once, each bound to the loop's local, the
// body run as a FOR's body is, and the tree walker's checks between passes.
#include "veltocore/eval/code/each_code.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/loop_passes.hpp"
#include "veltocore/eval/code/walker_entry.hpp"

namespace velto::core {

namespace {

[[nodiscard, gnu::always_inline]] inline bool is_number(const Value& value) noexcept {
    return value.is_float() || value.is_integer();
}

// Binds `value` to the loop's local `binding`, as the walker's declaration in the same scope
// stores it: a number over a number where it is, when no other context can read the locals
// (a number holds nothing to let go), anything else under the stack's lock.
[[gnu::always_inline]] inline void bind(VariableRegistry& registry, std::int32_t binding,
                                        Value&& value, bool in_place) {
    Value& held = registry.local_at(binding);
    if (in_place && is_number(held) && is_number(value)) [[likely]] {
        std::construct_at(&held, value);
        return;
    }
    registry.set_local_at(binding, std::move(value));
}

// The passes over `count` elements, `element(i, key, item)` giving the i-th; `items`, when
// the elements are an array's, the cells that the passes bind in place (BodyCode::Each).
template <class Element>
void run_passes(const ast::ForEach& loop, const BodyCode& code, Symbol* key_symbol,
                Symbol* item_symbol, std::size_t count, const Value* items, const Element& element,
                Interpreter& interpreter) {
    if (count == 0 || interpreter.must_stop() || interpreter.loop_exit_requested()) return;
    VariableRegistry& registry = interpreter.registry();
    Value key;
    Value item;
    element(0, key, item);
    // The first pass's declarations make the loop's locals; they stay the innermost bindings
    // of their names for the whole loop (routine calls in the body bind above them and are
    // gone when they return), so each later pass stores into them.
    if (key_symbol) registry.declare_local(key_symbol, std::move(key));
    registry.declare_local(item_symbol, std::move(item));
    const std::int32_t key_binding = key_symbol ? registry.innermost_binding(key_symbol) : -1;
    const std::int32_t item_binding = registry.innermost_binding(item_symbol);
    // As a FOR's passes: once the code has handed a pass over to the tree walker, the walker
    // runs the passes while something unusual lasts, and the code takes over again with its
    // variables found afresh; code that cannot find them at the start (a variable the first
    // pass makes, a FUNCTION's result stored by name) looks again after the walker's pass.
    BodyCode::Frame frame;
    PassTaker taker;
    taker.start(code, interpreter, frame);
    for (std::size_t i = 0;;) {
        const BodyCode* running = taker.before_pass(interpreter, frame);
        if (running) [[likely]] {
            bool ran;
            if (items) {
                BodyCode::Each each{&registry.local_at(item_binding),
                                    key_symbol ? &registry.local_at(key_binding) : nullptr, items,
                                    count, i + 1};
                ran = running->run_each_passes(interpreter, frame, each);
                // The element whose pass ran last.
                i = each.next - 1;
            } else {
                ran = running->run_pass(interpreter, frame);
            }
            if (!ran) {
                taker.handed_over();
                running = nullptr;
            }
        } else {
            execute_nested_block(loop.body, interpreter);
            taker.walker_ran();
        }
        // A plain pass cannot have ended the loop; a stop or an end from elsewhere raises the
        // unusual flag.
        const bool looked = !running || !frame.plain || interpreter.anything_unusual();
        if (looked && interpreter.pass_ends()) break;
        if (++i == count) break;
        if (looked && (interpreter.must_stop() || interpreter.loop_exit_requested())) break;
        element(i, key, item);
        const bool in_place = interpreter.sole_context();
        if (key_symbol) bind(registry, key_binding, std::move(key), in_place);
        bind(registry, item_binding, std::move(item), in_place);
    }
    BodyCode::settle(interpreter, frame);
}

}  // namespace

bool run_each_on_code(const ast::ForEach& loop, const Value& collection, Interpreter& interpreter) {
    if (!body_code_enabled(interpreter) || interpreter.anything_unusual() ||
        interpreter.shared().trace || interpreter.has_namespace())
        return false;
    Symbol* const item_symbol = interpreter.symbol(loop.variable, true);
    Symbol* const key_symbol =
        loop.key_variable ? interpreter.symbol(*loop.key_variable, true) : nullptr;
    if (item_symbol->reserved.load(std::memory_order_acquire) ||
        (key_symbol && key_symbol->reserved.load(std::memory_order_acquire)))
        return false;
    const BodyCode* code = BodyCode::of(loop.body, loop.cache, interpreter);
    if (!code) return false;
    if (collection.is_array()) {
        std::vector<Value> items = collection.as_array().to_values();
        run_passes(
            loop, *code, key_symbol, item_symbol, items.size(), items.data(),
            [&](std::size_t i, Value& key, Value& item) {
                if (key_symbol) key = Value::from_int(static_cast<std::int64_t>(i));
                item = std::move(items[i]);
            },
            interpreter);
        return true;
    }
    if (collection.is_object()) {
        std::vector<std::pair<std::string, Value>> entries = collection.as_object().entries();
        run_passes(
            loop, *code, key_symbol, item_symbol, entries.size(), nullptr,
            [&](std::size_t i, Value& key, Value& item) {
                if (key_symbol) key = Value::from_text(std::move(entries[i].first));
                item = std::move(entries[i].second);
            },
            interpreter);
        return true;
    }
    return false;
}

}  // namespace velto::core
