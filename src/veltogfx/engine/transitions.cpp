/*
 * Runs shader transitions as entries in a map from layer to LayerTransition, from binding an
 * effect until the layer is plain again. Starting one compiles a built-in shader if needed, binds
 * it with progress 0 and records the entry; begin_fade then saves a fading layer's picture and
 * paints the destination into the layer. update_transitions moves the entries one step, passes the
 * new progress to the shaders, turns fades round at their midpoint and unbinds the shader at the
 * end. The WGSL text, the slot table and the start parameters share one layout, so a change to one
 * must be carried into the others. The outgoing texture belongs to its entry and is freed by hand
 * wherever the entry is replaced, dropped or finished.
 */
#include "veltogfx/engine/transitions.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "veltobase/log.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

namespace {

constexpr std::string_view kLogTarget = "veltogfx::layer_manager";
// The least time between two steps. Progress moves by a fixed step per accepted update, not by
// elapsed time, so this interval sets the fastest pace a transition can run at.
constexpr auto kUpdateInterval = std::chrono::milliseconds(16);
// Size of the rectangle a target image is stretched over when the drawing target has no layer
// parameters to take a size from.
constexpr std::uint32_t kFallbackWidth = 320;
constexpr std::uint32_t kFallbackHeight = 200;

// What every effect shares: the uniform block, the bindings, the pass-through vertex stage, the
// hash and the target image's coordinates. Every effect takes its samples before it branches.
#define VELTO_EFFECT_PRELUDE                                                                  \
    "struct Uniforms {\n"                                                                     \
    "    time: f32, tick: f32, screen_width: f32, screen_height: f32,\n"                      \
    "    balpha: f32, balpha_pad_a: f32, balpha_pad_b: f32, balpha_pad_c: f32,\n"             \
    "    params: array<vec4<f32>, 16>,\n"                                                     \
    "};\n"                                                                                    \
    "@group(0) @binding(0) var<uniform> uniforms: Uniforms;\n"                                \
    "@group(0) @binding(1) var sprite_texture: texture_2d<f32>;\n"                            \
    "@group(0) @binding(2) var sprite_sampler: sampler;\n"                                    \
    "@group(0) @binding(3) var target_texture: texture_2d<f32>;\n"                            \
    "struct VertexOutput {\n"                                                                 \
    "    @builtin(position) position: vec4<f32>,\n"                                           \
    "    @location(0) uv: vec2<f32>,\n"                                                       \
    "};\n"                                                                                    \
    "@vertex\n"                                                                               \
    "fn vs_main(@location(0) pos: vec2<f32>, @location(1) uv: vec2<f32>) -> VertexOutput {\n" \
    "    var out: VertexOutput;\n"                                                            \
    "    out.position = vec4<f32>(pos, 0.0, 1.0);\n"                                          \
    "    out.uv = uv;\n"                                                                      \
    "    return out;\n"                                                                       \
    "}\n"                                                                                     \
    "fn hash2(p: vec2<f32>) -> f32 {\n"                                                       \
    "    let k = vec2<f32>(0.3183099, 0.3678794);\n"                                          \
    "    let q = p * k + vec2<f32>(k.y, k.x);\n"                                              \
    "    return fract(16.0 * k.x * fract(q.x * q.y * (q.x + q.y)));\n"                        \
    "}\n"                                                                                     \
    "fn target_uv(uv: vec2<f32>) -> vec2<f32> {\n"                                            \
    "    let scale = vec2<f32>(uniforms.params[2].y, uniforms.params[2].z);\n"                \
    "    return uv * scale + vec2<f32>(uniforms.params[2].w, uniforms.params[3].x);\n"        \
    "}\n"                                                                                     \
    "fn inside_unit(t: vec2<f32>) -> bool {\n"                                                \
    "    return t.x >= 0.0 && t.x <= 1.0 && t.y >= 0.0 && t.y <= 1.0;\n"                      \
    "}\n"                                                                                     \
    "@fragment\n"                                                                             \
    "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"                              \
    "    let uv = in.uv;\n"                                                                   \
    "    let progress = uniforms.params[0].x;\n"                                              \
    "    let use_image = uniforms.params[2].x > 0.5;\n"                                       \
    "    let tuv = target_uv(uv);\n"                                                          \
    "    let layer = textureSample(sprite_texture, sprite_sampler, uv);\n"                    \
    "    let target_sample = textureSample(target_texture, sprite_sampler,\n"                 \
    "        clamp(tuv, vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 1.0)));\n"                        \
    "    var destination = uniforms.params[1];\n"                                             \
    "    if (use_image) {\n"                                                                  \
    "        destination = target_sample;\n"                                                  \
    "        if (!inside_unit(tuv)) { destination = vec4<f32>(0.0, 0.0, 0.0, 0.0); }\n"       \
    "    }\n"                                                                                 \
    "    let hidden = use_image && !inside_unit(tuv);\n"

// Showing the destination where the target image does not reach draws nothing, so that an
// image split into pieces draws each part once.
#define VELTO_SHOW_DESTINATION "{ if (hidden) { discard; } return destination; }\n"
// Judges a whole row by its target coordinate at uv.x = 0, so the row is kept or discarded as one,
// including the part the wipe has not reached yet.
#define VELTO_WIPE_DISCARD \
    "    if (use_image && !inside_unit(target_uv(vec2<f32>(0.0, uv.y)))) { discard; }\n"

// Blends instead of choosing per fragment, so it has no use for the hidden test: beyond the target
// image the destination is transparent black, and the layer thins out towards that. At progress
// 0.25 the result is 75% layer and 25% destination.
constexpr std::string_view kFade = VELTO_EFFECT_PRELUDE
    "    return mix(layer, destination, progress);\n"
    "}\n";

// Slides each pixel column down by its own amount. The hash h of the column delays its start until
// progress passes 0.3 * h and scales its speed by 0.5 + h. With h = 0.5 and progress 0.5 the
// offset is (0.5 - 0.15) * 1.0 * 1.5 = 0.525, so the upper 52.5% of that column shows the
// destination. The second sample is clamped at 0 and taken before the branch, because WGSL allows
// textureSample only in uniform control flow.
constexpr std::string_view kMelt = VELTO_EFFECT_PRELUDE
    "    let column = floor(uv.x * uniforms.screen_width);\n"
    "    let h = hash2(vec2<f32>(column, 0.0));\n"
    "    let offset = max(0.0, progress - 0.3 * h) * (0.5 + h) * 1.5;\n"
    "    let sample_y = uv.y - offset;\n"
    "    let melted = textureSample(sprite_texture, sprite_sampler,\n"
    "        vec2<f32>(uv.x, max(0.0, sample_y)));\n"
    "    if (sample_y < 0.0) " VELTO_SHOW_DESTINATION
    "    return melted;\n"
    "}\n";

// Cells are 8 by 8 pixels, 40 by 25 of them on a 320 by 200 screen. A cell's hash depends only on
// its position, so while progress rises a cell that has switched to the destination stays
// switched: one with hash 0.4 turns once progress exceeds 0.4.
constexpr std::string_view kBlock = VELTO_EFFECT_PRELUDE
    "    let cells = vec2<f32>(uniforms.screen_width / 8.0, uniforms.screen_height / 8.0);\n"
    "    let cell = floor(uv * cells);\n"
    "    if (hash2(cell) < progress) " VELTO_SHOW_DESTINATION
    "    return layer;\n"
    "}\n";

// The same threshold test as the block effect, but on the unrounded position, so neighbouring
// fragments get hashes of their own and the picture breaks up into single dots instead of squares.
constexpr std::string_view kDissolve = VELTO_EFFECT_PRELUDE
    "    let spot = uv * vec2<f32>(uniforms.screen_width, uniforms.screen_height);\n"
    "    if (hash2(spot) < progress) " VELTO_SHOW_DESTINATION
    "    return layer;\n"
    "}\n";

// The edge moves from left to right: at progress 0.25 the left quarter shows the destination. The
// row discard has to come after the edge test, as it applies to what is still the old layer.
constexpr std::string_view kWipeX =
    VELTO_EFFECT_PRELUDE "    if (uv.x < progress) " VELTO_SHOW_DESTINATION VELTO_WIPE_DISCARD
                         "    return layer;\n"
                         "}\n";

// The edge moves from the top down, with uv.y in place of uv.x and the same row discard behind it.
constexpr std::string_view kWipeY =
    VELTO_EFFECT_PRELUDE "    if (uv.y < progress) " VELTO_SHOW_DESTINATION VELTO_WIPE_DISCARD
                         "    return layer;\n"
                         "}\n";

#undef VELTO_EFFECT_PRELUDE
#undef VELTO_SHOW_DESTINATION
#undef VELTO_WIPE_DISCARD

// Empties the handle before freeing the texture, so a second call on the same entry does nothing.
// Fades that were already released at their midpoint rely on this when they finish.
void release_outgoing(Renderer& renderer, LayerTransition& t) {
    if (t.outgoing) renderer.free_texture(*std::exchange(t.outgoing, std::nullopt));
}

void debug_line(const std::string& text) {
    log::record(log::Level::debug, kLogTarget, text);
}

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which bytes above 0x7F are where char is signed.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Turns one byte of a packed colour into the 0 to 1 range the shader works in. For 0xFF0080FF,
// shift 0 gives red 1.0, shift 8 gives green 128 / 255 = 0.502, shift 16 gives blue 0.0 and shift
// 24 gives alpha 1.0.
float byte_part(std::uint32_t rgba, int shift) {
    return static_cast<float>((rgba >> shift) & 0xFF) / 255.0f;
}

// The layer shows the transition's destination: its target image stretched over a cleared
// layer, or its colour.
void fill_with_destination(GfxEngine& engine, std::uint8_t layer, const LayerTransition& t) {
    const std::optional<TextureHandle> target = engine.draw_target_for(layer);
    if (!target) return;
    const LayerParams* params = engine.layers().params(layer);
    const std::uint32_t w = params ? params->width : kFallbackWidth;
    const std::uint32_t h = params ? params->height : kFallbackHeight;
    (void)engine.renderer().draw_to_texture(*target, [&](Canvas& canvas) {
        // Both the flag and a texture are needed; a transition that asked for an image but carries
        // no handle is filled with its colour.
        if (t.use_target_image && t.target_texture) {
            // Cleared to transparent first, so that see-through parts of the image do not let the
            // layer's old pixels remain.
            canvas.set_color(0, 0, 0, 0);
            canvas.clear();
            canvas.draw_texture(*t.target_texture, std::nullopt, DestRect{0, 0, w, h});
        } else {
            canvas.set_color(red_of(t.colour), green_of(t.colour), blue_of(t.colour),
                             alpha_of(t.colour));
            canvas.clear();
        }
    });
    // Outside a frame the fill shows at once, as all drawing does.
    if (layer <= 99 && !engine.layers().frame_open())
        engine.layers().present_layer(engine.renderer(), layer);
}

}  // namespace

