// The sprite and map family: read-only questions about sprites (position, size, motion,
// collisions, resting contact, behaviours, patterns, metadata) answered from the sprite world and
// pattern runtime, and about tile maps, scroll offsets and mutation points answered from the
// graphics bus's tables. Nothing here changes state or waits for the engine; a question that
// finds nothing gives a neutral value.
#include <cmath>
#include <limits>

#include "veltobase/unicode_case.hpp"
#include "veltocore/builtins/arg_text.hpp"
#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {
namespace {

// Sprite ids are 16-bit and layers 8-bit: only the low bits of the integer count.
std::uint16_t sprite_id(const Value& value) {
    // Ids wrap instead of failing: 65537 names sprite 1 and -1 names sprite 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value.to_i64()));
}

// Layers wrap the same way, so 256 is layer 0 and -1 is layer 255.
std::uint8_t layer_id(const Value& value) {
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value.to_i64()));
}

// The optional layer argument at `index`, the drawing layer when it is absent.
std::uint8_t layer_or_current(Interpreter& interpreter, const std::vector<Value>& args,
                              std::size_t index) {
    // `args` holds just the arguments that were passed, so its length tells whether the layer was
    // given.
    return args.size() > index ? layer_id(args[index]) : interpreter.drawing().current_layer();
}

// A map position: far-off numbers stay far off instead of wrapping into the map.
std::int32_t map_coordinate(const Value& value) {
    // Cutting 4294967296 to its low 32 bits would give 0, a real column; clamping gives 2147483647
    // instead.
    const std::int64_t v = value.to_i64();
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Halves go away from zero: 26.5 becomes 27 and -26.5 becomes -27.
Value rounded(double value) {
    return Value::from_int(saturating_f64_to_i64(std::round(value)));
}

// The sprite world must be set in the shared state before any sprite builtin runs, because the
// pointer is followed without a test.
SpriteWorld& world(Interpreter& interpreter) {
    return *interpreter.shared().sprites;
}

// ---- position and size

Value spritex_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    // No argument gives Float 0, while an unknown sprite gives Integer 0; SPRITEY answers Integer
    // 0 in both cases.
    if (args.empty()) return Value::from_float(0.0);
    const auto box = world(interpreter).sprite_bounds(sprite_id(args[0]));
    if (!box) return Value::from_int(0);
    // The anchor is a fraction of the width, 0 for the left edge and 1 for the right. With left 10
    // and width 33, anchor 0.5 gives 26.5, returned as 27. It is not clamped, so 2 gives 76, a
    // point beyond the sprite.
    const double anchor = args.size() > 1 ? args[1].to_f64() : 0.0;
    return rounded(box->left + anchor * box->width);
}

Value spritey_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.empty()) return Value::from_int(0);
    const auto box = world(interpreter).sprite_bounds(sprite_id(args[0]));
    if (!box) return Value::from_int(0);
    // Works down from the top edge: top 5, height 16 and anchor 1 give 21, the bottom edge.
    const double anchor = args.size() > 1 ? args[1].to_f64() : 0.0;
    return rounded(box->top + anchor * box->height);
}

// One body serves SPRITEWIDTH and SPRITEHEIGHT; the table picks the field. It reads `args[0]`
// untested, so the call must bring an argument, as must the other bodies here that do not look at
// `args.size()`.
template <double SpriteBox::*Extent>
Value sprite_extent_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const auto box = world(interpreter).sprite_bounds(sprite_id(args[0]));
    return box ? rounded((*box).*Extent) : Value::from_int(0);
}

Value spritevisible_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const auto box = world(interpreter).sprite_bounds(sprite_id(args[0]));
    return Value::from_bool(box && box->visible);
}

Value spriteenabled_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    // Asks only whether the sprite has bounds, so a hidden sprite still counts as enabled while
    // SPRITEVISIBLE says no.
    return Value::from_bool(world(interpreter).sprite_bounds(sprite_id(args[0])).has_value());
}

Value spritedist_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const auto a = world(interpreter).sprite_bounds(sprite_id(args[0]));
    const auto b = world(interpreter).sprite_bounds(sprite_id(args[1]));
    if (!a || !b) return Value::from_float(0.0);
    // Measured between the top-left corners of the boxes, not their centres, and left unrounded:
    // corners 3 apart across and 4 down give 5.0. A missing sprite also gives 0.0, the same as two
    // sprites with equal corners.
    return Value::from_float(std::hypot(b->left - a->left, b->top - a->top));
}

// ---- motion

