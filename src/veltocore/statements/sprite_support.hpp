// What every sprite statement shares: the sprite-id rule, the ownership check of a networked
// run, the existence check, claiming a new sprite for the context's player, the parameter maps
// of behaviours and patterns, and forwarding a change the sprite world made to the engine.
//
// The sprite world is the authority: a handler changes it one call at a time (no lock is held
// across two calls or a send), then tells the engine what to show.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "veltocore/ast/graphics_records.hpp"
#include "veltocore/ast/param_records.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/sprites/sprite_record.hpp"
#include "veltocore/sprites/sprite_world.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::core {

// The id operand: unsigned 32-bit (a Float truncated and saturated, NaN 0; an Integer's low 32
// bits; anything else 0), then its low 16 bits.
[[nodiscard]] std::uint16_t sprite_id_arg(const ast::Expr& operand, Interpreter& interpreter);

// True outside a networked run; else whether the context may change the sprite. A refusal is
// reported under the keyword.
bool check_sprite_owner(Interpreter& interpreter, std::uint16_t id, std::string_view keyword);
// Whether the sprite exists; a missing one is reported under the keyword.
bool require_sprite(Interpreter& interpreter, std::uint16_t id, std::string_view keyword);
// In a player context the sprite gets the player as its owner unless it has one.
void claim_sprite_for_player(Interpreter& interpreter, std::uint16_t id);

// Sends what the sprite world changed: its state, then the shaders to set, the parameter
// updates and the shaders to take off. No frame; send failures are ignored.
void send_sprite_state(Interpreter& interpreter, const SpriteStateChange& change);
// The change's shader work only: the shaders to set, the parameter updates, the removals.
void send_shader_changes(GraphicsBus& bus, const SpriteStateChange& change);
// send_sprite_state of a change when there is one.
void send_sprite_state(Interpreter& interpreter, const std::optional<SpriteStateChange>& change);

// "@name = value" arguments as numbers (a Float as it is, an Integer converted, else 0); a
// later duplicate replaces an earlier one.
[[nodiscard]] BehaviorParamValues behavior_param_values(std::span<const ast::BehaviorParam> params,
                                                        Interpreter& interpreter);
// A behaviour clause on the sprite: attach (an unknown name attaches nothing), detach one, or
// detach all, forwarding what a detach changed. Gives the name of an attach.
std::optional<std::string> apply_behavior_action(const ast::SpriteBehaviorAction& action,
                                                 std::uint16_t id, Interpreter& interpreter);
// A pattern clause on the sprite: start one (an unknown name starts nothing) or stop it. True
// for a start.
bool apply_pattern_action(const ast::SpritePatternAction& action, std::uint16_t id,
                          Interpreter& interpreter);
// A shader clause on an existing sprite, as SET SPRITE SHADER puts it: the shader with its
// parameters (numbers, and image names for texts) on the sprite, or NONE taking it off; a
// failure is reported under the keyword.
void apply_sprite_shader(const ast::SpriteShaderAction& action, std::uint16_t id,
                         std::string_view keyword, Interpreter& interpreter);
// The SetSprite that shows a record as it stands: image and frame, alpha, scale, rotation,
// flips, layer, visibility and solidity; the rest absent. The position is where the sprite
// stands on screen, which for a child is not the record's own (parent-relative) position.
[[nodiscard]] gfxproto::SetSprite sprite_command_of(std::uint16_t id, const SpriteRecord& sprite,
                                                    double screen_x, double screen_y);
// After a sprite moved: the MoveSprite of every sprite whose parent chain reaches it, to where
// it now stands on screen (in one automatic frame); nothing for a sprite without children.
void send_children_places(Interpreter& interpreter, std::uint16_t id);
// The MoveSprite commands that put each sprite where the list says.
[[nodiscard]] std::vector<gfxproto::GfxCommand> moves_to(std::span<const PlacedSprite> places);
// A Float as it is, an Integer converted, anything else 0.
[[nodiscard]] double number_value(const Value& value);

}  // namespace velto::core

namespace velto::core {
// The image operand's text, upper-cased. A string literal is upper-cased once per thread and
// kept, since SET SPRITE runs per sprite per frame.
[[nodiscard]] std::string image_name_operand(const ast::Expr& operand, Interpreter& interpreter);
}  // namespace velto::core
