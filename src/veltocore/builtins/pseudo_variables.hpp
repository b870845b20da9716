// The sixteen read-only names that are computed at every read (RND, PI, TRUE, FALSE, TIME$,
// DATE$, TIMER, INKEY$, MOUSEX, MOUSEY, SCREENWIDTH, SCREENHEIGHT, TYPING, INSTATE$, FPS,
// VERSION$), registered as getters in the variable registry.
#pragma once

#include <string_view>

namespace velto::core {

class VariableRegistry;

inline constexpr std::string_view kPlayerVersion = "1.26.1";

// Registers the sixteen in their fixed order; a later registration of a name replaces it.
void register_pseudo_variables(VariableRegistry& registry);

}  // namespace velto::core
