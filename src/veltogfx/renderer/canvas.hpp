// The drawing interface that `Renderer::draw_to_texture` hands to the engine's drawing routine.
// Every call records one operation; the renderer draws them into the target texture in call
// order. Colour operations blend the current colour over the target; `clear` and `clear_rect`
// replace.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

class Canvas {
  public:
    virtual ~Canvas() = default;

    // 1: the colour of the following colour operations (opaque white at the start).
    virtual void set_color(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                           std::uint8_t alpha) = 0;
    // 2: the whole target becomes the current colour.
    virtual void clear() = 0;
    // 3: a one-pixel line with both end points drawn.
    virtual void line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) = 0;
    // 4
    virtual void pixel(std::int32_t x, std::int32_t y) = 0;
    // 5
    virtual void fill_rect(std::int32_t x, std::int32_t y, std::uint32_t width,
                           std::uint32_t height) = 0;
    // 6: the rectangle becomes transparent black.
    virtual void clear_rect(std::int32_t x, std::int32_t y, std::uint32_t width,
                            std::uint32_t height) = 0;
    // 7: a one-pixel outline made of filled rectangles.
    virtual void rect(std::int32_t x, std::int32_t y, std::uint32_t width,
                      std::uint32_t height) = 0;
    // 8: the source part of the texture (all of it when absent) scaled into the destination.
    virtual void draw_texture(TextureHandle texture, std::optional<SourceRect> source,
                              DestRect destination) = 0;
    // 9: destination corners in target pixels; texture-coordinate corners from 0 to 1 of the
    // source rectangle.
    virtual void draw_texture_quad(TextureHandle texture, std::optional<SourceRect> source,
                                   const Corners& corners, const Corners& texture_coords) = 0;
    // 10: each pixel is the background mixed toward the foreground by the texture's alpha.
    virtual void draw_tinted_glyph(TextureHandle texture, std::optional<SourceRect> source,
                                   DestRect destination, const ColorF& foreground,
                                   const ColorF& background) = 0;
    // 11: fewer than three points draw nothing.
    virtual void fill_polygon(std::vector<Point> points) = 0;
    // 12: a fan from the first point; texture coordinates from 0 to 1 of the whole texture, one
    // per point, or nothing is drawn.
    virtual void draw_textured_polygon(TextureHandle texture, std::vector<Point> points,
                                       std::vector<Point> texture_coords) = 0;
    // 13: whether the following texture draws blend (true at the start) or replace.
    virtual void set_blend(bool blend) = 0;
};

// A borrowed callable, called while the borrowing call runs: passing one allocates nothing.
template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
  public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
             std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& callable)  // NOLINT: implicit, like a function pointer
        : object_(const_cast<void*>(static_cast<const void*>(&callable))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(
                  std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

  private:
    void* object_;
    R (*call_)(void*, Args...);
};

// The engine's drawing routine: called once, synchronously, with the recording canvas; it keeps
// no reference to the canvas afterwards.
using DrawingRoutine = FunctionRef<void(Canvas&)>;

}  // namespace velto::gfx
