// Builders of the behaviour, pattern, shader, audio and music, video, multiplayer, gamepad and
// purchase statements, and the "@name = value" argument lists that the sprite, layer and
// particle builders share with them. statement_rules.hpp routes the rules to the builders.
#pragma once

#include <optional>
#include <vector>

#include "veltocore/ast/builder_support.hpp"

namespace velto::ast {

// Behaviours and patterns.
StatementKind build_behavior_def(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_pattern_def(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The command of the one inner pair of a `behavior_command` pair; nothing for another rule.
[[nodiscard]] std::optional<BehaviorCommand> build_behavior_command(const BuildContext& ctx,
                                                                    const core::Pair& pair);
// A `variant_expression` pair as an operand.
[[nodiscard]] VariantExpr build_variant_value(const BuildContext& ctx, const core::Pair& pair);
// Every distinct parameter that the commands reference, in scan order, with its first default.
[[nodiscard]] std::vector<BehaviorParam> collect_param_refs(
    const std::vector<BehaviorCommand>& commands);
// The `behavior_param` children of a `behavior_params` pair, in order, duplicates kept.
[[nodiscard]] std::vector<BehaviorParam> build_behavior_param_list(const BuildContext& ctx,
                                                                   const core::Pair& pair);

// Shaders.
StatementKind build_shader_def(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The `shader_param` children of a `shader_params` pair, in order.
[[nodiscard]] std::vector<ShaderParamValue> build_shader_param_list(const BuildContext& ctx,
                                                                    const core::Pair& pair);

// Audio and music.
StatementKind build_loadwav(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_loadmp3(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_playwav(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_playmp3(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_fademp3(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_stopwav(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_stopmp3(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_play(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_sound(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_playmusic(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_fademusic(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_setinstrumentwav(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_instrumentmode(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Video.
StatementKind build_loadvideo(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_playvideo(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_pausevideo(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_resumevideo(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_stopvideo(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_seekvideo(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_waitvideo(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Multiplayer, gamepad and purchases.
StatementKind build_veltonet_block(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_call_player(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_call_host(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_stop_player(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_stop_host(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_gamepad_map(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_gamepad_setimage(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_gamepad_alpha(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// GAMEPAD BUTTON ... ON and ... OFF: the rule itself says which.
StatementKind build_gamepad_button_on(const BuildContext& ctx, const core::Pair& pair,
                                      TextPlace at);
StatementKind build_gamepad_button_off(const BuildContext& ctx, const core::Pair& pair,
                                       TextPlace at);
StatementKind build_gamepad_button_at(const BuildContext& ctx, const core::Pair& pair,
                                      TextPlace at);
StatementKind build_for_purchase(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_purchase_new(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

}  // namespace velto::ast