// The stored velocity component, or with the mode DIRECTION its sign (-1, 0 or 1).
template <double SpriteRecord::*Component>
Value sprite_velocity_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.empty()) return Value::from_float(0.0);
    // The mode is matched without regard to case; any other text is ignored and the velocity
    // itself is returned.
    const bool direction =
        args.size() > 1 && unicode::to_upper(ArgText(args[1]).view()) == "DIRECTION";
    const double v =
        world(interpreter)
            .read_sprite(sprite_id(args[0]), [](const SpriteRecord& s) { return s.*Component; })
            .value_or(0.0);
    if (!direction) return Value::from_float(v);
    // Speeds up to 0.001 either way count as standing still: 0.0005 gives 0 and -0.2 gives -1. The
    // sign is an Integer, the plain velocity a Float.
    return Value::from_int(v < -0.001 ? -1 : v > 0.001 ? 1 : 0);
}

Value spritedirection_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const auto degrees =
        world(interpreter).read_sprite(sprite_id(args[0]), [](const SpriteRecord& s) {
            // Converts radians to degrees, from -180 to 180. Moving right is 0 and moving down,
            // with vy positive, is 90. A sprite at rest gives 0 too, so the angle alone does not
            // show that it moves.
            return std::atan2(s.vy, s.vx) * 57.29577951308232;
        });
    return Value::from_float(degrees.value_or(0.0));
}

Value spritetag_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const auto tag = world(interpreter).read_sprite(sprite_id(args[0]), [](const SpriteRecord& s) {
        // The tag leaves the callback by value, so the text built below does not depend on the
        // record once the read is over.
        return s.tag;
    });
    return Value::from_text(tag ? *tag : std::string());
}

// ---- counting and ids

Value spritecount_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const ArgText tag(args[0]);
    // An empty tag and * both mean every sprite, so this function cannot be used to count sprites
    // that have no tag.
    if (tag.view().empty() || tag.view() == "*")
        return Value::from_int(static_cast<std::int64_t>(world(interpreter).sprite_count()));
    return Value::from_int(
        static_cast<std::int64_t>(world(interpreter).sprites_with_tag(tag).size()));
}

Value nextfreesprite_fn(Interpreter& interpreter, std::vector<Value>&&) {
    // The id is only looked up, not reserved: a second call before a sprite is created can give
    // the same one. With no free id the answer is -1, which no unsigned 16-bit id can equal.
    const auto id = world(interpreter).next_free_id();
    return Value::from_int(id ? std::int64_t{*id} : -1);
}

// ---- collisions and resting contact

// A text target names a tag; any other value is a second sprite.
Value spritecollision_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const std::uint16_t id = sprite_id(args[0]);
    // The type of the value decides, not its content: the text "5" is the tag 5, while the number
    // 5 is sprite 5.
    if (args[1].is_string())
        return Value::from_bool(
            world(interpreter).first_colliding_sprite(id, args[1].as_text()).has_value());
    return Value::from_bool(world(interpreter).sprites_collide(id, sprite_id(args[1])));
}

// The second argument is always taken as a tag here, so a number does not name a sprite as it does
// in SPRITECOLLISION. Sprite 0 is a possible answer, hence -1 for no hit.
Value spritecollisionid_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const auto other =
        world(interpreter).first_colliding_sprite(sprite_id(args[0]), ArgText(args[1]));
    return Value::from_int(other ? std::int64_t{*other} : -1);
}

// Needs at least two arguments, which both callers check first. Leaving out the tag passes
// `nullopt`, which is distinct from passing an empty tag. The `ArgText` objects are named locals
// so that the view taken from `tag` stays valid during the call.
std::optional<TouchResult> touch_query(Interpreter& interpreter, const std::vector<Value>& args) {
    const ArgText side(args[1]);
    if (args.size() < 3) return world(interpreter).touching(sprite_id(args[0]), side, std::nullopt);
    const ArgText tag(args[2]);
    return world(interpreter).touching(sprite_id(args[0]), side, tag.view());
}

Value spritetouching_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.size() < 2) return Value::from_text("");
    const auto touch = touch_query(interpreter, args);
    return Value::from_text(touch ? touch->name : std::string());
}

// Where the sprite rests flush against the thing, else its own box edge.
template <double TouchResult::*Axis, double SpriteBox::*Edge>
Value spritetouching_at_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.size() < 2) return Value::from_int(0);
    // The two template arguments must belong to the same axis, x with left and y with top, or the
    // fallback would answer for the wrong one. Both positions stay unrounded Floats, unlike those
    // of SPRITEX and SPRITEY.
    if (const auto touch = touch_query(interpreter, args)) return Value::from_float((*touch).*Axis);
    const auto box = world(interpreter).sprite_bounds(sprite_id(args[0]));
    return box ? Value::from_float((*box).*Edge) : Value::from_int(0);
}

