// Flat colour: the renderer's "colored_shader".
struct ColorUniform {
    color: vec4<f32>,
};

@group(0) @binding(0) var<uniform> uniforms: ColorUniform;

@vertex
fn vs_main(@location(0) pos: vec2<f32>) -> @builtin(position) vec4<f32> {
    return vec4<f32>(pos, 0.0, 1.0);
}

@fragment
fn fs_main() -> @location(0) vec4<f32> {
    return uniforms.color;
}
