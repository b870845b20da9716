// PutImage: one image, a frame of it or a rectangle of it, or a map of frames, drawn into a
// layer or an image slot, scaled, rotated and flipped.
#pragma once

#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::gfx {

class GfxEngine;

void put_image(GfxEngine& engine, const gfxproto::PutImage& put);

}  // namespace velto::gfx
