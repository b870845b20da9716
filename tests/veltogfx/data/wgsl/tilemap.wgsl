// A tile map drawn per pixel from a map texture of tile ids and a tile set: the renderer's
// "tilemap_shader".
//
// params[0] scroll x, scroll y, tile width, tile height
// params[1] map width, map height (tiles), tile-set width, tile-set height (pixels)
// params[2] time (ms), number of animations, destination x, destination y
// params[3] destination width, destination height, wrap x, wrap y
// params[4 + 2k], params[5 + 2k] animation k: base id, frame time, frame count, frames 0 to 4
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
@group(0) @binding(1) var tileset_texture: texture_2d<f32>;
@group(0) @binding(2) var tileset_sampler: sampler;
@group(0) @binding(3) var map_texture: texture_2d<f32>;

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

// A tile index wrapped into [0, n): `%` keeps the dividend's sign.
fn wrap_index(i: i32, n: i32) -> i32 {
    return ((i % n) + n) % n;
}

fn wrap_offset(x: f32, n: f32) -> f32 {
    return ((x % n) + n) % n;
}

// The tile id of a map texel: red, green and the low 7 bits of blue, negative when blue's top
// bit is set.
fn decode_id(texel: vec4<f32>) -> i32 {
    let r = i32(texel.r * 255.0 + 0.5);
    let g = i32(texel.g * 255.0 + 0.5);
    let b = i32(texel.b * 255.0 + 0.5);
    let id = r + g * 256 + (b & 127) * 65536;
    return select(id, -id, b > 127);
}

// The id an animation shows at this time; the first animation of the id decides.
fn animate(id: i32, time_ms: f32, count: i32) -> i32 {
    for (var k = 0; k < 8; k += 1) {
        if k >= count {
            break;
        }
        let header = uniforms.params[4 + 2 * k];
        let frames = uniforms.params[5 + 2 * k];
        let frame_time = header.y;
        let frame_count = i32(header.z);
        if i32(header.x) == id && frame_count > 0 && frame_time > 0.0 {
            let index = i32((time_ms % (frame_time * f32(frame_count))) / frame_time);
            if index == 0 {
                return i32(header.w);
            } else if index == 1 {
                return i32(frames.x);
            } else if index == 2 {
                return i32(frames.y);
            } else if index == 3 {
                return i32(frames.z);
            } else if index == 4 {
                return i32(frames.w);
            }
            return id;
        }
    }
    return id;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let scroll = uniforms.params[0].xy;
    let tile_size = uniforms.params[0].zw;
    let map_width = i32(uniforms.params[1].x);
    let map_height = i32(uniforms.params[1].y);
    let tileset_size = uniforms.params[1].zw;
    let wrap_x = uniforms.params[3].z > 0.5;
    let wrap_y = uniforms.params[3].w > 0.5;

    let world = in.uv * uniforms.params[3].xy + scroll;
    var column = i32(floor(world.x / tile_size.x));
    var row = i32(floor(world.y / tile_size.y));
    var outside = false;
    if wrap_x {
        column = wrap_index(column, map_width);
    } else if column < 0 || column >= map_width {
        outside = true;
        column = 0;
    }
    if wrap_y {
        row = wrap_index(row, map_height);
    } else if row < 0 || row >= map_height {
        outside = true;
        row = 0;
    }

    let map_uv = vec2<f32>((f32(column) + 0.5) / f32(map_width), (f32(row) + 0.5) / f32(map_height));
    let id = animate(decode_id(textureSample(map_texture, tileset_sampler, map_uv)),
                     uniforms.params[2].x, i32(uniforms.params[2].y));

    var n = 0u;
    if id > 0 {
        n = u32(id - 1);
    }
    let tiles_per_row = u32(tileset_size.x / tile_size.x);
    let cell = vec2<f32>(f32(n % tiles_per_row), f32(n / tiles_per_row));
    let sub = vec2<f32>(wrap_offset(world.x, tile_size.x), wrap_offset(world.y, tile_size.y));
    let colour = textureSample(tileset_texture, tileset_sampler, (cell * tile_size + sub) / tileset_size);
    if outside || id <= 0 {
        return vec4<f32>(0.0, 0.0, 0.0, 0.0);
    }
    return colour;
}
