// Screen transitions: a Cls with an effect (or a game's own transition shader) binds an effect
// shader to the layer and animates its progress once per rendered frame, at most every 16 ms,
// until the layer shows the clear colour or target image. A fade runs out to the destination,
// then back in to what the game drew after its Cls: the layer takes the destination at once
// and the game draws over it, while the first half shows a copy of the picture the Cls found.
// Without that copy the layer is filled at the midpoint instead. A fade never fills at its end,
// which would wipe the new picture. The six built-in effects are WGSL shaders compiled on first
// use. Time comes from an injectable clock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/renderer/renderer.hpp"

namespace velto::gfx {

class GfxEngine;

struct TransitionEffect {
    std::string_view word;    // as the Cls statement names it
    std::string_view shader;  // the name it is compiled under
    std::string_view event;   // the effect of its TransitionStarted event
    std::string_view wgsl;
};

// Indexed by the effect number a Cls carries (0 to 5).
[[nodiscard]] const std::array<TransitionEffect, 6>& transition_effects();
// By effect word or shader name, in any case.
[[nodiscard]] const TransitionEffect* find_transition_effect(std::string_view name);
// The slots and defaults every effect shader shares.
[[nodiscard]] const ParamSlots& transition_param_slots();
[[nodiscard]] const ParamDefaults& transition_param_defaults();

struct LayerTransition {
    bool use_target_image = false;
    std::optional<TextureHandle> target_texture;
    std::string shader;
    std::uint32_t colour = 0;  // RGBA, red in the low byte
    float progress = 0.0f;
    float step = 0.0f;
    bool is_fade = false;
    bool second_half = false;
    // A fade's copy of the layer as the Cls found it, shown instead of the layer until the
    // midpoint; the transition owns it.
    std::optional<TextureHandle> outgoing;
};

class Transitions {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    Transitions() : Transitions([] { return Clock::now(); }) {}
    explicit Transitions(Now now) : now_(std::move(now)), last_update_(now_()) {}
    void set_clock(Now now) {
        now_ = std::move(now);
        last_update_ = now_();
    }

    void start_cls_transition(Renderer& renderer, std::uint8_t layer, std::size_t effect,
                              std::uint32_t colour, bool use_target_image,
                              std::optional<TextureHandle> target, std::uint32_t duration);
    // A name that is not a built-in effect's shader is a game's shader, used as it is.
    void start_transition(Renderer& renderer, std::uint8_t layer, std::string_view shader,
                          std::uint32_t colour, bool use_target_image,
                          std::optional<TextureHandle> target, std::uint32_t duration,
                          bool is_fade);
    // Drops the layer's transition without finishing it.
    void drop(Renderer& renderer, std::uint8_t layer);
    void drop_all(Renderer& renderer);

    [[nodiscard]] const LayerTransition* find(std::uint8_t layer) const;
    // The texture composition shows for the layer in place of its own, while a fade's first half
    // shows the outgoing picture.
    [[nodiscard]] std::optional<TextureHandle> shown_instead(std::uint8_t layer) const;
    [[nodiscard]] bool registered(std::string_view shader) const {
        return registered_.find(shader) != registered_.end();
    }

  private:
    friend std::vector<std::uint8_t> update_transitions(GfxEngine& engine);
    friend void begin_fade(GfxEngine& engine, std::uint8_t layer);

    Now now_;
    Clock::time_point last_update_;
    std::map<std::uint8_t, LayerTransition> active_;
    std::set<std::string, std::less<>> registered_;
};

// Right after a fade started on the layer: keeps the layer's picture as the outgoing one and
// gives the layer the destination, so that what the game draws next is what the fade comes back
// in to. Nothing happens when the layer has no fade.
void begin_fade(GfxEngine& engine, std::uint8_t layer);

// Once per rendered frame, before anything is drawn: advances every transition, fills layers at
// fade midpoints and at their ends, and returns the layers whose transition finished.
std::vector<std::uint8_t> update_transitions(GfxEngine& engine);

}  // namespace velto::gfx
