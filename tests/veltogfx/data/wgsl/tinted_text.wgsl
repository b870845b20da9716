// Glyph coverage from an atlas, mixed from the background to the foreground colour: the
// renderer's "tinted_text_shader".
struct TintUniform {
    fg_color: vec4<f32>,
    bg_color: vec4<f32>,
};

@group(0) @binding(0) var<uniform> uniforms: TintUniform;
@group(0) @binding(1) var tex: texture_2d<f32>;
@group(0) @binding(2) var tex_sampler: sampler;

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

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let coverage = textureSample(tex, tex_sampler, in.uv).a;
    return mix(uniforms.bg_color, uniforms.fg_color, coverage);
}