// The order is part of the contract: start_cls_transition indexes this table with the number from
// the Cls and treats index 0 as the fade. The shader column doubles as the key under which
// start_transition finds the WGSL and remembers that it has been compiled, so those names must
// stay distinct.
const std::array<TransitionEffect, 6>& transition_effects() {
    static const std::array<TransitionEffect, 6> effects{{
        {"FADE", "_cls_fade", "Fade", kFade},
        {"MELT", "_cls_melt", "Melt", kMelt},
        {"BLOCK", "_cls_block", "Block", kBlock},
        {"DISSOLVE", "_cls_dissolve", "Dissolve", kDissolve},
        {"WIPEX", "_cls_wipex", "WipeX", kWipeX},
        {"WIPEY", "_cls_wipey", "WipeY", kWipeY},
    }};
    return effects;
}

const TransitionEffect* find_transition_effect(std::string_view name) {
    // Only the caller's name and the shader name are folded; the words in the table must therefore
    // be written in capitals. Both "wipex" and "_CLS_WIPEX" find the WipeX row.
    const std::string wanted = upper(name);
    for (const TransitionEffect& effect : transition_effects())
        if (wanted == effect.word || wanted == upper(effect.shader)) return &effect;
    return nullptr;
}

// Slots count single floats in the shader's params array of four-component vectors: slot / 4 picks
// the vector and slot % 4 the component. target_uv_offset_x at 11 is params[2].w and
// target_uv_offset_y at 12 is params[3].x, as target_uv reads them. Slots 1 to 3 are not assigned,
// which lets the colour start on a vector boundary and be read whole as params[1].
const ParamSlots& transition_param_slots() {
    static const ParamSlots slots{
        {"progress", 0},           {"target_r", 4},           {"target_g", 5},
        {"target_b", 6},           {"target_a", 7},           {"use_target_image", 8},
        {"target_uv_scale_x", 9},  {"target_uv_scale_y", 10}, {"target_uv_offset_x", 11},
        {"target_uv_offset_y", 12}};
    return slots;
}

