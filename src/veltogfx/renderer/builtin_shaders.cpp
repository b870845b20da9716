#include "veltogfx/renderer/builtin_shaders.hpp"

namespace velto::gfx {
namespace {

// The vertex stage of every textured shader: position and texture coordinate passed on.
constexpr const char* kTexturedVertexStage = R"(
struct VertexOutput {
    @builtin(position) position: vec4<f32>,
    @location(0) uv: vec2<f32>,
};

@vertex
fn vs_main(@location(0) pos: vec2<f32>, @location(1) uv: vec2<f32>) -> VertexOutput {
    var out: VertexOutput;
    out.position = vec4<f32>(pos, 0.0, 1.0);
    out.uv = uv;
    return out;
}
)";

// The block that tile maps, wrapped layers and user shaders share (288 bytes).
constexpr const char* kUniformsBlock = R"(
struct Uniforms {
    time: f32,
    tick: f32,
    screen_width: f32,
    screen_height: f32,
    balpha: f32,
    balpha_pad_a: f32,
    balpha_pad_b: f32,
    balpha_pad_c: f32,
    params: array<vec4<f32>, 16>,
};

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
)";

constexpr const char* kColored = R"(
struct ColorBlock {
    color: vec4<f32>,
};

@group(0) @binding(0) var<uniform> block: ColorBlock;

@vertex
fn vs_main(@location(0) pos: vec2<f32>) -> @builtin(position) vec4<f32> {
    return vec4<f32>(pos, 0.0, 1.0);
}

@fragment
fn fs_main() -> @location(0) vec4<f32> {
    return block.color;
}
)";

// The textured shader's block and bindings, shared by its plain and premultiplied forms.
constexpr const char* kTexturedBindings = R"(
struct AlphaBlock {
    alpha: f32,
    _pad0: f32,
    _pad1: f32,
    _pad2: f32,
};

@group(0) @binding(0) var<uniform> block: AlphaBlock;
@group(0) @binding(1) var tex: texture_2d<f32>;
@group(0) @binding(2) var tex_sampler: sampler;
)";

constexpr const char* kTexturedFragment = R"(
@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let texel = textureSample(tex, tex_sampler, in.uv);
    return vec4<f32>(texel.rgb, texel.a * block.alpha);
}
)";

// The blended form: the colour leaves multiplied by its alpha, for the premultiplied blend;
// what lands in the target is the same.
constexpr const char* kPremultipliedTexturedFragment = R"(
@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let texel = textureSample(tex, tex_sampler, in.uv);
    let alpha = texel.a * block.alpha;
    return vec4<f32>(texel.rgb * alpha, alpha);
}
)";

constexpr const char* kTintedTextFragment = R"(
struct TintBlock {
    fg_color: vec4<f32>,
    bg_color: vec4<f32>,
};

@group(0) @binding(0) var<uniform> block: TintBlock;
@group(0) @binding(1) var tex: texture_2d<f32>;
@group(0) @binding(2) var tex_sampler: sampler;

// The glyph atlas holds coverage in alpha.
@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let coverage = textureSample(tex, tex_sampler, in.uv).a;
    return mix(block.bg_color, block.fg_color, coverage);
}
)";

// params[0]: scroll x, y, tile width, height; params[1]: map width, height (tiles), tile-set
// width, height (pixels); params[2]: time (ms), animation count, destination x, y;
// params[3]: destination width, height, wrap x, wrap y; params[4 + 2k], params[5 + 2k]:
// animation k (base id, frame time, frame count, frame 0; frames 1 to 4).
// Every fragment runs every step (a software rasteriser masks branches rather than taking them),
// so the shader keeps off integer division, which such a rasteriser does lane by lane: cells,
// wraps and tile-set cells are counted in f32, exactly, since every value stays below 2^23.
// Both textures are read texel by texel: a load takes no coordinate scaling or sampler state,
// and a texel past the tile set's edge repeats the edge, as the clamping sampler did.
constexpr const char* kTilemapFragment = R"(
@group(0) @binding(1) var tileset_texture: texture_2d<f32>;
@group(0) @binding(2) var tileset_sampler: sampler;
@group(0) @binding(3) var map_texture: texture_2d<f32>;

