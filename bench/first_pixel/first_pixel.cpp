// first_pixel: how long a program takes from its launch until the screen shows a colour, as a
// user sees it. It starts the program, then reads one pixel of the X screen (its centre, where a
// window is placed when nothing else places it) over and over until that pixel has the colour
// asked for, prints the milliseconds since the launch and ends the program.
//
//   first_pixel RRGGBB timeout_ms program [arguments...]
//
// Exit code 0 with the milliseconds on standard output; 1 when the colour did not come in time,
// or the program ended first; 2 for a usage error or no display. The program's output goes to
// /dev/null.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int usage() {
    std::fprintf(stderr, "usage: first_pixel RRGGBB timeout_ms program [arguments...]\n");
    return 2;
}

// The screen's centre pixel as 0xRRGGBB.
unsigned long centre_pixel(Display* display, int width, int height) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), width / 2, height / 2, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return pixel;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    char* end = nullptr;
    const unsigned long wanted = std::strtoul(argv[1], &end, 16);
    if (*end != '\0') return usage();
    const long timeout_ms = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || timeout_ms <= 0) return usage();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_pixel: no display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    if (centre_pixel(display, width, height) == wanted) {
        std::fprintf(stderr, "first_pixel: the screen shows the colour already\n");
        return 2;
    }

    const Clock::time_point launch = Clock::now();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        // The program's own output stays out of the measure's.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    const Clock::time_point deadline = launch + std::chrono::milliseconds(timeout_ms);
    int code = 1;
    for (;;) {
        if (centre_pixel(display, width, height) == wanted) {
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - launch).count();
            std::printf("%.1f\n", ms);
            code = 0;
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "first_pixel: the program ended before the colour showed\n");
            XCloseDisplay(display);
            return 1;
        }
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "first_pixel: no such pixel after %ld ms\n", timeout_ms);
            break;
        }
        // A read takes a round trip to the server; a short rest keeps the poll off the CPU the
        // program needs.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return code;
}