// Scale 1 and offset 0 make the target coordinates equal to the layer's own, so the image covers
// the layer exactly. start_transition does not pass these four values, so they come in only
// through these defaults.
const ParamDefaults& transition_param_defaults() {
    static const ParamDefaults defaults{{"progress", 0.0f},           {"target_r", 0.0f},
                                        {"target_g", 0.0f},           {"target_b", 0.0f},
                                        {"target_a", 1.0f},           {"use_target_image", 0.0f},
                                        {"target_uv_scale_x", 1.0f},  {"target_uv_scale_y", 1.0f},
                                        {"target_uv_offset_x", 0.0f}, {"target_uv_offset_y", 0.0f}};
    return defaults;
}

// The pointer refers into the map. It survives changes to other layers, but not the erasing of
// this layer's entry by a drop or by update_transitions.
const LayerTransition* Transitions::find(std::uint8_t layer) const {
    const auto found = active_.find(layer);
    return found == active_.end() ? nullptr : &found->second;
}

// Empty also for a transition that is not a fade and for a fade whose copy could not be made,
// since neither has an outgoing texture; the layer's own texture is then the one to show.
std::optional<TextureHandle> Transitions::shown_instead(std::uint8_t layer) const {
    const LayerTransition* t = find(layer);
    if (t == nullptr || t->second_half) return std::nullopt;
    return t->outgoing;
}

