// Which rule makes which statement: the three lists that the statement dispatcher is generated
// from. A rule missing from all three is an internal error when it reaches the dispatcher.
// A family declares its builders in its own <family>_builders.hpp, included below, and routes
// its rules to them in VELTO_BUILT_STATEMENT_RULES.
#pragma once

#include "veltocore/ast/builder_support.hpp"
#include "veltocore/ast/core_builders.hpp"
#include "veltocore/ast/graphics_builders.hpp"
#include "veltocore/ast/media_builders.hpp"

// Grouping rules: the dispatcher goes on with their one inner pair, at the same place.
#define VELTO_GROUPING_STATEMENT_RULES(X) \
    X(io_stmt)                            \
    X(control_stmt)                       \
    X(exit_stmt)                          \
    X(runtime_stmt)                       \
    X(function_stmt)                      \
    X(open_stmt)                          \
    X(graphics_stmt)                      \
    X(behavior_stmt)                      \
    X(pattern_stmt)                       \
    X(shader_stmt)                        \
    X(audio_stmt)                         \
    X(net_stmt)                           \
    X(gamepad_stmt)                       \
    X(purchase_stmt)                      \
    X(video_stmt)                         \
    X(data_stmt)

// Rules that make a kind without fields: X(rule, Kind).
#define VELTO_FIELDLESS_STATEMENT_RULES(X)        \
    X(end_stmt, End)                              \
    X(comment_stmt, Comment)                      \
    X(pause_stmt, Pause)                          \
    X(yield_stmt, Yield)                          \
    X(debugger_stmt, Debugger)                    \
    X(exit_for, ExitFor)                          \
    X(exit_do, ExitDo)                            \
    X(exit_while, ExitWhile)                      \
    X(exit_sub, ExitSub)                          \
    X(exit_function, ExitFunction)                \
    X(begin_frame_stmt, BeginFrame)               \
    X(end_frame_stmt, EndFrame)                   \
    X(reset_layers_stmt, ResetLayers)             \
    X(font_reset_stmt, FontReset)                 \
    X(beep_stmt, Beep)                            \
    X(stop_play_stmt, StopPlay)                   \
    X(stopmusic_stmt, StopMusic)                  \
    X(pausemusic_stmt, PauseMusic)                \
    X(resumemusic_stmt, ResumeMusic)              \
    X(sync_stmt, Sync)                            \
    X(gamepad_on, GamepadOn)                      \
    X(gamepad_off, GamepadOff)                    \
    X(gamepad_reset, GamepadReset)                \
    X(gamepad_physical_on, GamepadPhysicalOn)     \
    X(gamepad_physical_off, GamepadPhysicalOff)   \
    X(gamepad_dpad_joystick, GamepadDpadJoystick) \
    X(gamepad_dpad_buttons, GamepadDpadButtons)   \
    X(gamepad_dpad_drag, GamepadDpadDrag)         \
    X(purchase_restore_stmt, PurchaseRestore)     \
    X(purchase_login_stmt, PurchaseLogin)         \
    X(purchase_logout_stmt, PurchaseLogout)

