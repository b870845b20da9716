// GfxCommand: one instruction to the graphics engine, 83 kinds whose variant index is the kind
// number. The interpreter side builds commands, the graphics channel carries them and the engine
// executes them; each kind's name (kind_name()) is its operation name in errors and timings.
// Colours are palette indices (negative: transparent), layers are u8 ids (absent: the current
// layer), sprite ids are u16.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"
#include "veltogfx_protocol/behavior.hpp"
#include "veltogfx_protocol/gfx_records.hpp"

namespace velto::gfxproto {

// Declared ahead because Batch holds a vector of commands while GfxCommand is itself built from
// Batch. The full type follows the kind list at the end.
struct GfxCommand;

using Layer = std::optional<std::uint8_t>;
using FloatParams = std::map<std::string, float>;
using ImageParams = std::map<std::string, std::string>;

// The scales start at 0 and not at 1, so a sender has to set both to ask for an unscaled window.
struct CreateWindow {
    std::string title{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float scale_x = 0;
    float scale_y = 0;
    bool native = false;
    bool fullscreen = false;
    VELTO_FIELDS(CreateWindow, title, width, height, scale_x, scale_y, native, fullscreen);
};
// Sized in character columns and rows, where CreateWindow takes a width and a height.
struct CreateTextWindow {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    float scale_x = 0;
    float scale_y = 0;
    bool modern = false;
    VELTO_FIELDS(CreateTextWindow, columns, rows, scale_x, scale_y, modern);
};
struct SetWindowTitle {
    std::string title{};
    VELTO_FIELDS(SetWindowTitle, title);
};
// Carries nothing but its kind. It is still a type of its own, so the union can tell it from the
// other commands without fields.
struct BeginFrame {
    VELTO_NO_FIELDS(BeginFrame);
};
struct EndFrame {
    VELTO_NO_FIELDS(EndFrame);
};
// data and hash are separately optional, so one command can carry the image, its key, or both. An
// absent data is not the same as an empty string.
struct LoadTexture {
    std::string name{};
    std::optional<std::string> data{};  // Base64 image file; absent when only the key is sent
    std::optional<std::string> hash{};  // content key
    std::optional<std::uint8_t> slot{};
    VELTO_FIELDS(LoadTexture, name, data, hash, slot);
};
// Uses the same data and hash scheme as LoadTexture and adds the size of one frame. Both frame
// dimensions start at 0, so code that divides by them must have them set first.
struct LoadSpriteSheet {
    std::string name{};
    std::optional<std::string> data{};
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::optional<std::string> hash{};
    std::optional<std::uint8_t> slot{};
    VELTO_FIELDS(LoadSpriteSheet, name, data, frame_width, frame_height, hash, slot);
};
// The colour is a signed palette index because negative values mean transparent; the default 0 is
// palette entry 0, not transparency.
struct CreateTexture {
    std::string name{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t color = 0;
    VELTO_FIELDS(CreateTexture, name, width, height, color);
};
struct FreeTexture {
    std::string name{};
    VELTO_FIELDS(FreeTexture, name);
};
// Gives a texture already known by name a frame size, so the image need not be sent again as with
// LoadSpriteSheet.
struct SetTextureFrameSize {
    std::string name{};
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    VELTO_FIELDS(SetTextureFrameSize, name, frame_width, frame_height);
};
// layer has the shared Layer type but names a slot for the image here, not one of the usual layers
// to draw on.
struct SetRenderTarget {
    std::optional<std::string> name{};
    Layer layer{};  // slot id (100 or more) under which drawing addresses the image
    VELTO_FIELDS(SetRenderTarget, name, layer);
};
struct CreateLayer {
    std::uint8_t id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    VELTO_FIELDS(CreateLayer, id, width, height);
};
// Only id is required. The optional fields separate a value that was not given from one given as 0
// or false, so a sender can name alpha alone without also stating the wrap flags.
struct SetLayer {
    std::uint8_t id = 0;
    std::optional<float> alpha{};
    std::optional<bool> wrap_x{};
    std::optional<bool> wrap_y{};
    VELTO_FIELDS(SetLayer, id, alpha, wrap_x, wrap_y);
};
// layer is a plain number here, not the optional Layer, so it cannot stand for the current layer:
// left alone, it addresses layer 0.
struct SetScroll {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t layer = 0;
    VELTO_FIELDS(SetScroll, x, y, layer);
};
// The order of frame_layer_ids is kept and an id may appear more than once. The time is a period,
// not a rate: 100 means 10 frames a second, while the speed of a tilemap is given in frames a
// second.
struct SetLayerAnimation {
    std::uint8_t layer_id = 0;
    std::vector<std::uint8_t> frame_layer_ids{};
    std::uint32_t frame_time = 0;  // milliseconds per frame
    VELTO_FIELDS(SetLayerAnimation, layer_id, frame_layer_ids, frame_time);
};
struct FreeLayer {
    std::uint8_t id = 0;
    VELTO_FIELDS(FreeLayer, id);
};
struct ResetLayers {
    VELTO_NO_FIELDS(ResetLayers);
};
struct DestroyLayer {
    std::uint8_t id = 0;
    VELTO_FIELDS(DestroyLayer, id);
};
struct SceneSnapshot {
    VELTO_NO_FIELDS(SceneSnapshot);
};
struct SceneRestore {
    VELTO_NO_FIELDS(SceneRestore);
};
// With tiles stored row by row, the cell in column 3 of row 2 (both from 0) on a map 20 tiles wide
// is at 2 * 20 + 3 = 43. A 20 by 15 map needs 300 entries; the struct does not tie the length of
// tiles to width and height, so sender and reader must agree on it.
struct CreateTilemap {
    std::uint8_t layer_id = 0;
    std::uint32_t width = 0;  // tiles
    std::uint32_t height = 0;
    std::uint32_t tile_width = 0;  // pixels
    std::uint32_t tile_height = 0;
    std::string tileset{};
    std::vector<std::int32_t> tiles{};  // row by row; 0 or negative: empty
    std::vector<TileAnimation> animations{};
    float speed_fps = 0;
    bool wrap_x = false;
    bool wrap_y = false;
    VELTO_FIELDS(CreateTilemap, layer_id, width, height, tile_width, tile_height, tileset, tiles,
                 animations, speed_fps, wrap_x, wrap_y);
};
// The layer id is enough to find the tilemap, as CreateTilemap gives it no other identifier.
struct DestroyTilemap {
    std::uint8_t layer_id = 0;
    VELTO_FIELDS(DestroyTilemap, layer_id);
};
struct Pset {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t color = 0;
    Layer layer{};
    VELTO_FIELDS(Pset, x, y, color, layer);
};
// Serves for lines and boxes alike, with is_box choosing between them. fill is separate from
// color, so an outline without a fill is an absent fill, not fill 0, which is palette entry 0.
struct Line {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    std::int32_t color = 0;
    bool is_box = false;
    std::optional<std::int32_t> fill{};
    Layer layer{};
    VELTO_FIELDS(Line, x1, y1, x2, y2, color, is_box, fill, layer);
};
struct Circle {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t radius = 0;
    std::int32_t color = 0;
    std::optional<std::int32_t> fill{};
    Layer layer{};
    VELTO_FIELDS(Circle, x, y, radius, color, fill, layer);
};
// Both fill and texture can be present; the struct sets no precedence between them. Nothing here
// demands a minimum number of vertices, so an empty list can arrive.
struct Polygon {
    std::vector<Vertex> vertices{};
    std::int32_t color = 0;
    std::optional<std::int32_t> fill{};
    std::optional<std::string> texture{};
    Layer layer{};
    VELTO_FIELDS(Polygon, vertices, color, fill, texture, layer);
};
// Every field can be absent, so a default-made Cls is a complete command. The effect, its speed
// and a custom shader are independent fields, and one may be present without the others.
struct Cls {
    std::optional<std::int32_t> color{};
    Layer layer{};
    std::optional<TransitionKind> effect{};
    std::optional<std::uint32_t> speed{};
    std::optional<std::string> custom_shader{};
    std::optional<std::string> target_image{};
    VELTO_FIELDS(Cls, color, layer, effect, speed, custom_shader, target_image);
};
struct PutImage {
    std::string texture{};
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<std::uint32_t> frame{};
    std::optional<float> alpha{};
    std::optional<Vec2F> scale{};
    std::optional<float> rotate{};
    std::optional<Vec2F> rotate_origin{};
    bool flip_x = false;
    bool flip_y = false;
    std::optional<RectI> region{};
    Layer layer{};
    std::optional<Vec2F> scale_to{};
    // Each row is a vector of its own, so rows can differ in length and a reader must check the
    // length of each one, not just the first.
    std::optional<std::vector<std::vector<std::int32_t>>> map{};  // rows of tile numbers
    VELTO_FIELDS(PutImage, texture, x, y, frame, alpha, scale, rotate, rotate_origin, flip_x,
                 flip_y, region, layer, scale_to, map);
};
// The corners are signed and not ordered by the struct: x2 may be smaller than x1, so a width
// taken as a plain difference can come out negative.
struct GetImage {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    std::string name{};
    Layer layer{};
    VELTO_FIELDS(GetImage, x1, y1, x2, y2, name, layer);
};
struct TextToImage {
    std::string text{};
    std::string name{};
    std::optional<std::string> font_name{};
    std::uint32_t font_size = 0;
    VELTO_FIELDS(TextToImage, text, name, font_name, font_size);
};
// The order of source_images is preserved and a name may be repeated; the list may also be empty.
struct ToSpriteSheet {
    std::string output_name{};
    std::vector<std::string> source_images{};
    VELTO_FIELDS(ToSpriteSheet, output_name, source_images);
};
struct EnableSprite {
    std::uint16_t id = 0;
    VELTO_FIELDS(EnableSprite, id);
};
struct DisableSprite {
    std::uint16_t id = 0;
    VELTO_FIELDS(DisableSprite, id);
};
// visible and solid have no absent state and start false, so a command that sets only position and
// texture says the sprite is not visible. Position is in floats, unlike the whole pixels of
// PutImage, and can hold fractions.
struct SetSprite {
    std::uint16_t id = 0;
    float x = 0;
    float y = 0;
    std::string texture{};
    std::optional<std::uint32_t> frame{};
    std::optional<float> alpha{};
    std::optional<Vec2F> scale{};
    std::optional<float> rotate{};
    bool flip_x = false;
    bool flip_y = false;
    Layer layer{};
    std::optional<std::int32_t> z_order{};
    bool visible = false;
    bool solid = false;
    std::optional<BoxF> bbox{};
    std::optional<Vec2F> scale_to{};
    std::optional<Vec2F> rotate_origin{};
    VELTO_FIELDS(SetSprite, id, x, y, texture, frame, alpha, scale, rotate, flip_x, flip_y, layer,
                 z_order, visible, solid, bbox, scale_to, rotate_origin);
};
// Sends just the id and position, so moving a sprite does not mean repeating the texture, flags
// and other fields of SetSprite.
struct MoveSprite {
    std::uint16_t id = 0;
    float x = 0;
    float y = 0;
    VELTO_FIELDS(MoveSprite, id, x, y);
};
struct HideSprite {
    std::uint16_t id = 0;
    VELTO_FIELDS(HideSprite, id);
};
struct ShowSprite {
    std::uint16_t id = 0;
    VELTO_FIELDS(ShowSprite, id);
};
struct SetSpriteTag {
    std::uint16_t id = 0;
    std::string tag{};
    VELTO_FIELDS(SetSpriteTag, id, tag);
};
// The 8-bit index covers exactly the 256 entries of the palette, so it cannot point past the
// table. Alpha starts at 0, unlike PaletteRgba, where it starts at 255: an opaque colour needs a =
// 255 set explicitly.
struct SetPalette {
    std::uint8_t index = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    VELTO_FIELDS(SetPalette, index, r, g, b, a);
};
// Refers to a behaviour by name only; the commands behind that name travel in DefineBehavior.
struct SetSpriteBehavior {
    std::uint16_t id = 0;
    std::string behavior{};
    VELTO_FIELDS(SetSpriteBehavior, id, behavior);
};
struct DeleteSpriteBehavior {
    std::uint16_t id = 0;
    std::string behavior{};
    VELTO_FIELDS(DeleteSpriteBehavior, id, behavior);
};
// Needs only the sprite id, where DeleteSpriteBehavior also names the one behaviour meant.
struct ClearSpriteBehaviors {
    std::uint16_t id = 0;
    VELTO_FIELDS(ClearSpriteBehaviors, id);
};
struct SetSpriteAlpha {
    std::uint16_t id = 0;
    float alpha = 0;
    VELTO_FIELDS(SetSpriteAlpha, id, alpha);
};
// The commands keep their order in the vector, and the list may be empty. Each element holds its
// own operands by value, so the definition stays valid after the sender's objects are gone.
struct DefineBehavior {
    std::string name{};
    std::vector<BehaviorCmd> commands{};
    VELTO_FIELDS(DefineBehavior, name, commands);
};
// Steps are the wire form and not the expressions themselves. is_loop belongs to the pattern as a
// whole, separate from the loop flags inside single behaviour commands.
struct DefinePattern {
    std::string name{};
    std::vector<WirePatternStep> steps{};
    bool is_loop = false;
    VELTO_FIELDS(DefinePattern, name, steps, is_loop);
};
struct SetSpritePattern {
    std::uint16_t id = 0;
    std::string pattern{};
    VELTO_FIELDS(SetSpritePattern, id, pattern);
};
// Takes no pattern name, unlike the deletion of a behaviour, so the sprite id alone has to
// identify what is removed.
struct DeleteSpritePattern {
    std::uint16_t id = 0;
    VELTO_FIELDS(DeleteSpritePattern, id);
};
// Has no sprite id, so a sender cannot address the particle by number through this command. The
// lifetime is counted in ticks, not milliseconds, and starts at 0 unless set.
struct EmitParticle {
    float x = 0;
    float y = 0;
    std::string image{};
    std::string tag{};
    std::string pattern{};
    std::uint32_t ticks_to_live = 0;
    bool solid = false;
    VELTO_FIELDS(EmitParticle, x, y, image, tag, pattern, ticks_to_live, solid);
};
// The maps are keyed by name, so a name occurs at most once in each, and iterating visits names in
// sorted order whatever order they were added in. Slots and bindings are separate maps, so the
// same number may appear in both.
struct CreateShader {
    std::string name{};
    std::string wgsl{};
    std::map<std::string, std::uint32_t> param_slots{};
    std::map<std::string, std::uint32_t> image_bindings{};
    FloatParams defaults{};
    VELTO_FIELDS(CreateShader, name, wgsl, param_slots, image_bindings, defaults);
};
// Number parameters and image parameters travel in separate maps, because one holds floats and the
// other strings. Both may be empty.
struct SetSpriteShader {
    std::uint16_t id = 0;
    std::optional<std::string> shader{};  // absent: remove
    FloatParams params{};
    ImageParams image_params{};
    VELTO_FIELDS(SetSpriteShader, id, shader, params, image_params);
};
// Names no shader, only the sprite and the values, so it relies on SetSpriteShader to say which
// shader they are for.
struct UpdateSpriteShaderParams {
    std::uint16_t id = 0;
    FloatParams params{};
    std::uint32_t tick = 0;
    VELTO_FIELDS(UpdateSpriteShaderParams, id, params, tick);
};
// Works as SetSpriteShader does, but id is an 8-bit layer id. It is required, so the current layer
// cannot be implied by leaving it out.
struct SetLayerShader {
    std::uint8_t id = 0;
    std::optional<std::string> shader{};
    FloatParams params{};
    ImageParams image_params{};
    VELTO_FIELDS(SetLayerShader, id, shader, params, image_params);
};
struct UpdateLayerShaderParams {
    std::uint8_t id = 0;
    FloatParams params{};
    std::uint32_t tick = 0;
    VELTO_FIELDS(UpdateLayerShaderParams, id, params, tick);
};
// Follows the data and hash scheme of LoadTexture, so a font may be named by its key without its
// contents.
struct LoadFont {
    std::string name{};
    std::optional<std::string> data{};
    std::optional<std::string> hash{};
    std::optional<std::uint8_t> slot{};
    VELTO_FIELDS(LoadFont, name, data, hash, slot);
};
struct SetFont {
    std::string name{};
    std::uint32_t size = 0;
    VELTO_FIELDS(SetFont, name, size);
};
// Names the font and size itself, so it does not depend on an earlier SetFont. chars is a byte
// string: its length is not a count of characters once multi-byte text is in it.
struct EnsureGlyphs {
    std::string chars{};
    std::string font_name{};
    std::uint32_t font_size = 0;
    VELTO_FIELDS(EnsureGlyphs, chars, font_name, font_size);
};
// The foreground is required while the background may be absent, which differs from a negative
// index, the value for transparent.
struct SetTextColor {
    std::int32_t fg = 0;
    std::optional<std::int32_t> bg{};
    VELTO_FIELDS(SetTextColor, fg, bg);
};
struct SetTextWindow {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    Layer layer{};
    VELTO_FIELDS(SetTextWindow, x1, y1, x2, y2, layer);
};
struct ResetTextWindow {
    Layer layer{};
    VELTO_FIELDS(ResetTextWindow, layer);
};
// All positions are unsigned, so a caller working with signed numbers must reject negative ones
// before filling this in: -1 would become 4294967295. Row and column can be given separately.
struct Locate {
    std::optional<std::uint32_t> row{};
    std::optional<std::uint32_t> col{};
    std::optional<std::uint32_t> cursor{};
    std::optional<std::uint32_t> origin_x{};
    std::optional<std::uint32_t> origin_y{};
    Layer layer{};
    VELTO_FIELDS(Locate, row, col, cursor, origin_x, origin_y, layer);
};
// Brings its own font, size and colours, so the text can be drawn without looking up what SetFont
// or SetTextColor last chose. The size is a float here, while SetFont holds a whole number.
struct Print {
    std::string text{};
    std::optional<std::int32_t> x{};
    std::optional<std::int32_t> y{};
    bool no_newline = false;
    bool word_wrap = false;
    std::optional<std::uint32_t> rate{};  // typewriter rate
    Layer layer{};
    // The four window edges are separately optional, so a reader must check each one and not take
    // the presence of window_x1 as proof of the rest.
    std::optional<std::int32_t> window_x1{};
    std::optional<std::int32_t> window_y1{};
    std::optional<std::int32_t> window_x2{};
    std::optional<std::int32_t> window_y2{};
    std::string font_name{};
    float font_size = 0;
    std::int32_t fg_color = 0;
    std::optional<std::int32_t> bg_color{};
    VELTO_FIELDS(Print, text, x, y, no_newline, word_wrap, rate, layer, window_x1, window_y1,
                 window_x2, window_y2, font_name, font_size, fg_color, bg_color);
};
// Position is required here, where Print can leave out x, y or both. It has no wrapping, newline
// or typewriter fields.
struct PrintAt {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string text{};
    Layer layer{};
    std::string font_name{};
    float font_size = 0;
    std::int32_t fg_color = 0;
    std::optional<std::int32_t> bg_color{};
    VELTO_FIELDS(PrintAt, x, y, text, layer, font_name, font_size, fg_color, bg_color);
};
struct SetCursor {
    std::optional<std::string> texture{};  // absent: the system cursor
    std::optional<std::int32_t> hotspot_x{};
    std::optional<std::int32_t> hotspot_y{};
    VELTO_FIELDS(SetCursor, texture, hotspot_x, hotspot_y);
};
// layer is an optional 32-bit number, not the 8-bit Layer used by drawing commands, so values
// above 255 fit and must not be narrowed unchecked. The box is given by two corners that the
// struct does not put in order.
struct AddBoundary {
    std::string tag{};
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    std::optional<std::uint32_t> layer{};
    bool solid = false;
    bool enclosure = false;
    VELTO_FIELDS(AddBoundary, tag, x1, y1, x2, y2, layer, solid, enclosure);
};
struct DeleteBoundary {
    std::string tag{};
    VELTO_FIELDS(DeleteBoundary, tag);
};
// Has no tag to choose by, unlike DeleteBoundary, which carries one.
struct ClearBoundaries {
    VELTO_NO_FIELDS(ClearBoundaries);
};
// The trailing underscore is needed because delete is a C++ keyword. The flag is separate from
// behavior_name, so removal does not have to be expressed by an absent name.
struct SetMutationBehavior {
    std::string var_name{};
    std::optional<std::string> behavior_name{};
    bool delete_ = false;
    VELTO_FIELDS(SetMutationBehavior, var_name, behavior_name, delete_);
};
struct RegisterMutationCoords {
    std::string var_name{};
    std::vector<PointI64> coords{};
    VELTO_FIELDS(RegisterMutationCoords, var_name, coords);
};
// Groups commands in order inside one command. Since Batch is itself a kind of GfxCommand, batches
// can nest, so code that walks a batch must handle a Batch among its elements. An empty list is a
// valid value.
struct Batch {
    std::vector<GfxCommand> commands;  // no initialiser: GfxCommand is incomplete here
    VELTO_FIELDS(Batch, commands);
};
// Holds the states of several sprites in one command, so they use one place in the channel's queue
// instead of one for each sprite.
struct SpriteStateUpdate {
    std::vector<SpriteState> updates{};
    VELTO_FIELDS(SpriteStateUpdate, updates);
};
struct VirtualGamepadVisible {
    bool visible = false;
    VELTO_FIELDS(VirtualGamepadVisible, visible);
};
// Button and key are free text, so a name that matches nothing can arrive and has to be handled by
// whoever reads it.
struct GamepadMapButton {
    std::string button{};
    std::string key{};
    VELTO_FIELDS(GamepadMapButton, button, key);
};
struct GamepadResetMappings {
    VELTO_NO_FIELDS(GamepadResetMappings);
};
struct PhysicalGamepadEnabled {
    bool enabled = false;
    VELTO_FIELDS(PhysicalGamepadEnabled, enabled);
};
// The mode is a string, not an enum, so the type does not limit it to known modes.
struct GamepadDpadMode {
    std::string mode{};
    VELTO_FIELDS(GamepadDpadMode, mode);
};
struct GamepadSetButtonImage {
    std::string button{};
    std::string texture{};
    VELTO_FIELDS(GamepadSetButtonImage, button, texture);
};
struct GamepadSetAlpha {
    float alpha = 0;
    VELTO_FIELDS(GamepadSetAlpha, alpha);
};
struct GamepadSetButtonEnabled {
    std::string button{};
    bool enabled = false;
    VELTO_FIELDS(GamepadSetButtonEnabled, button, enabled);
};
struct GamepadSetButtonPosition {
    std::string button{};
    float x = 0;
    float y = 0;
    VELTO_FIELDS(GamepadSetButtonPosition, button, x, y);
};
// Carries font and colours in the same way as Print, so the input line does not depend on earlier
// text settings. An absent prompt is kept apart from an empty one.
struct StartLineInput {
    std::optional<std::string> prompt{};
    std::optional<std::int32_t> x{};
    std::optional<std::int32_t> y{};
    // A string and not a char, so a cursor character that takes several bytes in UTF-8 fits.
    std::optional<std::string> cursor_char{};
    Layer layer{};
    std::string font_name{};
    float font_size = 0;
    std::int32_t fg_color = 0;
    std::optional<std::int32_t> bg_color{};
    VELTO_FIELDS(StartLineInput, prompt, x, y, cursor_char, layer, font_name, font_size, fg_color,
                 bg_color);
};
struct CancelLineInput {
    VELTO_NO_FIELDS(CancelLineInput);
};
// One decoded video frame: width x height pixels, rows top to bottom, four bytes each in the
// order the video service produces (blue, green, red, alpha).
struct VideoFrame {
    // Must hold width * height * 4 bytes, which the struct does not enforce: a 320 by 180 frame
    // needs 230400. The pixel at x, y starts at byte (y * width + x) * 4, and its first byte is
    // blue, not red.
    std::vector<std::uint8_t> data{};
    // A required 32-bit number, unlike the optional 8-bit Layer of the drawing commands, so there
    // is no way to leave it out and mean the current layer.
    std::uint32_t layer = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    VELTO_FIELDS(VideoFrame, data, layer, width, height);
};
struct Shutdown {
    VELTO_NO_FIELDS(Shutdown);
};

// Each row ties a number to a struct declared above; Line, for instance, is kind 23. Because the
// variant index is the kind number, rows must stay in step with their numbers. A new kind needs
// its struct, a row at the end and a higher count in the assertion below; a row put in the middle
// would renumber all that follow.
#define VELTO_GFX_COMMAND_KINDS(X)  \
    X(0, CreateWindow)              \
    X(1, CreateTextWindow)          \
    X(2, SetWindowTitle)            \
    X(3, BeginFrame)                \
    X(4, EndFrame)                  \
    X(5, LoadTexture)               \
    X(6, LoadSpriteSheet)           \
    X(7, CreateTexture)             \
    X(8, FreeTexture)               \
    X(9, SetTextureFrameSize)       \
    X(10, SetRenderTarget)          \
    X(11, CreateLayer)              \
    X(12, SetLayer)                 \
    X(13, SetScroll)                \
    X(14, SetLayerAnimation)        \
    X(15, FreeLayer)                \
    X(16, ResetLayers)              \
    X(17, DestroyLayer)             \
    X(18, SceneSnapshot)            \
    X(19, SceneRestore)             \
    X(20, CreateTilemap)            \
    X(21, DestroyTilemap)           \
    X(22, Pset)                     \
    X(23, Line)                     \
    X(24, Circle)                   \
    X(25, Polygon)                  \
    X(26, Cls)                      \
    X(27, PutImage)                 \
    X(28, GetImage)                 \
    X(29, TextToImage)              \
    X(30, ToSpriteSheet)            \
    X(31, EnableSprite)             \
    X(32, DisableSprite)            \
    X(33, SetSprite)                \
    X(34, MoveSprite)               \
    X(35, HideSprite)               \
    X(36, ShowSprite)               \
    X(37, SetSpriteTag)             \
    X(38, SetPalette)               \
    X(39, SetSpriteBehavior)        \
    X(40, DeleteSpriteBehavior)     \
    X(41, ClearSpriteBehaviors)     \
    X(42, SetSpriteAlpha)           \
    X(43, DefineBehavior)           \
    X(44, DefinePattern)            \
    X(45, SetSpritePattern)         \
    X(46, DeleteSpritePattern)      \
    X(47, EmitParticle)             \
    X(48, CreateShader)             \
    X(49, SetSpriteShader)          \
    X(50, UpdateSpriteShaderParams) \
    X(51, SetLayerShader)           \
    X(52, UpdateLayerShaderParams)  \
    X(53, LoadFont)                 \
    X(54, SetFont)                  \
    X(55, EnsureGlyphs)             \
    X(56, SetTextColor)             \
    X(57, SetTextWindow)            \
    X(58, ResetTextWindow)          \
    X(59, Locate)                   \
    X(60, Print)                    \
    X(61, PrintAt)                  \
    X(62, SetCursor)                \
    X(63, AddBoundary)              \
    X(64, DeleteBoundary)           \
    X(65, ClearBoundaries)          \
    X(66, SetMutationBehavior)      \
    X(67, RegisterMutationCoords)   \
    X(68, Batch)                    \
    X(69, SpriteStateUpdate)        \
    X(70, VirtualGamepadVisible)    \
    X(71, GamepadMapButton)         \
    X(72, GamepadResetMappings)     \
    X(73, PhysicalGamepadEnabled)   \
    X(74, GamepadDpadMode)          \
    X(75, GamepadSetButtonImage)    \
    X(76, GamepadSetAlpha)          \
    X(77, GamepadSetButtonEnabled)  \
    X(78, GamepadSetButtonPosition) \
    X(79, StartLineInput)           \
    X(80, CancelLineInput)          \
    X(81, VideoFrame)               \
    X(82, Shutdown)

// Has to come after every struct in the list, since the union stores them by value. From here on
// GfxCommand is complete and the vector inside Batch can be used.
VELTO_CLOSED_UNION(GfxCommand, VELTO_GFX_COMMAND_KINDS);
// Stops the build when the list gains or loses a row without this number being changed too: kinds
// 0 to 82 make 83.
static_assert(GfxCommand::kind_count == 83);
// Overload for commands, chosen by argument type alone; the command itself is not looked at. The
// text is a literal, so the view never dangles.
inline std::string_view proto_missing_text(const GfxCommand&) {
    return "GfxCommandProto missing command";
}

}  // namespace velto::gfxproto
