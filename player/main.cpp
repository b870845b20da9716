// veltoplayer: the executable's entry point. It picks the engines (engine_factory.cpp) and hands
// them to the start code, with the launcher window (launcher/), which needs the window libraries
// that veltocore does without. Those libraries are in the engine module (engines/), opened only
// by a run that needs them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engines/engine_module.hpp"
#include "engine_factory.hpp"
#include "veltobase/software_rasteriser.hpp"
#include "veltocore/start/player_main.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Lets the media libraries beside the executable be found, and sends help, validation output and
// logs to the terminal that started us. Failures are ignored.
void prepare_windows_process(int argc) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        for (DWORD i = length; i > 0; --i) {
            if (path[i - 1] == L'\\' || path[i - 1] == L'/') {
                path[i - 1] = L'\0';
                SetDllDirectoryW(path);
                break;
            }
        }
    }
    if (argc > 1 && AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (out != INVALID_HANDLE_VALUE) {
            SetStdHandle(STD_OUTPUT_HANDLE, out);
            SetStdHandle(STD_ERROR_HANDLE, out);
        }
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    prepare_windows_process(argc);
#endif
    // Before any thread starts: the environment is read by the GPU drivers we may load.
    velto::limit_software_rasteriser_threads();
    std::vector<std::string> args(argv, argv + argc);
    // Made only for a mode that runs a game: with a display set, making them connects to it.
    const velto::core::PlayerServicesFactory services = [] {
        const char* engines = std::getenv("VELTO_ENGINES");
        return velto::player::player_services(engines != nullptr ? engines : "",
                                              velto::player::module_engine_backends);
    };
    const velto::core::launcher::LauncherWindow launcher = [](auto sender) {
        velto::player::module_engine_backends().run_launcher_window(std::move(sender));
    };
    int code = velto::core::player_main(args, services, launcher);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
