#include "launcher/launcher_window.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <optional>
#include <string>

#include "launcher/artwork.hpp"
#include "launcher/launcher_ui.hpp"
#include "veltocore/launcher/file_dialogs.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::player {

namespace launcher = core::launcher;

namespace {

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 340;
constexpr auto kRepaintWhilePackaging = std::chrono::milliseconds(120);
// ImGui settles hover and click states over a frame or two after the input that changed them.
constexpr int kFramesAfterInput = 2;

void set_icon(SDL_Window* window) {
    std::optional<RgbaImage> icon = decode_png(embedded::kIconPng);
    if (!icon) return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon->pixels.data(), icon->width, icon->height, 32,
                                           icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// The background artwork as a texture; absent while it cannot be decoded or uploaded.
void upload_header(launcher::LauncherApp& app) {
    if (app.header_texture) return;
    std::optional<RgbaImage> image = decode_png(embedded::kHeaderPng);
    if (!image) return;
    if (unsigned texture = upload_texture(*image); texture != 0) app.header_texture = texture;
}

struct ImGuiSession {
    ImGuiSession(SDL_Window* window, void* context) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;               // nothing of the window is kept between runs
        io.ConfigInputTextCursorBlink = false;  // frames are drawn on input only
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
    }
    ~ImGuiSession() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;
};

struct FrameInput {
    bool close = false;
    bool drew_reason = false;            // something happened that needs frames
    std::optional<std::string> dropped;  // the first path dropped since the last frame
};

void read_event(const SDL_Event& event, Uint32 repaint_event, FrameInput& input) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    input.drew_reason = true;
    if (event.type == SDL_QUIT) {
        input.close = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        input.close = true;
    } else if (event.type == SDL_DROPFILE) {
        if (event.drop.file != nullptr && !input.dropped) input.dropped = event.drop.file;
        SDL_free(event.drop.file);
    } else if (event.type == repaint_event) {
        // Asked for by a packaging worker; nothing else to do.
    }
}

// Waits for the next reason to draw: none while frames are owed, up to 120 ms while a job runs,
// else as long as it takes.
void wait_for_input(int frames_owed, bool busy, Uint32 repaint_event, FrameInput& input) {
    SDL_Event event;
    bool got = false;
    if (frames_owed > 0) {
        got = SDL_PollEvent(&event) != 0;
    } else if (busy) {
        got = SDL_WaitEventTimeout(&event, static_cast<int>(kRepaintWhilePackaging.count())) != 0;
        input.drew_reason = true;
    } else {
        got = SDL_WaitEvent(&event) != 0;
    }
    if (got) read_event(event, repaint_event, input);
    while (SDL_PollEvent(&event) != 0) read_event(event, repaint_event, input);
}

void draw_frame(launcher::LauncherApp& app, LauncherUi& ui, const gfx::window::Window& window) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    upload_header(app);
    // Every frame, whatever the desktop's theme.
    ImGui::StyleColorsDark();
    launcher_ui(app, ui);
    ImGui::Render();
    const gfx::window::PixelSize size = window.drawable_size();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glClearColor(12 / 255.0f, 12 / 255.0f, 12 / 255.0f, 180 / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    window.swap_buffers();
}

}  // namespace

void run_launcher_window(launcher::LaunchSender sender) {
    // A window that cannot be made is not reported: the start-up then sees no choice.
    Result<gfx::window::EventLoop> loop = gfx::window::EventLoop::create();
    if (!loop) return;
    gfx::window::WindowAttributes attributes;
    attributes.title = "VeltoPlayer";
    attributes.width = kWidth;
    attributes.height = kHeight;
    attributes.resizable = false;
    attributes.hidden = true;  // shown once its icon and minimum size are set
    Result<std::shared_ptr<gfx::window::Window>> made =
        gfx::window::Window::create(*loop, attributes);
    if (!made) return;
    const std::shared_ptr<gfx::window::Window> window = *made;
    SDL_Window* sdl_window = SDL_GetWindowFromID(window->id());
    SDL_SetWindowMinimumSize(sdl_window, static_cast<int>(kWidth), static_cast<int>(kHeight));
    set_icon(sdl_window);
    SDL_ShowWindow(sdl_window);
    window->make_context_current();
    window->set_swap_interval(1);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    const Uint32 repaint_event = SDL_RegisterEvents(1);
    launcher::RepaintRequest repaint = [repaint_event]() {
        if (repaint_event == static_cast<Uint32>(-1)) return;
        SDL_Event event{};
        event.type = repaint_event;
        SDL_PushEvent(&event);  // thread-safe; fails harmlessly once the window is gone
    };

    const packager::EnvironmentLookup env = packager::process_environment();
    launcher::LauncherApp app = launcher::make_launcher_app(std::move(sender), env);
    std::unique_ptr<launcher::FileDialogs> dialogs = launcher::make_zenity_dialogs(env);
    std::optional<LauncherScript> script = LauncherScript::from_environment();

    ImGuiSession session(sdl_window, SDL_GL_GetCurrentContext());
    LauncherUi ui{*dialogs,
                  repaint,
                  launcher::package_on_this_machine(),
                  launcher::detached_worker(),
                  load_launcher_fonts(),
                  script ? &*script : nullptr};

    int frames_owed = kFramesAfterInput;
    for (;;) {
        FrameInput input;
        const bool scripted = script && script->busy();
        wait_for_input(scripted ? 1 : frames_owed, app.status->running(), repaint_event, input);
        if (input.close) break;
        if (input.drew_reason) frames_owed = kFramesAfterInput;
        if (script) {
            script->before_frame(app, [](const std::string& path) {
                // Through SDL's queue, as the window system delivers a drop.
                SDL_Event event{};
                event.type = SDL_DROPFILE;
                event.drop.file = SDL_strdup(path.c_str());
                if (SDL_PushEvent(&event) <= 0) SDL_free(event.drop.file);
            });
        }
        draw_frame(app, ui, *window);
        if (input.dropped) launcher::accept_drop(app, *input.dropped);
        if (frames_owed > 0) --frames_owed;
        if (app.launch_requested) break;
        if (scripted) SDL_Delay(10);
    }
}

}  // namespace velto::player
