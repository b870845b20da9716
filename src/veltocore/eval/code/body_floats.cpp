// The float forms' helpers that run out of line, and the executor's instances for FOR
// bodies, routine bodies, FOR EACH and the forms outside a pass (float_executor.hpp).
#include "veltocore/eval/code/float_executor.hpp"

namespace velto::core {

// Runs the parts of a body's steps that stand apart from the float loop: a compound loop
// condition, routine calls, member and array stores, text steps and the making of variables. They
// share the Frame, whose read and write pointers give each slot's storage and whose values hold
// the numbers worked out so far. Most answer with a failure, false or -1, when a value is not of a
// kind they handle, and the caller then has to go another way. The text steps try a quick form
// first and pass what is left to slower ones. Making a variable can move the storage those
// pointers name, so it ends by refreshing them.
int BodyCode::compound_truth(const Frame& frame) const noexcept {
    const WhileTest& test = while_test_;
    const auto number = [&](std::uint8_t slot, double& out) {
        const Value& held = *frame.read[slot];
        if (held.is_float()) [[likely]] {
            out = held.as_float();
            return true;
        }
        // An integer operand counts only when integer_read accepts it; a refusal, or a value of
        // another kind, makes the whole condition answer -1.
        return held.is_integer() && integer_read(held.as_int(), out);
    };
    // The truths so far, the last one in the lowest bit.
    std::uint32_t truths = 0;
    // The order is postfix: a term pushes its truth and an operator takes two. There is no short
    // cut, so a term that is no number gives -1 even where the other side of an AND or OR would
    // have settled the answer.
    for (std::size_t i = 0; i < test.length; ++i) {
        const std::uint8_t item = test.order[i];
        if (item == WhileTest::kAnd || item == WhileTest::kOr) {
            const bool right = truths & 1u;
            truths >>= 1;
            const bool left = truths & 1u;
            const bool truth =
                item == WhileTest::kAnd ? ops::both(left, right) : ops::either(left, right);
            // The shift dropped the right truth and left the left one in the lowest bit, which the
            // result now replaces. With truths 1, 1, 0 (binary 110) and an AND, right is 0, the
            // shift gives 11, left is 1, and the result 0 makes it 10: the first truth waits
            // untouched in bit 1.
            truths = (truths & ~1u) | static_cast<std::uint32_t>(truth);
            continue;
        }
        const WhileTest::Term& term = test.term[item];
        double x;
        // The term's constant is the right side unless against_slot is set, when number()
        // overwrites it from the other slot.
        double y = term.value;
        if (!number(term.slot, x) || (term.against_slot && !number(term.other, y))) return -1;
        bool truth;
        using Op = ast::BinaryOp;
        switch (term.op) {
            case Op::Eq:
                truth = ops::eq(x, y);
                break;
            case Op::Ne:
                truth = ops::ne(x, y);
                break;
            case Op::Lt:
                truth = ops::lt(x, y);
                break;
            case Op::Le:
                truth = ops::le(x, y);
                break;
            case Op::Gt:
                truth = ops::gt(x, y);
                break;
            default:
                truth = ops::ge(x, y);
                break;
        }
        truths = (truths << 1) | static_cast<std::uint32_t>(truth);
    }
    // A well-formed order leaves one truth here; an empty order gives 0.
    return static_cast<int>(truths & 1u);
}

// Tells whether a CALL can write back into the given variable. Storage addresses are compared, not
// slot numbers, so two slots bound to the same storage both match; parameters passed by value are
// skipped, as nothing comes back through them.
bool BodyCode::call_writes(const Step& step, const Frame& frame, const Value* variable) const {
    const SlotCallSite& site = slot_calls_[step.target];
    for (std::size_t i = 0; i < site.code->parameters(); ++i)
        if (site.passing[i] != Passing::Value && frame.write[site.arguments[i].index] == variable)
            return true;
    return false;
}

bool BodyCode::run_slot_call(const Step& step, Frame& frame, Interpreter& interpreter,
                             std::uint64_t* counted) const {
    // For a call step, target is an index into slot_calls_, not a slot of the frame.
    const SlotCallSite& site = slot_calls_[step.target];
    return site.code->run_in_loop(site, constants_.data(), frame.read.data(), frame.write.data(),
                                  interpreter, counted);
}

// Overwrites the member directly only when both the old and the new value are floats, since
// overwrite_float changes the number and not the kind. An integer, a missing member or an owner
// that is no object goes through insert_member.
void BodyCode::put_member(const Value& owner, std::uint8_t key, Number value, bool in_place) const {
    if (value.kind == NumberKind::Float && in_place && owner.is_object()) {
        if (const Value* member = member_of(owner, key); member && member->is_float()) {
            // Members live in the object's own storage, which the handle shares, not owns.
            const_cast<Value*>(member)->overwrite_float(value.f);
            return;
        }
    }
    (void)owner.insert_member(keys_[key], value.value());
}

bool BodyCode::store_pair(const Frame& frame, const Value& owner, Number value,
                          Number index) const {
    // Without a valid second subscript nothing has been written yet, so false leaves the array as
    // it was.
    if (!frame.second_index.valid()) return false;
    const std::int64_t at[2] = {index_of(index), index_of(frame.second_index)};
    const std::span<const std::int64_t> cell(at, 2);
    if (alone(frame)) [[likely]] {
        const Value* element = owner.peek_element_unshared(cell);
        // A number cell holds nothing to let go: it takes the number's own kind.
        if (element && (element->is_integer() || element->is_float())) {
            *const_cast<Value*>(element) = value.value();
            return true;
        }
    }
    // Reached when the frame is not alone, the element is missing, or it holds something other
    // than a number that has to be released properly.
    return owner.set_array_element(cell, value.value());
}

const GridAtHand* BodyCode::take_grid(GridsAtHand& grids, const Value* holder, const Frame& frame,
                                      const Stepping* loop) const {
    // With no FOR loop this stays null, so the comparison below rules out no real holder.
    const Value* const variable = loop ? loop->variable : nullptr;
    // The array stays the variable's for the passes unless one of their statements writes the
    // variable: an assignment, a CALL's BYREF parameter written back, the FOR's own step.
    const bool kept =
        holder != variable && std::none_of(steps_.begin(), steps_.end(), [&](const Step& each) {
            return (each.code == StatementCode::Assign && frame.write[each.target] == holder) ||
                   (each.code == StatementCode::CallSlots && call_writes(each, frame, holder)) ||
                   text_writes(each, frame, holder);
        });
    if (kept) {
        if (const GridAtHand* grid = grids.take(holder)) return grid;
    }
    // Both refusals end here: a statement of the passes may write the variable, or take() found no
    // grid for it. The holder is noted before null is returned.
    grids.refused = holder;
    return nullptr;
}

// Measures the text of a slot, or of one array element, into the target register. The register is
// written only after every check has passed, so a false answer leaves the values unchanged.
inline bool BodyCode::measure_text(const FloatOp& op, const Frame& frame,
                                   double* values) const noexcept {
    const Value* held = frame.read[op.a];
    if (op.code == FloatCode::MeasureCell) {
        if (!held->is_array()) return false;
        const std::int64_t at = index_of(values[op.b]);
        // From here held is the element instead of the array, which lets the string check below
        // serve both forms.
        held = held->peek_element_unshared(std::span<const std::int64_t>(&at, 1));
        if (!held) return false;
    }
    if (!held->is_string()) return false;
    values[op.target] =
        static_cast<double>(texts_.measure(op.key)(held->as_text(), held->text_is_ascii()));
    return true;
}

// The answer is -1 to give way, 0 or 1 for a plain outcome, or kTextGoesOn plus the index of the
// step to run next. The caller has to tell the last apart from the others by that offset.
int BodyCode::text_operation(const Step& step, const FloatOp& op, Frame& frame,
                             Interpreter* interpreter) const {
    // The quick forms first, with no call of their own; the rest out of line.
    const TextSteps::Storage storage{frame.read.data(), frame.write.data(), true, frame.values};
    if (op.code == FloatCode::TextStore) {
        // A quick store has three outcomes: kNotQuick falls through to the slow form, zero means
        // it failed and becomes -1, and anything else is success.
        const int quick = texts_.quick_store(step.target, storage);
        if (quick != TextSteps::kNotQuick) [[likely]]
            return quick != 0 ? 1 : -1;
    } else if (op.code == FloatCode::TextTest) {
        // A SELECT over a text variable goes to the CASE that matches at once: its statement
        // is counted there, as its chained tests would have counted it.
        if (step.select && !step.chained) {
            const int target = texts_.quick_switch(op.a, storage);
            if (target != TextSteps::kNotQuick) [[likely]] {
                if (target < 0) return -1;
                // If the matching CASE is step 5, the answer is kTextGoesOn + 5; with no match it
                // is kTextGoesOn + step.cont, the step after the whole SELECT.
                return kTextGoesOn + (target == TextSteps::kOtherwise ? step.cont : target);
            }
        }
        // A SELECT whose quick switch did not apply also comes here and is tried as an ordinary
        // test.
        const int tested = texts_.quick_test(op.a, storage);
        if (tested != TextSteps::kNotQuick) [[likely]]
            return tested;
    } else if (op.code >= FloatCode::TextCellStore) {
        return text_form_elsewhere(step, op, frame, interpreter);
    }
    return text_operation_slow(step, op, frame, interpreter);
}

int BodyCode::text_operation_slow(const Step& step, const FloatOp& op, Frame& frame,
                                  Interpreter* interpreter) const {
    // The comparison relies on the order of FloatCode. Measuring does not use the interpreter, but
    // the store and the test below dereference it, so it must not be null for them.
    if (op.code >= FloatCode::Measure) return measure_text(op, frame, frame.values) ? 0 : -1;
    TextSteps::Storage storage{frame.read.data(), frame.write.data(), alone(frame), frame.values};
    if (op.code == FloatCode::TextStore)
        return texts_.store(step.target, storage, *interpreter) ? 1 : -1;
    return texts_.test(op.a, storage, *interpreter);
}

// Handles the codes from TextCellStore on. A copy or store that succeeds has finished its
// statement, so it answers with step.cont as the place to go on, not with 1.
int BodyCode::text_form_elsewhere(const Step& step, const FloatOp& op, Frame& frame,
                                  Interpreter* interpreter) const {
    if (op.code == FloatCode::CopyValue) {
        const auto find = [](const Value* holder, double at, Value*& cell) {
            if (!holder->is_array()) return false;
            const std::int64_t index = index_of(at);
            cell = const_cast<Value*>(
                holder->peek_element_unshared(std::span<const std::int64_t>(&index, 1)));
            return cell != nullptr;
        };
        // The frame must be alone before the copy runs, because find hands out a writable pointer
        // straight into the array's storage.
        return alone(frame) && copy_keeping_kind(op, step, frame, find) ? kTextGoesOn + step.cont
                                                                        : -1;
    }
    TextSteps::Storage storage{frame.read.data(), frame.write.data(), alone(frame), frame.values};
    // A store that would let an array go gives way, as the cell forms' own call does.
    if (op.code == FloatCode::TextCellStore)
        return texts_.keeps_arrays(step.target, storage) &&
                       texts_.store(step.target, storage, *interpreter)
                   ? kTextGoesOn + step.cont
                   : -1;
    if (op.code == FloatCode::TextSwitch) {
        const int target = texts_.quick_switch(op.a, storage);
        // Unlike the quick path of text_operation, there is no falling back to a test here: a
        // negative target gives way at once.
        if (target < 0) return -1;
        return kTextGoesOn + (target == TextSteps::kOtherwise ? step.cont : target);
    }
    return texts_.test(op.a, storage, *interpreter);
}

// Stores a number under a name that may have no variable yet, then points the slot at the storage
// made. False means the registry refused the store; true means the value is stored, even if
// frame.stale is still up, so the caller has to look at that flag before using the slots again.
bool BodyCode::make_variable(const Step& step, Frame& frame, double value,
                             Interpreter& interpreter) const {
    VariableRegistry& registry = interpreter.registry();
    Symbol* const made_symbol = slots_[step.target];
    // The variable made is the slot's; when the thread's locals have moved, every slot is found
    // again (frame.stale stays up when one cannot be).
    const auto taken = [&](Value* made, bool moved) {
        if (!moved) [[likely]] {
            frame.read[step.target] = made;
            frame.write[step.target] = made;
            return true;
        }
        // The flag goes up before resolve runs, so a resolve that cannot finish leaves the frame
        // marked as unusable rather than holding old pointers.
        frame.stale = true;
        (void)resolve(interpreter, frame);
        return true;
    };
    // The common case: a name the frame found no variable of becomes the routine's local,
    // made at the top of the thread's locals (resolve ruled out a constant or pseudo-variable).
    if (!frame.write[step.target]) [[likely]] {
        bool moved = false;
        if (Value* made = registry.make_local(made_symbol, Value::from_float(value), moved))
            [[likely]]
            return taken(made, moved);
    }
    // A slot's local, to tell whether the thread's locals have moved.
    const Symbol* witness = nullptr;
    // The address is noted before the store, since afterwards there would be nothing to compare
    // with.
    const Value* witnessed = nullptr;
    for (std::size_t i = 0; i < slots_.size() && !witness; ++i) {
        // Globals and the shared unassigned value do not lie among the thread's locals, so their
        // addresses would say nothing about a move.
        if (frame.read[i] != &slots_[i]->global && frame.read[i] != &registry.unassigned()) {
            witness = slots_[i];
            witnessed = frame.read[i];
        }
    }
    Symbol* const symbol = slots_[step.target];
    // As the tree walker's store: a name with no variable becomes the routine's local.
    Value stored = Value::from_float(value);
    if (!registry.store(symbol, stored)) return false;
    // The local is looked up first, and the global serves only when no local exists.
    Value* made = registry.local_storage(symbol);
    if (!made && symbol->has_global.load(std::memory_order_acquire)) made = &symbol->global;
    // Finding no storage counts as moved, which forces a full resolve. With no witness, no slot of
    // the frame pointed at a local before, so updating this one slot is enough.
    return taken(made, !made || (witness && registry.local_storage(witness) != witnessed));
}

// Explicit instances put the code of these flag combinations into this unit. The first has every
// flag off. The next three set the sixth flag, and the three after them repeat the same first five
// flags without it.
template bool BodyCode::run_floats<false, false, false, false, false, false>(const Step*&, Frame&,
                                                                             double&, double&,
                                                                             CellSeen&,
                                                                             Passes&) const;
template bool BodyCode::run_floats<true, false, true, false, true, true>(const Step*&, Frame&,
                                                                         double&, double&,
                                                                         CellSeen&, Passes&) const;
template bool BodyCode::run_floats<true, false, true, false, false, true>(const Step*&, Frame&,
                                                                          double&, double&,
                                                                          CellSeen&, Passes&) const;
template bool BodyCode::run_floats<true, false, false, false, false, true>(const Step*&, Frame&,
                                                                           double&, double&,
                                                                           CellSeen&,
                                                                           Passes&) const;
template bool BodyCode::run_floats<true, false, true, false, true, false>(const Step*&, Frame&,
                                                                          double&, double&,
                                                                          CellSeen&, Passes&) const;
template bool BodyCode::run_floats<true, false, true, false, false, false>(const Step*&, Frame&,
                                                                           double&, double&,
                                                                           CellSeen&,
                                                                           Passes&) const;
template bool BodyCode::run_floats<true, false, false, false, false, false>(const Step*&, Frame&,
                                                                            double&, double&,
                                                                            CellSeen&,
                                                                            Passes&) const;
// The one instance here with the fourth flag set.
template bool BodyCode::run_floats<true, false, false, true, false, false>(const Step*&, Frame&,
                                                                           double&, double&,
                                                                           CellSeen&,
                                                                           Passes&) const;

}  // namespace velto::core
