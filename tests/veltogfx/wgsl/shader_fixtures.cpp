// Test shader sources.
#include "shader_fixtures.hpp"

namespace velto::gfx::wgsl::test_support {

// Binding numbers are fixed by position here: the uniform block and the sprite bindings take 0 to
// 3, so the image textures must start at 4. The eight leading scalars fill 32 bytes, which puts
// params on the 16-byte boundary a vec4 array needs; with 16 vectors of 16 bytes the block comes
// to 288 bytes.
std::string shader_frame_head(const std::vector<std::string>& image_textures) {
    std::string out =
        "struct Uniforms {\n"
        "    time: f32,\n"
        "    tick: f32,\n"
        "    screen_width: f32,\n"
        "    screen_height: f32,\n"
        "    balpha: f32,\n"
        "    balpha_pad_a: f32,\n"
        "    balpha_pad_b: f32,\n"
        "    balpha_pad_c: f32,\n"
        "    params: array<vec4<f32>, 16>,\n"
        "};\n\n"
        "@group(0) @binding(0) var<uniform> uniforms: Uniforms;\n"
        "@group(0) @binding(1) var sprite_texture: texture_2d<f32>;\n"
        "@group(0) @binding(2) var sprite_sampler: sampler;\n"
        "@group(0) @binding(3) var target_texture: texture_2d<f32>;\n";
    // Entry i gets binding 4 + i, so the order of the list matters: the second name lands on
    // binding 5. An empty list declares none. No samplers are added, so these textures are read
    // through sprite_sampler.
    for (std::size_t i = 0; i < image_textures.size(); ++i) {
        out += "@group(0) @binding(" + std::to_string(4 + i) + ") var " + image_textures[i] +
               ": texture_2d<f32>;\n";
    }
    out +=
        "\n"
        "struct VertexOutput {\n"
        "    @builtin(position) position: vec4<f32>,\n"
        "    @location(0) uv: vec2<f32>,\n"
        "};\n\n"
        "@vertex\n"
        "fn vs_main(@location(0) pos: vec2<f32>, @location(1) uv: vec2<f32>) -> VertexOutput {\n"
        "    var out: VertexOutput;\n"
        "    out.position = vec4<f32>(pos, 0.0, 1.0);\n"
        "    out.uv = uv;\n"
        "    return out;\n"
        "}\n\n";
    return out;
}

// Parameter lines go before statement lines because WGSL needs a name declared before it is used,
// and both follow the built-in lets such as UV and TIME that they may read. Each line must bring
// its own semicolon.
std::string shader_block_module(const FrameParts& parts) {
    std::string out = "// Shader: " + parts.name + "\n\n" + shader_frame_head(parts.image_textures);
    out +=
        "@fragment\n"
        "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"
        "    let uv = in.uv;\n"
        "    let IMAGE = textureSample(sprite_texture, sprite_sampler, uv);\n"
        "    let UV = uv;\n"
        "    let TIME = uniforms.time;\n"
        "    let TICK = uniforms.tick;\n"
        "    let SCREEN = in.position.xy;\n"
        "    let SCREEN_SIZE = vec2<f32>(uniforms.screen_width, uniforms.screen_height);\n";
    for (const auto& line : parts.parameter_lines) out += "    " + line + "\n";
    for (const auto& line : parts.statement_lines) out += "    " + line + "\n";
    // The colour is pasted in as a bare expression without a semicolon and must have rgb and a
    // parts. Only alpha is scaled by balpha: alpha 0.5 with balpha 0.5 gives 0.25, while rgb stays
    // as it was.
    out += "    let balpha_out = " + parts.colour + ";\n";
    out += "    return vec4<f32>(balpha_out.rgb, balpha_out.a * uniforms.balpha);\n";
    out += "}\n";
    return out;
}

// The name, the empty parameter list and the four default image textures of FrameParts stay in
// place, so the lines may sample user_image_0 to user_image_3 but must declare other names
// themselves.
std::string frame_with(std::vector<std::string> lines, std::string colour) {
    FrameParts parts;
    parts.statement_lines = std::move(lines);
    parts.colour = std::move(colour);
    return shader_block_module(parts);
}

}  // namespace velto::gfx::wgsl::test_support
