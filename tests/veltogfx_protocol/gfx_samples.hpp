// One command of every kind with every field set to a value other than its default, so a field
// lost on the way shows up as a difference.
#pragma once

#include <vector>

#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfxproto::testing {

std::vector<GfxCommand> sample_commands();
std::vector<GfxEvent> sample_events();

}  // namespace velto::gfxproto::testing
