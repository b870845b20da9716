// Builders of the graphics and sprite statement families: screen and drawing, images and FREE,
// layers, maps, text and palette, particles, boundaries, mutations and scenes, sprites. Each
// takes the pair of its statement's own rule and returns the kind; statement_rules.hpp routes
// the rules to them.
#pragma once

#include "veltocore/ast/builder_support.hpp"
#include "veltocore/ast/media_builders.hpp"  // the "@name = value" argument lists

namespace velto::ast {

// Screen and drawing.
StatementKind build_screen(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_screen_text(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_cls(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_pset(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_preset(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_line(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_circle(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_polygon(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Images and FREE.
StatementKind build_loadimg(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_newimage(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_asimage(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_putimage(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_getimage(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_setimage(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_texttoimage(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_tospritesheet(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_free(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Layers and maps.
StatementKind build_create_layer(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_create_map(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_set_layer(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_set_scroll(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_set_cursor(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Text, fonts and the palette.
StatementKind build_gfx_color(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_gfx_locate(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_gfx_window(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_gfx_print(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_loadfont(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_setfont(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_palette(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Particles, boundaries, mutations and scenes.
StatementKind build_scene(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_emit_particle(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_boundary(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_set_mutation(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_set_mutationpoint(const BuildContext& ctx, const core::Pair& pair,
                                      TextPlace at);

// Sprites.
StatementKind build_enable_sprite(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_disable_sprite(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_hide_sprite(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_show_sprite(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_sprite_reset(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_move_sprite(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_reserve_sprite(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_set_sprite(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// SET SPRITE modifiers and the change clauses that the single-clause forms share.
[[nodiscard]] SpriteModifiers new_sprite_modifiers();
// Records the modifier that a `sprite_modifier` pair holds; a later one of a kind replaces an
// earlier one.
void apply_sprite_modifier(const BuildContext& ctx, SpriteModifiers& modifiers,
                           const core::Pair& pair);
[[nodiscard]] SpriteParentAction read_parent_action(const BuildContext& ctx,
                                                    const core::Pair& pair);
[[nodiscard]] SpriteBehaviorAction read_behavior_action(const BuildContext& ctx,
                                                        const core::Pair& pair);
[[nodiscard]] SpritePatternAction read_pattern_action(const BuildContext& ctx,
                                                      const core::Pair& pair);
[[nodiscard]] SpriteShaderAction read_shader_action(const BuildContext& ctx,
                                                    const core::Pair& pair);

}  // namespace velto::ast
