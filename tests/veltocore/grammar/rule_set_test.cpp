// The rule enumeration: all 494 names in their fixed order, the kinds, and which rules are real.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "veltocore/grammar/parser.hpp"

namespace velto::core {
namespace {

// The names in enumeration order, written out independently of the grammar files.
constexpr std::string_view kNames = R"(
EOI, word_boundary, kw_print, kw_return, kw_const, kw_screen, kw_randomize, kw_pset,
kw_preset, kw_rem, kw_play, true_lit, false_lit, ident, number, string, inner_string,
escaped_quote, string_char, expression, kw_or, kw_and, kw_not, kw_mod, or_expr, and_expr,
not_expr, comparison_expr, comparison_op, additive_expr, add_op, multiplicative_expr,
mul_op, unary_expr, postfix_expr, postfix_op, member_access, subscript, primary,
deref_expr, object_literal, object_pair, object_key, array_literal, NL, mutation_literal,
mutation_point_list, mutation_point, coord_literal, range_literal, range_point, arg_list,
type_name, builtin_type, dim_stmt, redim_stmt, dim_decl, array_bounds, bound_spec,
const_stmt, erase_stmt, swap_stmt, push_stmt, queue_stmt, io_stmt, print_stmt, print_words,
print_rate, print_list, print_sep, input_stmt, input_with_cursor, input_prompt,
randomize_stmt, control_stmt, goto_stmt, label_stmt, if_stmt, if_multiline, if_singleline,
inline_statement, elseif_clause, else_clause, end_if, while_stmt, do_loop_stmt,
do_while_cond, do_until_cond, loop_while_cond, loop_until_cond, for_each_stmt, for_stmt,
for_sprites_stmt, for_collisions_stmt, for_mapdata_stmt, for_mapdata_layer,
select_case_stmt, case_clause, case_expr_list, case_expr, case_range, case_is, compare_op,
case_else_clause, end_select, pause_stmt, delay_stmt, delay_until, yield_stmt,
debugger_stmt, cooldown_stmt, end_cooldown, exit_stmt, exit_for, exit_do, exit_while,
exit_sub, exit_function, runtime_stmt, set_state_stmt, call_timer_stmt, timer_mode,
time_unit, call_thread_stmt, call_render_stmt, call_event_stmt, local_modifier,
stop_timer_stmt, stop_thread_stmt, stop_render_stmt, event_stmt, function_stmt,
define_function_stmt, define_sub_stmt, declare_function_stmt, declare_sub_stmt,
function_def, end_function, sub_def, end_sub, param_list, param, param_mode, return_stmt,
call_stmt, call_basic_stmt, call_target, call_deref, data_block, data_lines, data_line,
file_handle, open_stmt, open_data_stmt, open_file_stmt, file_mode, read_stmt,
line_input_stmt, print_file_stmt, close_stmt, restore_stmt, savetext_stmt, savejson_stmt,
graphics_stmt, screen_text_stmt, screen_text_mode, screen_stmt, begin_frame_stmt,
end_frame_stmt, cls_stmt, cls_color, cls_toimage, cls_effect, cls_effect_type,
cls_builtin_effect, cls_speed, cls_size, pset_stmt, preset_stmt, line_stmt, line_style,
circle_stmt, polygon_stmt, polygon_opt_fill_texture, polygon_modifier_kw, polygon_modifier,
offset_mod, uv_modifier_kw, uv_modifier, uv_mod, uv_coord_list, polygon_vertex_list,
polygon_vertex, loadimg_stmt, spritesheet_clause, newimage_stmt, asimage_stmt,
putimage_stmt, putimage_frame, putimage_modifier_kw, putimage_modifier, alpha_mod,
scale_mod, scaleto_mod, rotate_mod, region_mod, map_mod, flipx_mod, flipy_mod,
getimage_stmt, texttoimage_stmt, tospritesheet_stmt, setimage_stmt, create_layer_stmt,
create_map_stmt, create_map_layer_spec, create_map_speed, create_map_wrapx,
create_map_wrapy, set_layer_stmt, set_layer_modifier, set_layer_wrapx, set_layer_wrapy,
set_layer_shader, set_scroll_stmt, set_cursor_stmt, reset_layers_stmt, gfx_color_stmt,
gfx_locate_stmt, locate_relative, locate_row, locate_col, origin_mod, gfx_window_stmt,
gfx_print_stmt, gfx_print_words, gfx_print_rate, gfx_print_list, gfx_print_sep,
loadfont_stmt, setfont_stmt, setfont_current_kw, font_reset_stmt, palette_stmt,
enable_sprite_stmt, disable_sprite_stmt, set_sprite_stmt, set_sprite_tag, set_sprite_meta,
set_sprite_parent, set_sprite_behavior, set_sprite_pattern, set_sprite_shader,
shader_params, shader_param, behavior_params, behavior_param, sprite_modifier_kw,
sprite_modifier, sprite_layer_mod, sprite_zorder_mod, sprite_location_mod,
sprite_reset_mod, sprite_solid_mod, sprite_solid_sprites, sprite_ghost_mod,
sprite_bbox_mod, sprite_maxvelocity_mod, sprite_maxacceleration_mod, sprite_sync_mod,
sprite_nosync_mod, move_sprite_stmt, hide_sprite_stmt, show_sprite_stmt, sprite_reset_stmt,
reserve_sprite_stmt, emit_particle_stmt, boundary_stmt, boundary_add_stmt,
boundary_modifier_kw, boundary_modifier, boundary_solid_mod, boundary_enclosure_mod,
boundary_slope_mod, slope_dir, boundary_delete_stmt, boundary_clear_stmt,
set_mutation_stmt, set_mutationpoint_stmt, scene_stmt, end_scene, free_stmt, free_mp3_stmt,
free_wav_stmt, free_image_stmt, free_layer_stmt, behavior_stmt, behavior_def,
includes_clause, behavior_named_block, end_behavior, block_comment, behavior_body,
behavior_command, animate_cmd, animate_frame_item, animate_frame_range, eventson_clause,
bmove_cmd, absolutex_mod, absolutey_mod, bvelocity_cmd, bbounce_cmd, bfriction_cmd,
bacceleration_cmd, bimpulse_cmd, bstop_cmd, path_cmd, path_param_ref, path_absolute_mod,
path_point_list, path_point, path_speed_mod, path_loop_mod, path_pingpong_mod, balpha_cmd,
bscale_cmd, brotate_cmd, behavior_loop_mod, borigin_cmd, bflipx_cmd, bflipy_cmd,
bfollow_cmd, borbit_cmd, orbit_direction_mod, startangle_mod, boscillate_cmd,
boscillate_speed_mod, boscillate_decay_mod, boscillate_phase_mod, persistent_mod,
seekfirst_mod, bshake_cmd, bblink_cmd, bimage_cmd, bshader_cmd, variant_expression,
param_ref, variance_mod, varianceint_mod, pattern_stmt, pattern_def, end_pattern,
pattern_loop_mod, pattern_body, pattern_step, pattern_step_keyword, pattern_waitfor_step,
pattern_behavior_step, pattern_duration_clause, pattern_when_clause, pattern_command_step,
pattern_show_cmd, pattern_hide_cmd, pattern_disable_cmd, pattern_solid_cmd,
pattern_ghost_cmd, pattern_fade_cmd, pattern_retag_cmd, pattern_gotopattern_cmd,
pattern_bevent_cmd, pattern_bevent_sync, shader_stmt, shader_def, end_shader, shader_body,
shader_comment, shader_use, shader_param_type, shader_default_value, shader_color_literal,
shader_when, end_when, shader_stmts, shader_stmt_line, shader_set_color, shader_assign,
shader_expr, shader_unary, shader_term, shader_swizzle_expr, swizzle_component,
shader_swizzle, shader_builtin, shader_binop, shader_call, shader_func, shader_args,
audio_stmt, loadwav_stmt, loadmp3_stmt, playwav_stmt, playwav_at, playmp3_stmt,
playmp3_positional, playmp3_modifiers, playmp3_loop_mod, playmp3_volume_mod, fademp3_stmt,
fade_direction, stopwav_stmt, stopmp3_stmt, play_stmt, play_background, sound_stmt,
beep_stmt, stop_play_stmt, playmusic_stmt, playmusic_loop_mod, stopmusic_stmt,
pausemusic_stmt, resumemusic_stmt, fademusic_stmt, setinstrumentwav_stmt,
setinstrumentwav_with_layer, setinstrumentwav_handle_only, setinstrumentwav_basepitch,
setinstrumentwav_loop, instrumentmode_stmt, sync_stmt, call_player_stmt, call_host_stmt,
stop_player_stmt, stop_host_stmt, veltonet_block, end_veltonet, veltonet_item,
veltonet_max_players, veltonet_particles, veltonet_tick_rate, veltonet_player_data,
veltonet_host_data, veltonet_data_field, net_stmt, gamepad_stmt, gamepad_on, gamepad_off,
gamepad_map, gamepad_setimage, gamepad_alpha, gamepad_reset, gamepad_physical_on,
gamepad_physical_off, gamepad_dpad_joystick, gamepad_dpad_buttons, gamepad_dpad_drag,
gamepad_button_on, gamepad_button_off, gamepad_button_at, purchase_stmt, for_purchase_stmt,
purchase_new_stmt, purchase_restore_stmt, purchase_login_stmt, purchase_logout_stmt,
video_stmt, loadvideo_stmt, playvideo_stmt, playvideo_loop_mod, playvideo_mute_mod,
pausevideo_stmt, resumevideo_stmt, stopvideo_stmt, seekvideo_stmt, waitvideo_stmt, program,
statement, namespace_stmt, end_namespace, type_def, type_field, data_stmt, comment_stmt,
block, assignment, lvalue, lvalue_deref, lvalue_postfix, lvalue_member, lvalue_subscript,
end_stmt, EOL, WHITESPACE, trailing_comment)";

// Splits the list at commas and strips blanks and line breaks from both ends of each piece, so the
// list can be wrapped freely. Order and duplicates are kept as written. Each piece must hold a
// name: for a blank one, as between two commas in a row, find_first_not_of gives npos and substr
// throws std::out_of_range.
std::vector<std::string> expected_names() {
    std::vector<std::string> names;
    std::string name;
    // The stream needs a std::string, which a string_view does not turn into by itself. The braces
    // matter too: with parentheses in their place the line would declare a function taking a
    // parameter called kNames.
    std::istringstream in{std::string(kNames)};
    // The last name has no comma after it; getline still delivers it when it reaches the end of
    // the text.
    while (std::getline(in, name, ',')) {
        const auto first = name.find_first_not_of(" \n");
        const auto last = name.find_last_not_of(" \n");
        // For " word_boundary" first is 1 and last is 13, which gives a length of 13. The first
        // piece begins with the line break that follows the opening of the raw string, so EOI is
        // cut from position 1 to 3.
        names.push_back(name.substr(first, last - first + 1));
    }
    return names;
}

// A rule's number is its position in the list, so inserting, removing or moving one name changes
// the numbers behind it. The loop finds a difference between the list and the enumeration; the
// fixed numbers after it also catch a shift made in both at once.
TEST(RuleSet, HasTheNamesInTheirFixedOrder) {
    const auto names = expected_names();
    // This checks the written list itself, and the next line ties the enumeration to it. Both are
    // ASSERT so that a wrong count ends the test before the loop casts an index that has no rule.
    ASSERT_EQ(names.size(), 494u);
    ASSERT_EQ(rule_count, names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(rule_name(static_cast<Rule>(i)), names[i]) << "rule " << i;
    // Numbers other components compare against.
    EXPECT_EQ(static_cast<int>(Rule::EOI), 0);
    // EOI is 0 and string_char is 18, so a name added anywhere before expression shows up here.
    EXPECT_EQ(static_cast<int>(Rule::expression), 19);
    // This is also the first rule outside the range that is_core accepts at the low end, so a
    // change here means its bound of 162 has to move as well.
    EXPECT_EQ(static_cast<int>(Rule::graphics_stmt), 163);
    EXPECT_EQ(static_cast<int>(Rule::behavior_stmt), 296);
    // The second range of is_core starts at this number, and the two must be changed together.
    EXPECT_EQ(static_cast<int>(Rule::program), 475);
    // The last rule is one below the count of 494, so this fails when a name is appended after it.
    EXPECT_EQ(static_cast<int>(Rule::trailing_comment), 493);
}

// The silent rules are fixed for the whole grammar; the other kinds are checked for the core
// rules, whose definitions live beside this test's subject.
TEST(RuleSet, SilentRulesAreExactlyTheFive) {
    // The three lists are filled in ascending rule number, so the expected lists below must stand
    // in enumeration order, not in alphabetical order.
    std::vector<std::string> silent, silent_atomic, placeholders;
    for (std::size_t i = 0; i < rule_count; ++i) {
        const auto rule = static_cast<Rule>(i);
        // Being a placeholder is asked separately from the kind, so one rule can land in this list
        // and in one of the other two.
        if (rule_is_placeholder(rule)) placeholders.push_back(std::string(rule_name(rule)));
        if (rule_kind(rule) == RuleKind::silent) silent.push_back(std::string(rule_name(rule)));
        // silent_atomic is a kind of its own and does not count as silent, which is why WHITESPACE
        // is missing from the silent list.
        if (rule_kind(rule) == RuleKind::silent_atomic)
            silent_atomic.push_back(std::string(rule_name(rule)));
    }
    // No rule may be left as a placeholder. Comparing with an empty vector instead of testing for
    // emptiness makes a failure print the names.
    EXPECT_EQ(placeholders, std::vector<std::string>{});
    // These four and the one silent atomic rule make up the five of the test name. The extra
    // parentheses are needed because the preprocessor would otherwise split the macro argument at
    // the commas inside the braces.
    EXPECT_EQ(silent,
              (std::vector<std::string>{"NL", "swizzle_component", "EOL", "trailing_comment"}));
    // A single element has no comma, so this list needs no extra parentheses.
    EXPECT_EQ(silent_atomic, std::vector<std::string>{"WHITESPACE"});
}

// The core is the two ends of the enumeration: 0 to 162, which stops at savejson_stmt just before
// graphics_stmt, and 475 upward, from program to trailing_comment. The argument is a rule's
// position and has no upper check, so the caller has to keep it below rule_count.
bool is_core(std::size_t i) {
    return i <= 162 || i >= 475;
}

TEST(RuleSet, CoreAtomicRules) {
    std::vector<std::string> atomic;
    for (std::size_t i = 0; i < rule_count; ++i) {
        const auto rule = static_cast<Rule>(i);
        // Atomic rules from 163 to 474 are passed over, so a change of kind there does not affect
        // this test.
        if (is_core(i) && rule_kind(rule) == RuleKind::atomic)
            atomic.push_back(std::string(rule_name(rule)));
    }
    // The comparison is exact in both directions: a core rule that becomes atomic fails it just as
    // one that stops being atomic does. A new atomic core rule goes in at its place in the
    // enumeration, as end_namespace, number 478, comes after file_handle. Core rules missing here
    // must have another kind; word_boundary is one, and WHITESPACE is another because it is
    // silent_atomic.
    EXPECT_EQ(atomic,
              (std::vector<std::string>{
                  "kw_print",      "kw_return",    "kw_const",    "kw_screen",    "kw_randomize",
                  "kw_pset",       "kw_preset",    "kw_rem",      "kw_play",      "true_lit",
                  "false_lit",     "ident",        "number",      "string",       "inner_string",
                  "escaped_quote", "string_char",  "kw_or",       "kw_and",       "kw_not",
                  "kw_mod",        "builtin_type", "end_if",      "end_select",   "end_cooldown",
                  "end_function",  "end_sub",      "file_handle", "end_namespace"}));
}

}  // namespace
}  // namespace velto::core