// Frees the outgoing copy and forgets the entry. The shader binding, the pixels and the alpha of
// the layer are not touched here, and a layer without a transition is ignored.
void Transitions::drop(Renderer& renderer, std::uint8_t layer) {
    const auto found = active_.find(layer);
    if (found == active_.end()) return;
    release_outgoing(renderer, found->second);
    active_.erase(found);
}

void Transitions::drop_all(Renderer& renderer) {
    for (auto& [layer, t] : active_) release_outgoing(renderer, t);
    active_.clear();
}

void Transitions::start_cls_transition(Renderer& renderer, std::uint8_t layer, std::size_t effect,
                                       std::uint32_t colour, bool use_target_image,
                                       std::optional<TextureHandle> target,
                                       std::uint32_t duration) {
    // An effect number beyond the table is ignored without a log line, and a transition already
    // running on the layer goes on.
    if (effect >= transition_effects().size()) return;
    start_transition(renderer, layer, transition_effects()[effect].shader, colour, use_target_image,
                     target, duration, effect == 0);
}

// Prepares the shader, binds it, attaches the target image and only then records the entry, so
// update_transitions never meets an entry whose shader failed to bind.
void Transitions::start_transition(Renderer& renderer, std::uint8_t layer, std::string_view shader,
                                   std::uint32_t colour, bool use_target_image,
                                   std::optional<TextureHandle> target, std::uint32_t duration,
                                   bool is_fade) {
    // Stays null for a game's own shader, which skips the compile step and goes straight to
    // binding by name. The comparison is exact here, unlike in find_transition_effect.
    const TransitionEffect* effect = nullptr;
    for (const TransitionEffect& row : transition_effects())
        if (row.shader == shader) effect = &row;
    if (effect != nullptr && !registered(shader)) {
        const Status made = renderer.create_shader(shader, effect->wgsl, transition_param_slots(),
                                                   {}, transition_param_defaults());
        if (made.ok()) {
            // Recorded only on success, so after a failed compile the next start tries again. The
            // failure does not return here; the binding below decides whether the transition can
            // run.
            registered_.emplace(shader);
        } else {
            log::error(kLogTarget, "Failed to register built-in shader '" + std::string(shader) +
                                       "': " + made.error());
        }
    }
    // Filled by position, so the order must match the fields of LayerTransition; outgoing is left
    // empty for begin_fade. The step is duration / 3600 per update: 60 gives 1/60, about 60
    // updates, and 900 gives 0.25, four updates. A larger duration is thus a faster transition.
    // Raising 0 to 1 keeps the step above zero, without which the transition would never end. A
    // fade needs twice as many updates, as it runs the range once per half.
    LayerTransition transition{use_target_image,
                               target,
                               std::string(shader),
                               colour,
                               0.0f,
                               static_cast<float>(std::max<std::uint32_t>(1, duration)) / 3600.0f,
                               is_fade,
                               false};
    // Progress 0 makes the first frame look like the untouched layer. The shifts follow the
    // colour's byte order, red lowest.
    const ShaderParams params{{"progress", 0.0f},
                              {"target_r", byte_part(colour, 0)},
                              {"target_g", byte_part(colour, 8)},
                              {"target_b", byte_part(colour, 16)},
                              {"target_a", byte_part(colour, 24)},
                              {"use_target_image", use_target_image ? 1.0f : 0.0f}};
    const Status bound = renderer.set_layer_shader(layer, shader, params, {});
    // Returning here leaves the map as it was, including any earlier entry for the layer.
    if (!bound.ok()) {
        log::error(kLogTarget, "Failed to set transition shader on layer " + std::to_string(layer) +
                                   ": " + bound.error());
        return;
    }
    if (use_target_image && target) {
        debug_line("Setting target texture " + debug_text(*target) + " for layer " +
                   std::to_string(layer) + " transition");
        const Status set = renderer.set_layer_shader_target_texture(layer, target);
        // A missing target texture is logged but does not stop the transition, which is still
        // recorded and runs to its end.
        if (!set.ok()) {
            log::error(kLogTarget, "Failed to set target texture for layer " +
                                       std::to_string(layer) + " transition: " + set.error());
        }
    } else {
        debug_line("No target image for layer " + std::to_string(layer) + " transition");
    }
    // The assignment below overwrites the earlier entry together with its texture handle, so an
    // interrupted fade's copy has to be freed first.
    if (const auto old = active_.find(layer); old != active_.end())
        release_outgoing(renderer, old->second);
    active_[layer] = std::move(transition);
}