// Red, green and blue's low 7 bits; blue's top bit is the sign.
fn tile_id(texel: vec4<f32>) -> i32 {
    let r = i32(texel.r * 255.0 + 0.5);
    let g = i32(texel.g * 255.0 + 0.5);
    let b = i32(texel.b * 255.0 + 0.5);
    let magnitude = r + g * 256 + (b & 127) * 65536;
    return select(magnitude, -magnitude, b > 127);
}

// The frame an animation of the id shows at this time; the first animation of the id decides.
fn animated_id(id: i32, time_ms: f32, count: i32) -> i32 {
    var shown = id;
    var found = false;
    for (var k = 0; k < 6; k += 1) {
        if k >= count {
            break;
        }
        let head = uniforms.params[4 + 2 * k];
        let rest = uniforms.params[5 + 2 * k];
        let frame_count = i32(head.z);
        let hit = !found && i32(head.x) == id && frame_count > 0 && head.y > 0.0;
        let frame = i32((time_ms % (head.y * f32(frame_count))) / head.y);
        var frame_id = id;
        frame_id = select(frame_id, i32(rest.w), frame == 4);
        frame_id = select(frame_id, i32(rest.z), frame == 3);
        frame_id = select(frame_id, i32(rest.y), frame == 2);
        frame_id = select(frame_id, i32(rest.x), frame == 1);
        frame_id = select(frame_id, i32(head.w), frame == 0);
        shown = select(shown, frame_id, hit);
        found = found || hit;
    }
    return shown;
}

// A whole number (below 2^23 in size) wrapped into 0 .. n - 1, n a whole number of at least 1:
// the quotient's floor taken half a unit off any multiple of n, so rounding cannot cross it.
fn wrap_whole(i: f32, n: f32) -> f32 {
    return i - n * floor((i + 0.5) / n);
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let scroll = uniforms.params[0].xy;
    let tile = uniforms.params[0].zw;
    let map_size = uniforms.params[1].xy;
    let tileset_size = uniforms.params[1].zw;
    let dest = uniforms.params[3].xy;
    let world_x = in.uv.x * dest.x + scroll.x;
    let world_y = in.uv.y * dest.y + scroll.y;
    let column = floor(world_x / tile.x);
    let row = floor(world_y / tile.y);
)";

// The wrap settings, read from the parameters or fixed in the shader (the GLSL compiler then
// drops the steps of the setting not taken).
constexpr const char* kWrapFromParams = R"(
    let wrap_x = uniforms.params[3].z > 0.5;
    let wrap_y = uniforms.params[3].w > 0.5;
)";

constexpr const char* kTilemapCell = R"(
    // Without wrapping, a cell off the map is outside and reads cell 0; a map of no columns
    // (or rows) wraps everything to 0.
    let off_x = column < 0.0 || column >= map_size.x;
    let off_y = row < 0.0 || row >= map_size.y;
    let outside = (!wrap_x && off_x) || (!wrap_y && off_y);
    let wrapped_x = select(wrap_whole(column, map_size.x), 0.0, map_size.x < 1.0);
    let wrapped_y = select(wrap_whole(row, map_size.y), 0.0, map_size.y < 1.0);
    let cell_x = select(select(column, 0.0, off_x), wrapped_x, wrap_x);
    let cell_y = select(select(row, 0.0, off_y), wrapped_y, wrap_y);
    let cell = textureLoad(map_texture, vec2<i32>(i32(cell_x), i32(cell_y)), 0);
)";

// Which tile the cell shows: the animated form, and the one for maps without animations.
constexpr const char* kAnimatedTileId = R"(
    let id = animated_id(tile_id(cell), uniforms.params[2].x, i32(uniforms.params[2].y));
)";
constexpr const char* kStillTileId = R"(
    let id = tile_id(cell);
)";

constexpr const char* kTilemapFragmentEnd = R"(
    let n = f32(max(id - 1, 0));
    let per_row = f32(max(u32(tileset_size.x / tile.x), 1u));
    let tile_row = floor((n + 0.5) / per_row);
    let tile_column = n - tile_row * per_row;
    // The place inside the tile, from the cell's own floor: no further division.
    let sub_x = world_x - column * tile.x;
    let sub_y = world_y - row * tile.y;
    let colour = textureLoad(tileset_texture, vec2<i32>(i32(tile_column * tile.x + sub_x),
                                                        i32(tile_row * tile.y + sub_y)), 0);
    let shown = select(vec4<f32>(0.0, 0.0, 0.0, 0.0), colour, !outside && id > 0);
)";

