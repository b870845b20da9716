// CI has no sound card: every player these tests start plays on SDL's null audio device, unless
// the environment names another driver.
#include <stdlib.h>

namespace {

[[maybe_unused]] const bool kNullAudioDevice = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
