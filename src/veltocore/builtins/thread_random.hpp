// The random draws of WANDER, CHOOSE and WEIGHTED: a xorshift generator of each thread's own,
// started from the same fixed state on every thread and left alone by RANDOMIZE, so a game that
// makes the same calls on the same threads gets the same choices every run.
#pragma once

namespace velto::core {

// A number from 0 to 1 (1 itself when the state's top bits round up).
[[nodiscard]] double thread_random_f64();

}  // namespace velto::core
