// Effect shader sources.
#include "effect_shaders.hpp"

#include "shader_fixtures.hpp"

namespace velto::gfx::wgsl::test_support {

namespace {

// After the SHADER frame's head (uniforms, bindings 0 to 3, vs_main):
// progress = params[0].x; target colour = params[1]; use_target_image = params[2].x > 0.5;
// target UV = uv * (params[2].y, params[2].z) + (params[2].w, params[3].x).
const char* const kPrelude = R"(
fn target_uv(uv: vec2<f32>) -> vec2<f32> {
    let p = uniforms.params[2];
    return uv * vec2<f32>(p.y, p.z) + vec2<f32>(p.w, uniforms.params[3].x);
}

fn inside_unit(p: vec2<f32>) -> bool {
    return p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0;
}

fn hash(p: vec2<f32>) -> f32 {
    let k = vec2<f32>(0.3183099, 0.3678794);
    let q = p * k + vec2<f32>(k.y, k.x);
    return fract(16.0 * k.x * fract(q.x * q.y * (q.x + q.y)));
}

struct Destination {
    colour: vec4<f32>,
    outside: bool,
};

// The target image or colour at this fragment; outside [0, 1] the image counts as transparent.
fn destination(uv: vec2<f32>) -> Destination {
    let tuv = target_uv(uv);
    let image = textureSample(target_texture, sprite_sampler, clamp(tuv, vec2<f32>(0.0), vec2<f32>(1.0)));
    let inside = inside_unit(tuv);
    if uniforms.params[2].x > 0.5 {
        return Destination(select(vec4<f32>(0.0), image, inside), !inside);
    }
    return Destination(uniforms.params[1], false);
}

// Where the destination shows and the target image is missing, the fragment is dropped: a split
// texture draws each of its parts once.
fn show(d: Destination) -> vec4<f32> {
    if d.outside {
        discard;
    }
    return d.colour;
}
)";

// One row of the effect table. The body is the rest of fs_main after effect_shaders() has declared
// progress and layer, so it may use those two, the parameter in, the uniforms and the prelude
// functions. It must end each path in a return or a discard. It leaves out the closing brace,
// which is appended later, and begins and ends with a newline so that the joined text keeps its
// line breaks.
struct EffectBody {
    const char* name;
    const char* body;
};

constexpr EffectBody kBodies[] = {
    {"_cls_fade", R"(
    let d = destination(in.uv);
    if d.outside {
        discard;
    }
    return mix(layer, d.colour, progress);
)"},
    {"_cls_melt", R"(
    let column = floor(in.uv.x * uniforms.screen_width);
    let h = hash(vec2<f32>(column, 0.0));
    let offset = max(0.0, progress - 0.3 * h) * (0.5 + h) * 1.5;
    let sample_y = in.uv.y - offset;
    let d = destination(in.uv);
    let melted = textureSample(sprite_texture, sprite_sampler, vec2<f32>(in.uv.x, max(0.0, sample_y)));
    if sample_y < 0.0 {
        return show(d);
    }
    return melted;
)"},
    {"_cls_block", R"(
    let cell = floor(in.uv * vec2<f32>(uniforms.screen_width / 8.0, uniforms.screen_height / 8.0));
    let d = destination(in.uv);
    if hash(cell) < progress {
        return show(d);
    }
    return layer;
)"},
    {"_cls_dissolve", R"(
    let d = destination(in.uv);
    if hash(in.uv * vec2<f32>(uniforms.screen_width, uniforms.screen_height)) < progress {
        return show(d);
    }
    return layer;
)"},
    {"_cls_wipex", R"(
    let d = destination(in.uv);
    if in.uv.x < progress {
        return show(d);
    }
    if uniforms.params[2].x > 0.5 && !inside_unit(target_uv(vec2<f32>(0.0, in.uv.y))) {
        discard;
    }
    return layer;
)"},
    {"_cls_wipey", R"(
    let d = destination(in.uv);
    if in.uv.y < progress {
        return show(d);
    }
    if uniforms.params[2].x > 0.5 && !inside_unit(target_uv(vec2<f32>(in.uv.x, 0.0))) {
        discard;
    }
    return layer;
)"},
};

}  // namespace

std::vector<EffectShader> effect_shaders() {
    std::vector<EffectShader> shaders;
    for (const auto& effect : kBodies) {
        std::string source =
            "// Shader: " + std::string(effect.name) + "\n" + shader_frame_head({}) + kPrelude;
        // Declares the two locals the bodies build on. The last literal has no newline because the
        // body that follows starts with one.
        source +=
            "\n@fragment\n"
            "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"
            "    let progress = uniforms.params[0].x;\n"
            "    let layer = textureSample(sprite_texture, sprite_sampler, in.uv);";
        source += effect.body;
        // Closes fs_main, whose opening brace is in the text above and not in the body.
        source += "}\n";
        shaders.push_back(EffectShader{effect.name, source});
    }
    return shaders;
}

}  // namespace velto::gfx::wgsl::test_support
