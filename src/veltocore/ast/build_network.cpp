// Builders of the multiplayer, gamepad and purchase statements. The statements without fields
// (SYNC, GAMEPAD ON and the like) are written by the dispatcher itself.
#include <string>
#include <utility>

#include "veltocore/ast/media_builders.hpp"
#include "veltocore/ast/media_operands.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// CALL PLAYER and CALL HOST: the routine's name and the name it is registered under. The
// arguments are checked by the grammar and not kept.
template <typename Call>
Call build_registration(const BuildContext& ctx, const Pair& pair) {
    // The routine must be the first child and an identifier; other shapes end in unreachable.
    const Pair& routine = first_child(ctx, pair);
    if (routine.rule != Rule::ident) ctx.unreachable();
    // The id starts empty and stays so if no string follows.
    Call call{ctx.name(routine), {}};
    for (const Pair& child : pair.inner) {
        // Compares direct children, so a string nested inside an argument is not taken for the id.
        // If several strings stood at this level, the last would win.
        if (child.rule == Rule::string) call.id = ctx.unquoted(child);
    }
    return call;
}

// Shared by STOP PLAYER and STOP HOST. Here the id is mandatory: the first child has to be a
// string literal, unlike in build_registration, where it may be missing.
std::string registration_id(const BuildContext& ctx, const Pair& pair) {
    const Pair& id = first_child(ctx, pair);
    if (id.rule != Rule::string) ctx.unreachable();
    return ctx.unquoted(id);
}

// One builder for the ON and OFF forms, which differ in the flag alone. The button itself is
// operand 0 and has to be present.
GamepadButton build_gamepad_button(const BuildContext& ctx, const Pair& pair, bool enabled) {
    return GamepadButton{Operands(ctx, pair).required(0), enabled};
}

}  // namespace

// The block's settings configure a networked run elsewhere; the statement itself does nothing.
StatementKind build_veltonet_block(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // The fields pointer set in the loop points into this local object, so block must stay in
    // place until the loop is done.
    Veltonet block;
    for (const Pair& item : pair.inner) {
        // The emptiness test protects the front() call on the next line.
        if (item.rule != Rule::veltonet_item || item.inner.empty()) continue;
        const Pair& list = item.inner.front();
        // Picks the destination by the kind of list, so one inner loop fills both. Other kinds
        // give null and are skipped. Two lists of the same kind are appended in order rather than
        // replacing each other.
        std::vector<VeltonetField>* fields =
            list.rule == Rule::veltonet_player_data ? &block.player_data
            : list.rule == Rule::veltonet_host_data ? &block.host_data
                                                    : nullptr;
        if (fields == nullptr) continue;
        for (const Pair& field : list.inner) {
            // A field needs both its parts, since inner[0] and inner[1] are read below. Shorter
            // ones are dropped without an error.
            if (field.rule != Rule::veltonet_data_field || field.inner.size() < 2) continue;
            // Copied into strings owned by the block, as the source text gives them: nothing is
            // upper-cased or unquoted at this step.
            fields->push_back(VeltonetField{std::string(ctx.text(field.inner[0])),
                                            std::string(ctx.text(field.inner[1]))});
        }
    }
    return block;
}

StatementKind build_call_player(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_registration<CallPlayer>(ctx, pair);
}

StatementKind build_call_host(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_registration<CallHost>(ctx, pair);
}

StatementKind build_stop_player(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return StopPlayer{registration_id(ctx, pair)};
}

StatementKind build_stop_host(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return StopHost{registration_id(ctx, pair)};
}

// two_operands fills the two fields of the statement from the pair; SETIMAGE below shares it, and
// only the result type differs.
StatementKind build_gamepad_map(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return two_operands<GamepadMap>(ctx, pair);
}

StatementKind build_gamepad_setimage(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return two_operands<GamepadSetImage>(ctx, pair);
}

StatementKind build_gamepad_alpha(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return GamepadAlpha{Operands(ctx, pair).required(0)};
}

StatementKind build_gamepad_button_on(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_gamepad_button(ctx, pair, true);
}

StatementKind build_gamepad_button_off(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_gamepad_button(ctx, pair, false);
}

// Operand 0 is the button and operand 1 is x; operand 2 goes into the third field. All three are
// required, and no default is supplied.
StatementKind build_gamepad_button_at(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Operands operands(ctx, pair);
    Expr button = operands.required(0);
    Expr x = operands.required(1);
    return GamepadButtonAt{std::move(button), std::move(x), operands.required(2)};
}

// The first child must itself be the block. Nothing is searched for, so a rule placed ahead of the
// body in the grammar would end in unreachable.
StatementKind build_for_purchase(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair& body = first_child(ctx, pair);
    if (body.rule != Rule::block) ctx.unreachable();
    return ForPurchase{build_block(ctx, body)};
}

StatementKind build_purchase_new(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return PurchaseNew{Operands(ctx, pair).required(0)};
}

}  // namespace velto::ast