// Rules with a builder: X(rule, builder), the builder a StatementBuilder. The families whose
// builders are still to come are routed to build_not_yet, so that their statements stop the
// build with a clear internal error instead of being dropped.
#define VELTO_BUILT_STATEMENT_RULES(X)                 \
    X(assignment, build_assignment)                    \
    X(print_stmt, build_print)                         \
    X(input_stmt, build_input)                         \
    X(randomize_stmt, build_randomize)                 \
    X(if_stmt, build_if)                               \
    X(while_stmt, build_while)                         \
    X(do_loop_stmt, build_do_loop)                     \
    X(for_stmt, build_for)                             \
    X(for_each_stmt, build_for_each)                   \
    X(for_sprites_stmt, build_for_sprites)             \
    X(for_collisions_stmt, build_for_collisions)       \
    X(for_mapdata_stmt, build_for_mapdata)             \
    X(select_case_stmt, build_select_case)             \
    X(goto_stmt, build_goto)                           \
    X(label_stmt, build_label)                         \
    X(set_state_stmt, build_set_state)                 \
    X(namespace_stmt, build_namespace)                 \
    X(type_def, build_type_def)                        \
    X(dim_stmt, build_dim)                             \
    X(redim_stmt, build_redim)                         \
    X(const_stmt, build_const)                         \
    X(erase_stmt, build_erase)                         \
    X(swap_stmt, build_swap)                           \
    X(push_stmt, build_push)                           \
    X(queue_stmt, build_queue)                         \
    X(define_function_stmt, build_define_function)     \
    X(declare_function_stmt, build_define_function)    \
    X(define_sub_stmt, build_define_sub)               \
    X(declare_sub_stmt, build_define_sub)              \
    X(function_def, build_function_def)                \
    X(sub_def, build_sub_def)                          \
    X(return_stmt, build_return)                       \
    X(call_stmt, build_call)                           \
    X(stop_timer_stmt, build_stop_timer)               \
    X(stop_thread_stmt, build_stop_thread)             \
    X(stop_render_stmt, build_stop_render)             \
    X(event_stmt, build_event)                         \
    X(delay_stmt, build_delay)                         \
    X(cooldown_stmt, build_cooldown)                   \
    X(data_block, build_data_block)                    \
    X(open_data_stmt, build_open_data)                 \
    X(open_file_stmt, build_open_file)                 \
    X(read_stmt, build_read)                           \
    X(line_input_stmt, build_line_input)               \
    X(print_file_stmt, build_print_file)               \
    X(close_stmt, build_close)                         \
    X(restore_stmt, build_restore)                     \
    X(savetext_stmt, build_savetext)                   \
    X(savejson_stmt, build_savejson)                   \
    /* screen and drawing */                           \
    X(screen_stmt, build_screen)                       \
    X(screen_text_stmt, build_screen_text)             \
    X(cls_stmt, build_cls)                             \
    X(pset_stmt, build_pset)                           \
    X(preset_stmt, build_preset)                       \
    X(line_stmt, build_line)                           \
    X(circle_stmt, build_circle)                       \
    X(polygon_stmt, build_polygon)                     \
    /* images */                                       \
    X(loadimg_stmt, build_loadimg)                     \
    X(newimage_stmt, build_newimage)                   \
    X(asimage_stmt, build_asimage)                     \
    X(putimage_stmt, build_putimage)                   \
    X(getimage_stmt, build_getimage)                   \
    X(setimage_stmt, build_setimage)                   \
    X(texttoimage_stmt, build_texttoimage)             \
    X(tospritesheet_stmt, build_tospritesheet)         \
    X(free_stmt, build_free)                           \
    /* layers, maps, text and palette */               \
    X(create_layer_stmt, build_create_layer)           \
    X(create_map_stmt, build_create_map)               \
    X(set_layer_stmt, build_set_layer)                 \
    X(set_scroll_stmt, build_set_scroll)               \
    X(set_cursor_stmt, build_set_cursor)               \
    X(gfx_color_stmt, build_gfx_color)                 \
    X(gfx_locate_stmt, build_gfx_locate)               \
    X(gfx_window_stmt, build_gfx_window)               \
    X(gfx_print_stmt, build_gfx_print)                 \
    X(loadfont_stmt, build_loadfont)                   \
    X(setfont_stmt, build_setfont)                     \
    X(palette_stmt, build_palette)                     \
    /* particles, boundaries, mutations and scenes */  \
    X(scene_stmt, build_scene)                         \
    X(emit_particle_stmt, build_emit_particle)         \
    X(boundary_stmt, build_boundary)                   \
    X(set_mutation_stmt, build_set_mutation)           \
    X(set_mutationpoint_stmt, build_set_mutationpoint) \
    /* sprites */                                      \
    X(enable_sprite_stmt, build_enable_sprite)         \
    X(disable_sprite_stmt, build_disable_sprite)       \
    X(reserve_sprite_stmt, build_reserve_sprite)       \
    X(set_sprite_stmt, build_set_sprite)               \
    X(move_sprite_stmt, build_move_sprite)             \
    X(hide_sprite_stmt, build_hide_sprite)             \
    X(show_sprite_stmt, build_show_sprite)             \
    X(sprite_reset_stmt, build_sprite_reset)           \
    /* behaviours, patterns and shaders */             \
    X(behavior_def, build_behavior_def)                \
    X(pattern_def, build_pattern_def)                  \
    X(shader_def, build_shader_def)                    \
    /* audio and music */                              \
    X(loadwav_stmt, build_loadwav)                     \
    X(loadmp3_stmt, build_loadmp3)                     \
    X(playwav_stmt, build_playwav)                     \
    X(playmp3_stmt, build_playmp3)                     \
    X(fademp3_stmt, build_fademp3)                     \
    X(stopwav_stmt, build_stopwav)                     \
    X(stopmp3_stmt, build_stopmp3)                     \
    X(play_stmt, build_play)                           \
    X(sound_stmt, build_sound)                         \
    X(playmusic_stmt, build_playmusic)                 \
    X(fademusic_stmt, build_fademusic)                 \
    X(setinstrumentwav_stmt, build_setinstrumentwav)   \
    X(instrumentmode_stmt, build_instrumentmode)       \
    /* multiplayer, gamepad and purchases */           \
    X(veltonet_block, build_veltonet_block)            \
    X(call_player_stmt, build_call_player)             \
    X(call_host_stmt, build_call_host)                 \
    X(stop_player_stmt, build_stop_player)             \
    X(stop_host_stmt, build_stop_host)                 \
    X(gamepad_map, build_gamepad_map)                  \
    X(gamepad_setimage, build_gamepad_setimage)        \
    X(gamepad_alpha, build_gamepad_alpha)              \
    X(gamepad_button_on, build_gamepad_button_on)      \
    X(gamepad_button_off, build_gamepad_button_off)    \
    X(gamepad_button_at, build_gamepad_button_at)      \
    X(for_purchase_stmt, build_for_purchase)           \
    X(purchase_new_stmt, build_purchase_new)           \
    /* video */                                        \
    X(loadvideo_stmt, build_loadvideo)                 \
    X(playvideo_stmt, build_playvideo)                 \
    X(pausevideo_stmt, build_pausevideo)               \
    X(resumevideo_stmt, build_resumevideo)             \
    X(stopvideo_stmt, build_stopvideo)                 \
    X(seekvideo_stmt, build_seekvideo)                 \
    X(waitvideo_stmt, build_waitvideo)
