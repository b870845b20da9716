// The engine module's entry point: the one symbol the executable looks up in it.
#include "engines/engine_backends.hpp"

extern "C" __attribute__((visibility("default"))) const velto::player::EngineBackends*
veltoplayer_engine_backends() {
    return &velto::player::linked_engine_backends();
}