// ---- behaviours, patterns, metadata

Value hasbehavior_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    return Value::from_bool(world(interpreter).has_behavior(sprite_id(args[0]), ArgText(args[1])));
}

Value spritebehaviors_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    std::string joined;
    for (const std::string& name : world(interpreter).behavior_names(sprite_id(args[0]))) {
        // The comma goes in front of each name but the first, so "spin" and "bounce" give
        // "spin,bounce" with none left over at the end. No behaviours give an empty text.
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return Value::from_text(joined);
}

Value haspattern_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    // Patterns live in their own runtime beside the sprite world, and that pointer too must be set
    // before the call.
    return Value::from_bool(interpreter.shared().patterns->has_pattern(sprite_id(args[0])));
}

Value spritepattern_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const auto name = interpreter.shared().patterns->sprite_pattern_name(sprite_id(args[0]));
    return Value::from_text(name ? *name : std::string());
}

Value getspritemeta_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.empty()) return Value::from_int(0);
    std::optional<Value> meta;
    // Without a key the world is asked with `nullopt`; an empty key is still passed on as a key.
    // `key` is a named local because only a view of its text is handed over.
    if (args.size() < 2) {
        meta = world(interpreter).get_meta(sprite_id(args[0]), std::nullopt);
    } else {
        const ArgText key(args[1]);
        meta = world(interpreter).get_meta(sprite_id(args[0]), key.view());
    }
    // Nothing found gives Integer 0, so a program cannot tell a missing entry from a stored 0.
    return meta ? std::move(*meta) : Value::from_int(0);
}

// ---- scroll and tile maps

Value getscroll_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    // The layer is the first argument here, so GETSCROLL with no arguments reports on the drawing
    // layer.
    const ScrollOffset offset =
        interpreter.graphics_bus().scroll(layer_or_current(interpreter, args, 0));
    return Value::from_coordinate(Coordinate::from_xy(offset.x, offset.y));
}

template <bool Width>
Value map_extent_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    // The layer is required here: unlike the other map questions, this one does not fall back to
    // the drawing layer.
    const auto size = interpreter.graphics_bus().map_size(layer_id(args[0]));
    if (!size) return Value::from_int(0);
    return Value::from_int(Width ? size->first : size->second);
}

// Tile numbers count from 1 with 0 for an empty cell: the first tile of the set gives 0, an empty
// cell or a cell outside the map -1.
Value maptile_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.size() < 2) return Value::from_int(-1);
    // The arguments are two positions, then layer, then index, so a program that wants an index
    // has to give the layer as well.
    const std::int64_t index = args.size() > 3 ? args[3].to_i64() : 0;
    // Tested before the cast to unsigned below, which would turn -1 into a huge index.
    if (index < 0) return Value::from_int(-1);
    const auto tile = interpreter.graphics_bus().map_tile(
        layer_or_current(interpreter, args, 2), map_coordinate(args[0]), map_coordinate(args[1]),
        static_cast<std::uint64_t>(index));
    // A stored 5 comes back as 4 and a stored 1 as 0, so a result of 0 is a real tile and only -1
    // means none.
    return Value::from_int(tile && *tile >= 1 ? std::int64_t{*tile} - 1 : -1);
}

Value mapmeta_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.size() < 2) return Value::from_text("");
    const auto meta = interpreter.graphics_bus().map_meta(
        layer_or_current(interpreter, args, 2), map_coordinate(args[0]), map_coordinate(args[1]));
    return Value::from_text(meta ? *meta : std::string());
}

// The map column (or row) under a position, through the layer's scroll offset or not.
template <bool Scrolled, bool Column>
Value map_tile_at_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (args.empty()) return Value::from_int(0);
    const std::uint8_t layer = layer_or_current(interpreter, args, 1);
    // One coordinate is asked for; it stands on both axes and the other answer is dropped.
    const std::int32_t at = map_coordinate(args[0]);
    GraphicsBus& bus = interpreter.graphics_bus();
    // The first template flag chooses the lookup: MAPTILEX and MAPTILEY start from a screen
    // position, MAPWORLDTILEX and MAPWORLDTILEY from a world position. The second chooses column
    // or row.
    const auto tile =
        Scrolled ? bus.screen_to_tile(layer, at, at) : bus.world_to_tile(layer, at, at);
    // No tile gives 0, which is also the answer for the first column or row.
    if (!tile) return Value::from_int(0);
    return Value::from_int(Column ? tile->column : tile->row);
}