// Each early return leaves outgoing empty, and update_transitions reads that as the order to fill
// the layer at the midpoint. A step that fails therefore changes how the fade looks but does not
// stop it.
void begin_fade(GfxEngine& engine, std::uint8_t layer) {
    const auto found = engine.transitions().active_.find(layer);
    if (found == engine.transitions().active_.end() || !found->second.is_fade) return;
    LayerTransition& t = found->second;
    const std::optional<TextureHandle> drawn = engine.draw_target_for(layer);
    if (!drawn) return;
    const std::optional<Size> size = engine.renderer().texture_info(*drawn);
    if (!size) return;
    // Must come before the fill: afterwards the layer holds the destination, and the copy would no
    // longer be the old picture.
    Result<TextureHandle> copy =
        engine.renderer().copy_texture_region(*drawn, {0, 0, size->width, size->height});
    // Without a copy the fade goes the plain way: the layer is filled at the midpoint.
    if (!copy) return;
    t.outgoing = *copy;
    fill_with_destination(engine, layer, t);
}

std::vector<std::uint8_t> update_transitions(GfxEngine& engine) {
    Transitions& machine = engine.transitions();
    // Asks the injected clock, so the pace can be driven without real time passing.
    const Transitions::Clock::time_point now = machine.now_();
    // The cast drops fractions: 15.9 ms counts as 15 and is refused, 16.7 ms counts as 16 and goes
    // through. A refused call returns an empty list, the same as an update in which nothing
    // finished.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - machine.last_update_) <
        kUpdateInterval)
        return {};
    // Set to the present time, not moved on by one interval, so a long pause costs one step and is
    // not caught up with a burst of them.
    machine.last_update_ = now;
    Renderer& renderer = engine.renderer();
    // The loop only sorts layers into these lists. Renderer calls and erasing wait until it is
    // over, because erasing the current entry inside a range-for would invalidate its iterator.
    std::vector<std::uint8_t> finished;
    std::vector<std::uint8_t> midpoints;
    std::vector<std::pair<std::uint8_t, float>> values;
    for (auto& [layer, t] : machine.active_) {
        t.progress += t.step;
        // Covers the runs that end in a finish. For a fade with step 0.25, updates one to three
        // show 0.25, 0.5 and 0.75, the fourth is the midpoint with 1, the next three show 0.75,
        // 0.5 and 0.25, and the eighth finishes it.
        if (!t.is_fade || t.second_half) {
            if (t.progress >= 1.0f) {
                finished.push_back(layer);
                continue;
            }
            const float shown = std::min(t.progress, 1.0f);
            // In the second half the shader's value runs backwards, from the destination to the
            // layer: progress 0.25 is shown as 0.75.
            values.emplace_back(layer, t.second_half ? 1.0f - shown : shown);
            continue;
        }
        if (t.progress >= 1.0f) {
            // From here shown_instead returns nothing, so the layer's own texture takes over from
            // the outgoing copy. Progress restarts at 0 and any excess over 1 is dropped.
            t.second_half = true;
            t.progress = 0.0f;
            midpoints.push_back(layer);
            // The second half starts from the destination: showing the layer itself for this
            // one frame would flash the new picture before it fades in.
            values.emplace_back(layer, 1.0f);
            continue;
        }
        values.emplace_back(layer, std::min(t.progress, 1.0f));
    }
    for (const std::uint8_t layer : midpoints) {
        // The entry is still there, since finished layers are erased only further down and a layer
        // is in at most one of the two lists.
        LayerTransition& t = machine.active_.at(layer);
        // With the outgoing picture the layer has held the destination since the start.
        if (t.outgoing)
            release_outgoing(renderer, t);
        else
            fill_with_destination(engine, layer, t);
    }
    // Runs after the midpoint fills, so a layer turning round already holds its destination when
    // its shader is set to 1. Finished layers have no value here, as their shader is about to be
    // unbound.
    for (const auto& [layer, value] : values)
        (void)renderer.update_layer_shader_params(layer, {{"progress", value}}, 0);
    for (const std::uint8_t layer : finished) {
        // Taken as a copy because the entry is erased on the next line while its texture, colour
        // and flags are still needed for the final fill.
        LayerTransition t = machine.active_.at(layer);
        machine.active_.erase(layer);
        (void)renderer.set_layer_shader(layer, std::nullopt, {}, {});
        release_outgoing(renderer, t);
        // A fade has come back in to the game's new picture, which stays.
        if (!t.is_fade) fill_with_destination(engine, layer, t);
        // The layer ends fully opaque, whatever alpha it had during the transition. A layer
        // without parameters is skipped.
        if (LayerParams* params = engine.layers().params(layer)) params->alpha = 1.0f;
    }
    // In ascending layer order, as the map was walked in key order.
    return finished;
}

}  // namespace velto::gfx
