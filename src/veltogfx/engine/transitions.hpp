// Screen transitions: a Cls with an effect (or a game's own transition shader) binds an effect
// shader to the layer and animates its progress once per rendered frame, at most every 16 ms,
// until the layer shows the clear colour or target image. A fade runs out to the destination,
// fills the layer with it at its midpoint, then runs back in to what was drawn since. The six
// built-in effects are WGSL shaders compiled on first use. Time comes from an injectable clock.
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
    void drop(std::uint8_t layer) { active_.erase(layer); }
    void drop_all() { active_.clear(); }

    [[nodiscard]] const LayerTransition* find(std::uint8_t layer) const;
    [[nodiscard]] bool registered(std::string_view shader) const {
        return registered_.find(shader) != registered_.end();
    }

  private:
    friend std::vector<std::uint8_t> update_transitions(GfxEngine& engine);

    Now now_;
    Clock::time_point last_update_;
    std::map<std::uint8_t, LayerTransition> active_;
    std::set<std::string, std::less<>> registered_;
};

// Once per rendered frame, before anything is drawn: advances every transition, fills layers at
// fade midpoints and at their ends, and returns the layers whose transition finished.
std::vector<std::uint8_t> update_transitions(GfxEngine& engine);

}  // namespace velto::gfx
