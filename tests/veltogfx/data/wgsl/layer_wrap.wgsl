// A layer texture shown with a scroll offset that may repeat in either direction: the
// renderer's "layer_wrap_shader".
//
// params[0] scroll x, scroll y, texture width, texture height
// params[1] destination width, destination height, wrap x, wrap y
// params[2] layer alpha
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
@group(0) @binding(1) var layer_texture: texture_2d<f32>;
@group(0) @binding(2) var layer_sampler: sampler;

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

fn wrap_offset(x: f32, n: f32) -> f32 {
    return ((x % n) + n) % n;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let texture_size = uniforms.params[0].zw;
    var world = in.uv * uniforms.params[1].xy + uniforms.params[0].xy;
    var outside = false;
    if uniforms.params[1].z > 0.5 {
        world.x = wrap_offset(world.x, texture_size.x);
    } else if world.x < 0.0 || world.x >= texture_size.x {
        outside = true;
        world.x = 0.0;
    }
    if uniforms.params[1].w > 0.5 {
        world.y = wrap_offset(world.y, texture_size.y);
    } else if world.y < 0.0 || world.y >= texture_size.y {
        outside = true;
        world.y = 0.0;
    }
    let colour = textureSample(layer_texture, layer_sampler, world / texture_size);
    if outside {
        return vec4<f32>(0.0);
    }
    return vec4<f32>(colour.rgb, colour.a * uniforms.params[2].x);
}
