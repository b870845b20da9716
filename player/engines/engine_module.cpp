/*
 * Loads the engine table from a shared library and keeps it for later callers. The first call of
 * module_engine_backends builds the path and runs open_engine_module; later calls return the
 * stored table. A failed open is an error value in the inner function, but ends the process in the
 * outer one.
 */
#include "engines/engine_module.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "veltobase/log.hpp"
#include "veltobase/shared_library.hpp"
#include "veltocore/start/process.hpp"

namespace velto::player {

Result<const EngineBackends*> open_engine_module(const std::string& path) {
    Result<SharedLibrary> library = SharedLibrary::open(path);
    if (!library) return make_error("cannot open " + path + ": " + library.error());
    using Entry = const EngineBackends*();
    Entry* entry = nullptr;
    if (!library->bind(entry, kEngineModuleEntry))
        return make_error("cannot open " + path + ": it has no " + kEngineModuleEntry);
    return entry();
}

const EngineBackends& module_engine_backends() {
    // The language runs this initializer once: threads arriving during the first open wait for it,
    // then read the same pointer.
    static const EngineBackends* backends = [] {
        const std::filesystem::path executable = core::current_executable_path();
        const std::string path = (executable.parent_path() / kEngineModuleFile).string();
        Result<const EngineBackends*> opened = open_engine_module(path);
        if (!opened) {
            log::raw("Error: VeltoPlayer " + opened.error() + "\n");
            // Other threads may be running the program: the process ends without its static
            // destructors, after what was printed so far is out.
            std::fflush(nullptr);
            std::_Exit(1);
        }
        return opened.value();
    }();
    return *backends;
}

}  // namespace velto::player
