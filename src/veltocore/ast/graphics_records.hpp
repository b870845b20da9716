// Records of the graphics and sprite statement kinds: screen and drawing, images, layers, maps,
// text and palette, particles, boundaries, mutations and scenes, sprites and their modifiers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "veltocore/ast/block.hpp"
#include "veltocore/ast/box.hpp"
#include "veltocore/ast/expr.hpp"
#include "veltocore/ast/fields.hpp"
#include "veltocore/ast/name.hpp"
#include "veltocore/ast/param_records.hpp"

namespace velto::ast {

// Declares the plain data records of the graphics and sprite statements, with operands stored as
// unevaluated expressions. Where a clause takes one of several forms, a small wrapper struct holds
// a std::variant in a member called node. Optional members tell a clause that was left out from
// one that was given. The field lists at the end name the members of each record, and the walk in
// line_map_rewrite.cpp reaches nested values through them. A wrapper has no list and is entered
// through node, so that member name must stay.
VELTO_AST_ENUM(LineStyle, Plain, Box, FilledBox)
VELTO_AST_ENUM(FreeKind, Mp3, Wav, Image, Layer)
VELTO_AST_ENUM(SlopeDirection, NorthEast, NorthWest, SouthEast, SouthWest)

// ---- screen and drawing

struct Screen {
    // Each operand is optional by itself and the record keeps no rule between them: a width can be
    // present without a height. Code that reads a Screen has to test each one before use.
    OptExpr mode;
    OptExpr width;
    OptExpr height;
    OptExpr scale_x;
    OptExpr scale_y;
    OptExpr title;
    bool native = false;
};
struct ScreenText {
    Expr columns;
    Expr rows;
    OptExpr scale_x;
    OptExpr scale_y;
    bool modern = false;
};

// The screen transition of CLS.
struct ClsEffect {
    // The empty alternatives carry no data; which one is active in node is the whole message.
    struct FadeEffect {};
    struct MeltEffect {};
    struct BlockEffect {};
    struct DissolveEffect {};
    struct WipeXEffect {};
    struct WipeYEffect {};
    struct CustomEffect {
        std::string name;  // letter case as written
    };
    // A default-built variant holds its first alternative, so a ClsEffect left alone means
    // FadeEffect, not the lack of a transition. That case is an absent Cls::effect.
    std::variant<FadeEffect, MeltEffect, BlockEffect, DissolveEffect, WipeXEffect, WipeYEffect,
                 CustomEffect>
        node;
};
struct Cls {
    OptExpr color;
    // Text already fixed in the tree, unlike the color and speed expressions, so there is nothing
    // to evaluate.
    std::optional<std::string> toimage;
    std::optional<ClsEffect> effect;
    OptExpr speed;
};
struct Pset {
    Expr point;
    OptExpr color;
};
struct Preset {
    Expr point;
};
struct Line {
    // The whole range is one expression, not four separate operands; code that needs the end
    // points has to take it apart.
    Expr range;
    OptExpr color;
    LineStyle style = LineStyle::Plain;
};
struct Circle {
    Expr center;
    Expr radius;
    OptExpr color;
    // Independent of color: either can be present without the other.
    OptExpr fill;
};

struct PolygonVertex {
    Expr position;
    OptExpr uv;
};
struct VertexSource {
    struct List {
        std::vector<PolygonVertex> vertices;
    };
    // A variable that holds the points when the statement runs.
    struct VariableName {
        Name name;
    };
    // With List the number of points can be read from the tree. With VariableName it is known only
    // when the statement runs, so a check on the vertex count cannot rest on the tree alone.
    std::variant<List, VariableName> node;
};
struct UvSource {
    struct List {
        // Held apart from the vertices, and the type does not tie its length to their number. A
        // vertex in a VertexSource::List can also carry a uv of its own, so coordinates have two
        // possible places.
        std::vector<Expr> coords;
    };
    struct VariableName {
        Name name;
    };
    std::variant<List, VariableName> node;
};
// Texture mapping; its transforms apply to the texture coordinates, not to the polygon.
struct PolygonUv {
    UvSource source;
    OptBox<ExprPair> scale;
    OptBox<ExprPair> scale_to;
    OptBox<Rotation> rotate;
    OptBox<ExprPair> offset;
};
// The same four transforms occur at two levels. A scale of 2, 2 in modifiers.scale belongs to the
// polygon; the same pair in modifiers.uv->scale belongs to the texture coordinates. Mixing up the
// levels compiles without complaint, since the member names and types match.
struct PolygonModifiers {
    OptBox<PolygonUv> uv;
    // scale and scale_to are separate members, so both can be present, and the record does not
    // keep the order in which they were written.
    OptBox<ExprPair> scale;
    OptBox<ExprPair> scale_to;
    OptBox<Rotation> rotate;
    OptBox<ExprPair> offset;
};
struct Polygon {
    VertexSource vertices;
    Expr color;
    OptExpr fill;
    OptExpr texture;
    // Held by value: a polygon without modifiers still has this struct, with all of its members
    // absent.
    PolygonModifiers modifiers;
};
// A record without members: the statement kind itself says everything, and its field list is empty
// to match.
struct BeginFrame {};
struct EndFrame {};

// ---- images

struct LoadImg {
    Expr file;
    Expr name;
    OptBox<ExprPair> spritesheet;  // frame width and height
};
struct NewImage {
    Expr width;
    Expr height;
    Expr color;
    Expr name;
    OptBox<ExprPair> spritesheet;
};
struct AsImage {
    Expr data_block_name;
    Expr name;
    Expr width;
    Expr height;
};
struct PutImageModifiers {
    // The four values come together or not at all, since the array cannot hold three. GetImage
    // differs and keeps its region as one expression.
    OptBox<std::array<Expr, 4>> region;
    OptBox<ExprPair> scale;
    OptBox<ExprPair> scale_to;
    OptBox<std::array<Expr, 5>> map;  // array, x1, y1, x2, y2
    OptBox<Rotation> rotate;
    OptExpr alpha;
    bool flip_x = false;
    bool flip_y = false;
};
struct PutImage {
    Expr position;
    Expr image;
    OptExpr frame;
    // A Box, unlike an OptBox, is dereferenced without a test by the line-map walk. A statement
    // without modifiers therefore still needs a PutImageModifiers here, with its members at their
    // defaults.
    Box<PutImageModifiers> modifiers;
};
struct GetImage {
    Expr region;
    Expr name;
};
// An empty name sends drawing back to the layer used before.
struct SetImage {
    Expr target;
};
struct TextToImage {
    Expr text;
    Expr name;
    OptExpr size;
    OptExpr font;
};
struct ToSpriteSheet {
    Expr output;
    // The type does not rule out an empty list, so a loop over the sources should not assume a
    // first element.
    std::vector<Expr> sources;
};
// The target alone does not say which sort of resource it names; kind does. A builder that leaves
// kind alone gets Image, so the other three must be set explicitly.
struct Free {
    Expr target;
    FreeKind kind = FreeKind::Image;
};

// ---- layers, maps, text and palette

struct LayerShaderAction {
    struct Set {
        Expr shader_name;
        std::vector<ShaderParamValue> params;
    };
    // Clear is an action in its own right. A SetLayer with no shader action at all leaves the
    // shader as it is, so the two must not be folded together.
    struct Clear {};
    std::variant<Set, Clear> node;
};
struct CreateLayer {
    Expr layer;
    Expr width;
    Expr height;
};
struct CreateMap {
    Expr file;
    OptExpr source_start;
    OptExpr source_end;
    // The one position that is always present; the source corners and the destination end can each
    // be missing.
    Expr dest_start;
    OptExpr dest_end;
    OptExpr speed;
    // Two states only: a clause that was left out reads as false. SetLayer uses an optional flag
    // instead, because there a missing clause must stay distinct from false.
    bool wrap_x = false;
    bool wrap_y = false;
};
// An absent field leaves that setting of the layer unchanged.
struct SetLayer {
    Expr layer;
    OptBox<LayerShaderAction> shader;
    OptExpr alpha;
    // Three states: absent keeps the layer's setting, false turns wrapping off and true turns it
    // on. Testing only whether the optional has a value would treat false like true.
    std::optional<bool> wrap_x;
    std::optional<bool> wrap_y;
};
struct SetScroll {
    Expr offset;
};
// All three absent restores the default cursor.
struct SetCursor {
    OptExpr image;
    // Can be absent while image is present, so an absent hotspot alone does not mean the default
    // cursor.
    OptExpr hotspot_x;
    OptExpr hotspot_y;
};
struct ResetLayers {};
struct GfxColor {
    Expr foreground;
    OptExpr background;
};
struct GfxLocate {
    OptExpr row;
    OptExpr col;
    OptExpr origin_x;
    OptExpr origin_y;
    bool relative = false;
};
// Absent resets the text window.
struct GfxWindow {
    OptExpr area;
};
struct GfxPrint {
    std::vector<Expr> items;
    OptExpr rate;
    // A flag of its own because items holds expressions only, so a separator after the last item
    // would otherwise leave no trace.
    bool trailing_separator = false;
    bool words = false;
};
struct LoadFont {
    Expr path;
    Expr name;
};
// An absent name keeps the current font.
struct SetFont {
    OptExpr name;
    Expr size;
};
struct FontReset {};
struct Palette {
    Expr index;
    // The number of components is not fixed by the type; readers have to look at the size.
    std::vector<Expr> components;
};

// ---- particles, boundaries, mutations and scenes

struct Scene {
    Expr name;
    // Nested statements live here. The line-map rewrite reaches them because body is named in the
    // field list of Scene; without that entry they would keep the line numbers of the preprocessed
    // text.
    Block body;
};
struct EmitParticle {
    // The shared builder of such parameter lists keeps duplicates, so a lookup by name cannot
    // assume that a name occurs once.
    std::vector<BehaviorParam> params;
    Expr position;
    Expr image;
    Expr tag;
    Expr pattern;
    Expr ticks_to_live;
    OptExpr layer;
    bool solid = false;
};
struct BoundaryAdd {
    Expr tag;
    Expr area;
    OptExpr layer;
    // The enum has no value for a boundary without a slope, so that case is the absent optional.
    std::optional<SlopeDirection> slope;
    bool solid = false;
    bool enclosure = false;
};
struct BoundaryDelete {
    Expr tag;
};
struct BoundaryClear {};
// Delete names one behavior and Clear names none, so code that handles both cannot read a
// behavior_name before it knows the alternative.
struct MutationBehaviorAction {
    struct Set {
        Expr behavior_name;
    };
    struct Delete {
        Expr behavior_name;
    };
    struct Clear {};
    std::variant<Set, Delete, Clear> node;
};
struct SetMutation {
    Name name;
    MutationBehaviorAction behavior;
};
struct SetMutationPoint {
    Name name;
    Expr index;
    Expr x;
    Expr y;
};

// ---- sprites

struct SpriteSolidity {
    struct Keep {};
    struct Solid {};
    struct SolidSprites {
        std::vector<Expr> sprites;  // never empty
    };
    // The form with an empty sprite list. It is kept as its own alternative so that SolidSprites
    // can promise at least one entry; a builder has to choose between the two by the size of the
    // list.
    struct SolidSpritesEmpty {};
    struct Ghost {};
    std::variant<Keep, Solid, SolidSprites, SolidSpritesEmpty, Ghost> node;
};
struct SpriteBehaviorAction {
    struct Set {
        Expr name;
    };
    // Used only when there are parameters; a name without any goes into Set. Code that looks for
    // the name must therefore handle both alternatives.
    struct SetWithParams {
        Expr name;
        std::vector<BehaviorParam> params;  // never empty
    };
    struct Delete {
        Expr name;
    };
    struct Clear {};
    std::variant<Set, SetWithParams, Delete, Clear> node;
};
struct SpritePatternAction {
    struct Set {
        Expr name;
    };
    struct SetWithParams {
        Expr name;
        std::vector<BehaviorParam> params;  // never empty
    };
    // Carries no name, unlike SpriteBehaviorAction::Delete.
    struct Delete {};
    struct Clear {};
    std::variant<Set, SetWithParams, Delete, Clear> node;
};
struct SpriteShaderAction {
    struct Set {
        Expr shader_name;
        std::vector<ShaderParamValue> params;
    };
    struct Clear {};
    std::variant<Set, Clear> node;
};
struct SpriteParentAction {
    struct Set {
        Expr parent;
    };
    struct Clear {};
    std::variant<Set, Clear> node;
};
// One type serves both max_velocity and max_acceleration. The two parts of a limit are set
// together, and Clear differs from an absent action, which leaves the limit alone.
struct SpriteLimitAction {
    struct Set {
        ExprPair limit;
    };
    struct Clear {};
    std::variant<Set, Clear> node;
};

// What a SET SPRITE statement changes; every field left at its default changes nothing.
struct SpriteModifiers {
    OptExpr alpha;
    OptBox<ExprPair> scale_to;
    OptBox<ExprPair> scale;
    OptBox<Rotation> rotate;
    // False means that no flip was asked for, not that an existing flip is undone.
    bool flip_x = false;
    bool flip_y = false;
    OptExpr layer;
    OptExpr zorder;
    SpriteSolidity solidity;
    // Four values or nothing, as with the region of PutImageModifiers.
    OptBox<std::array<Expr, 4>> bbox;
    OptExpr tag;
    OptBox<SpriteBehaviorAction> behavior;
    OptBox<SpriteParentAction> parent;
    OptBox<SpritePatternAction> pattern;
    OptBox<SpriteShaderAction> shader;
    OptBox<ExprPair> location;
    bool reset = false;
    OptBox<SpriteLimitAction> max_velocity;
    OptBox<SpriteLimitAction> max_acceleration;
    // Absent, false and true are three different requests; only absent leaves the setting
    // unchanged.
    std::optional<bool> sync;
};

struct EnableSprite {
    Expr sprite;
};
struct DisableSprite {
    Expr sprite;
};
struct ReserveSprite {
    // A variable itself, not an expression to be evaluated.
    Name variable;
};
struct SetSprite {
    Expr sprite;
    Expr x;
    Expr y;
    Expr texture;
    OptExpr frame;
    // The same type that SetSpriteModifiers uses, so a new modifier added to SpriteModifiers
    // becomes part of both statements.
    Box<SpriteModifiers> modifiers;
};
// Changes a sprite that must already exist.
struct SetSpriteModifiers {
    Expr sprite;
    Box<SpriteModifiers> modifiers;
};
struct MoveSprite {
    Expr sprite;
    Expr x;
    Expr y;
};
struct HideSprite {
    Expr sprite;
};
struct ShowSprite {
    Expr sprite;
};
struct SpriteReset {
    Expr sprite;
};
struct SetSpriteTag {
    Expr sprite;
    Expr tag;
};
struct SetSpriteMeta {
    Expr sprite;
    Expr key;
    // An absent value is not the same as a value that evaluates to an empty string; readers should
    // keep the two apart.
    OptExpr value;
};
// Absent parent detaches the sprite.
struct SetSpriteParent {
    Expr sprite;
    // The meaning of absence differs from SpriteModifiers::parent, where an absent action keeps
    // the parent and SpriteParentAction::Clear is needed to drop it.
    OptExpr parent;
};
struct SetSpriteBehavior {
    Expr sprite;
    // Held by value and not optional, since the action is the whole point of this statement; in
    // SpriteModifiers the same type is an optional clause.
    SpriteBehaviorAction action;
};
struct SetSpritePattern {
    Expr sprite;
    SpritePatternAction action;
};
struct SetSpriteShader {
    Expr sprite;
    SpriteShaderAction action;
};

// The line-map walk sees only the members named in these lists, so a new member that can hold
// statements must be added here too. A record that is reached by the walk but has no list is taken
// for a wrapper and fails to compile unless it has a node member. Wrappers such as VertexSource
// and SpriteSolidity are left out on purpose; only their alternatives are listed.
VELTO_AST_FIELDS(Screen, mode, width, height, scale_x, scale_y, title, native)
VELTO_AST_FIELDS(ScreenText, columns, rows, scale_x, scale_y, modern)
VELTO_AST_FIELDS(ClsEffect::FadeEffect)
VELTO_AST_FIELDS(ClsEffect::MeltEffect)
VELTO_AST_FIELDS(ClsEffect::BlockEffect)
VELTO_AST_FIELDS(ClsEffect::DissolveEffect)
VELTO_AST_FIELDS(ClsEffect::WipeXEffect)
VELTO_AST_FIELDS(ClsEffect::WipeYEffect)
VELTO_AST_FIELDS(ClsEffect::CustomEffect, name)
VELTO_AST_FIELDS(Cls, color, toimage, effect, speed)
VELTO_AST_FIELDS(Pset, point, color)
VELTO_AST_FIELDS(Preset, point)
VELTO_AST_FIELDS(Line, range, color, style)
VELTO_AST_FIELDS(Circle, center, radius, color, fill)
VELTO_AST_FIELDS(PolygonVertex, position, uv)
VELTO_AST_FIELDS(VertexSource::List, vertices)
VELTO_AST_FIELDS(VertexSource::VariableName, name)
VELTO_AST_FIELDS(UvSource::List, coords)
VELTO_AST_FIELDS(UvSource::VariableName, name)
VELTO_AST_FIELDS(PolygonUv, source, scale, scale_to, rotate, offset)
VELTO_AST_FIELDS(PolygonModifiers, uv, scale, scale_to, rotate, offset)
VELTO_AST_FIELDS(Polygon, vertices, color, fill, texture, modifiers)
VELTO_AST_FIELDS(BeginFrame)
VELTO_AST_FIELDS(EndFrame)
VELTO_AST_FIELDS(LoadImg, file, name, spritesheet)
VELTO_AST_FIELDS(NewImage, width, height, color, name, spritesheet)
VELTO_AST_FIELDS(AsImage, data_block_name, name, width, height)
VELTO_AST_FIELDS(PutImageModifiers, region, scale, scale_to, map, rotate, alpha, flip_x, flip_y)
VELTO_AST_FIELDS(PutImage, position, image, frame, modifiers)
VELTO_AST_FIELDS(GetImage, region, name)
VELTO_AST_FIELDS(SetImage, target)
VELTO_AST_FIELDS(TextToImage, text, name, size, font)
VELTO_AST_FIELDS(ToSpriteSheet, output, sources)
VELTO_AST_FIELDS(Free, target, kind)
VELTO_AST_FIELDS(LayerShaderAction::Set, shader_name, params)
VELTO_AST_FIELDS(LayerShaderAction::Clear)
VELTO_AST_FIELDS(CreateLayer, layer, width, height)
VELTO_AST_FIELDS(CreateMap, file, source_start, source_end, dest_start, dest_end, speed, wrap_x,
                 wrap_y)
VELTO_AST_FIELDS(SetLayer, layer, shader, alpha, wrap_x, wrap_y)
VELTO_AST_FIELDS(SetScroll, offset)
VELTO_AST_FIELDS(SetCursor, image, hotspot_x, hotspot_y)
VELTO_AST_FIELDS(ResetLayers)
VELTO_AST_FIELDS(GfxColor, foreground, background)
VELTO_AST_FIELDS(GfxLocate, row, col, origin_x, origin_y, relative)
VELTO_AST_FIELDS(GfxWindow, area)
VELTO_AST_FIELDS(GfxPrint, items, rate, trailing_separator, words)
VELTO_AST_FIELDS(LoadFont, path, name)
VELTO_AST_FIELDS(SetFont, name, size)
VELTO_AST_FIELDS(FontReset)
VELTO_AST_FIELDS(Palette, index, components)
VELTO_AST_FIELDS(Scene, name, body)
VELTO_AST_FIELDS(EmitParticle, params, position, image, tag, pattern, ticks_to_live, layer, solid)
VELTO_AST_FIELDS(BoundaryAdd, tag, area, layer, slope, solid, enclosure)
VELTO_AST_FIELDS(BoundaryDelete, tag)
VELTO_AST_FIELDS(BoundaryClear)
VELTO_AST_FIELDS(MutationBehaviorAction::Set, behavior_name)
VELTO_AST_FIELDS(MutationBehaviorAction::Delete, behavior_name)
VELTO_AST_FIELDS(MutationBehaviorAction::Clear)
VELTO_AST_FIELDS(SetMutation, name, behavior)
VELTO_AST_FIELDS(SetMutationPoint, name, index, x, y)
VELTO_AST_FIELDS(SpriteSolidity::Keep)
VELTO_AST_FIELDS(SpriteSolidity::Solid)
VELTO_AST_FIELDS(SpriteSolidity::SolidSprites, sprites)
VELTO_AST_FIELDS(SpriteSolidity::SolidSpritesEmpty)
VELTO_AST_FIELDS(SpriteSolidity::Ghost)
VELTO_AST_FIELDS(SpriteBehaviorAction::Set, name)
VELTO_AST_FIELDS(SpriteBehaviorAction::SetWithParams, name, params)
VELTO_AST_FIELDS(SpriteBehaviorAction::Delete, name)
VELTO_AST_FIELDS(SpriteBehaviorAction::Clear)
VELTO_AST_FIELDS(SpritePatternAction::Set, name)
VELTO_AST_FIELDS(SpritePatternAction::SetWithParams, name, params)
VELTO_AST_FIELDS(SpritePatternAction::Delete)
VELTO_AST_FIELDS(SpritePatternAction::Clear)
VELTO_AST_FIELDS(SpriteShaderAction::Set, shader_name, params)
VELTO_AST_FIELDS(SpriteShaderAction::Clear)
VELTO_AST_FIELDS(SpriteParentAction::Set, parent)
VELTO_AST_FIELDS(SpriteParentAction::Clear)
VELTO_AST_FIELDS(SpriteLimitAction::Set, limit)
VELTO_AST_FIELDS(SpriteLimitAction::Clear)
VELTO_AST_FIELDS(SpriteModifiers, alpha, scale_to, scale, rotate, flip_x, flip_y, layer, zorder,
                 solidity, bbox, tag, behavior, parent, pattern, shader, location, reset,
                 max_velocity, max_acceleration, sync)
VELTO_AST_FIELDS(EnableSprite, sprite)
VELTO_AST_FIELDS(DisableSprite, sprite)
VELTO_AST_FIELDS(ReserveSprite, variable)
VELTO_AST_FIELDS(SetSprite, sprite, x, y, texture, frame, modifiers)
VELTO_AST_FIELDS(SetSpriteModifiers, sprite, modifiers)
VELTO_AST_FIELDS(MoveSprite, sprite, x, y)
VELTO_AST_FIELDS(HideSprite, sprite)
VELTO_AST_FIELDS(ShowSprite, sprite)
VELTO_AST_FIELDS(SpriteReset, sprite)
VELTO_AST_FIELDS(SetSpriteTag, sprite, tag)
VELTO_AST_FIELDS(SetSpriteMeta, sprite, key, value)
VELTO_AST_FIELDS(SetSpriteParent, sprite, parent)
VELTO_AST_FIELDS(SetSpriteBehavior, sprite, action)
VELTO_AST_FIELDS(SetSpritePattern, sprite, action)
VELTO_AST_FIELDS(SetSpriteShader, sprite, action)

}  // namespace velto::ast