// The map's colour for blending, or already blended over the opaque colour params[4] that the
// frame was cleared to (the map's pipeline then writes without blending, which reads no target).
constexpr const char* kBlendedEnd = R"(
    return shown;
}
)";
constexpr const char* kOverClearEnd = R"(
    return vec4<f32>(mix(uniforms.params[4].rgb, shown.rgb, shown.a), 1.0);
}
)";

// params[0]: scroll x, y, texture width, height; params[1]: destination width, height, wrap x,
// wrap y; params[2].x: the layer's alpha.
constexpr const char* kLayerWrapFragment = R"(
@group(0) @binding(1) var layer_texture: texture_2d<f32>;
@group(0) @binding(2) var layer_sampler: sampler;

// Wraps into 0 .. n; `%` keeps the sign of its left side.
fn wrap_position(x: f32, n: f32) -> f32 {
    return ((x % n) + n) % n;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let size = uniforms.params[0].zw;
    let dest = uniforms.params[1].xy;
    var x = in.uv.x * dest.x + uniforms.params[0].x;
    var y = in.uv.y * dest.y + uniforms.params[0].y;
    var outside = false;
    if uniforms.params[1].z > 0.5 {
        x = wrap_position(x, size.x);
    } else if x < 0.0 || x >= size.x {
        outside = true;
        x = 0.0;
    }
    if uniforms.params[1].w > 0.5 {
        y = wrap_position(y, size.y);
    } else if y < 0.0 || y >= size.y {
        outside = true;
        y = 0.0;
    }
    let texel = textureSample(layer_texture, layer_sampler, vec2<f32>(x / size.x, y / size.y));
    let shown = vec4<f32>(texel.rgb, texel.a * uniforms.params[2].x);
    return select(shown, vec4<f32>(0.0, 0.0, 0.0, 0.0), outside);
}
)";

}  // namespace

const std::string& colored_shader_source() {
    static const std::string source = std::string("// colored_shader\n") + kColored;
    return source;
}

const std::string& textured_shader_source() {
    static const std::string source = std::string("// textured_shader\n") + kTexturedVertexStage +
                                      kTexturedBindings + kTexturedFragment;
    return source;
}

const std::string& premultiplied_textured_shader_source() {
    static const std::string source = std::string("// textured_shader_premultiplied\n") +
                                      kTexturedVertexStage + kTexturedBindings +
                                      kPremultipliedTexturedFragment;
    return source;
}

const std::string& tinted_text_shader_source() {
    static const std::string source =
        std::string("// tinted_text_shader\n") + kTexturedVertexStage + kTintedTextFragment;
    return source;
}

const std::string& tilemap_shader_source() {
    static const std::string source = std::string("// tilemap_shader\n") + kUniformsBlock +
                                      kTexturedVertexStage + kTilemapFragment + kWrapFromParams +
                                      kTilemapCell + kAnimatedTileId + kTilemapFragmentEnd +
                                      kBlendedEnd;
    return source;
}

const std::string& still_tilemap_shader_source() {
    static const std::string source = std::string("// tilemap_still_shader\n") + kUniformsBlock +
                                      kTexturedVertexStage + kTilemapFragment + kWrapFromParams +
                                      kTilemapCell + kStillTileId + kTilemapFragmentEnd +
                                      kBlendedEnd;
    return source;
}

std::string fixed_tilemap_shader_source(const TilemapVariant& variant) {
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    const std::string wrap = std::string("\n    let wrap_x = ") + flag(variant.wrap_x) +
                             ";\n    let wrap_y = " + flag(variant.wrap_y) + ";\n";
    return std::string("// tilemap_fixed_wrap_shader\n") + kUniformsBlock + kTexturedVertexStage +
           kTilemapFragment + wrap + kTilemapCell +
           (variant.animated ? kAnimatedTileId : kStillTileId) + kTilemapFragmentEnd +
           (variant.over_clear ? kOverClearEnd : kBlendedEnd);
}

const std::string& layer_wrap_shader_source() {
    static const std::string source = std::string("// layer_wrap_shader\n") + kUniformsBlock +
                                      kTexturedVertexStage + kLayerWrapFragment;
    return source;
}

}  // namespace velto::gfx