// ---- mutations

Value mutationcount_fn(Interpreter&, std::vector<Value>&& args) {
    // Any value that is not a mutation has a count of 0, so a loop over its points simply does not
    // run.
    if (!args[0].is_mutation()) return Value::from_int(0);
    return Value::from_int(static_cast<std::int64_t>(args[0].as_mutation().coords.size()));
}

// The engine's current point of a registered mutation first, else the value's own point.
template <std::int64_t Point2I::*Axis>
Value mutation_point_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    if (!args[0].is_mutation()) return Value::from_int(0);
    const std::int64_t index = args[1].to_i64();
    // Negative indexes stop here because both lookups below use the index as unsigned.
    if (index < 0) return Value::from_int(0);
    const Mutation& mutation = args[0].as_mutation();
    // Both conditions are needed, since the engine finds the point by name. When it has none for
    // this index, control falls through to the coordinates stored in the value.
    if (mutation.registered && mutation.name) {
        if (const auto point = interpreter.graphics_bus().mutation_point(
                *mutation.name, static_cast<std::uint64_t>(index)))
            return Value::from_int((*point).*Axis);
    }
    // Indexes start at 0: with three stored points, 2 is the last and 3 gives Integer 0.
    if (static_cast<std::uint64_t>(index) < mutation.coords.size())
        return Value::from_int(mutation.coords[static_cast<std::size_t>(index)].*Axis);
    return Value::from_int(0);
}

// Pairs each BASIC name with its body. For the templates, the arguments given here are all that
// separates X from Y, width from height or screen from world, so a swapped pair would compile and
// answer for the wrong one.
constexpr BuiltinBinding kSpriteBodies[] = {
    {"SPRITEX", spritex_fn},
    {"SPRITEY", spritey_fn},
    {"SPRITEVISIBLE", spritevisible_fn},
    {"SPRITEENABLED", spriteenabled_fn},
    {"SPRITEVELOCITYX", sprite_velocity_fn<&SpriteRecord::vx>},
    {"SPRITEVELOCITYY", sprite_velocity_fn<&SpriteRecord::vy>},
    {"SPRITEDIRECTION", spritedirection_fn},
    {"SPRITETAG$", spritetag_fn},
    {"SPRITECOUNT", spritecount_fn},
    {"NEXTFREESPRITE", nextfreesprite_fn},
    {"SPRITECOLLISION", spritecollision_fn},
    {"SPRITECOLLISIONID", spritecollisionid_fn},
    {"SPRITETOUCHING$", spritetouching_fn},
    {"SPRITETOUCHINGX", spritetouching_at_fn<&TouchResult::x, &SpriteBox::left>},
    {"SPRITETOUCHINGY", spritetouching_at_fn<&TouchResult::y, &SpriteBox::top>},
    {"SPRITEWIDTH", sprite_extent_fn<&SpriteBox::width>},
    {"SPRITEHEIGHT", sprite_extent_fn<&SpriteBox::height>},
    {"GETSCROLL", getscroll_fn},
    {"MUTATIONCOUNT", mutationcount_fn},
    {"MUTATIONPOINTX", mutation_point_fn<&Point2I::x>},
    {"MUTATIONPOINTY", mutation_point_fn<&Point2I::y>},
    {"MAPMETA$", mapmeta_fn},
    {"MAPWIDTH", map_extent_fn<true>},
    {"MAPHEIGHT", map_extent_fn<false>},
    {"MAPTILE", maptile_fn},
    {"MAPTILEX", map_tile_at_fn<true, true>},
    {"MAPTILEY", map_tile_at_fn<true, false>},
    {"MAPWORLDTILEX", map_tile_at_fn<false, true>},
    {"MAPWORLDTILEY", map_tile_at_fn<false, false>},
    {"HASBEHAVIOR", hasbehavior_fn},
    {"SPRITEBEHAVIORS$", spritebehaviors_fn},
    {"HASPATTERN", haspattern_fn},
    {"SPRITEPATTERN$", spritepattern_fn},
    {"SPRITEDIST", spritedist_fn},
    {"GETSPRITEMETA", getspritemeta_fn},
};

}  // namespace

// The span points at a constant table with static lifetime, so the caller may keep it.
std::span<const BuiltinBinding> sprite_builtin_bodies() {
    return kSpriteBodies;
}

}  // namespace velto::core
