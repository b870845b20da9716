// A display server of the test process's own. Tests run in parallel, and on one shared display
// their windows overlap, take each other's pointer moves and stack over each other's pictures;
// so the first test of a process that needs a display starts its own virtual one (Xvfb) and
// points DISPLAY at it, for itself and the players it starts. It ends with the process.
// VELTO_SHARED_DISPLAY=1 keeps the display given (to watch the tests on a real screen).
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace velto::gfx::test {

class PrivateDisplay {
  public:
    // Starts the server when a display was given; without one (or without Xvfb) nothing changes.
    static void use() {
        static PrivateDisplay display;
        (void)display;
    }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  private:
    PrivateDisplay() {
        const char* given = std::getenv("DISPLAY");
        const char* shared = std::getenv("VELTO_SHARED_DISPLAY");
        if (given == nullptr || *given == '\0' ||
            (shared != nullptr && std::strcmp(shared, "1") == 0))
            return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (child == 0) {
            // The server goes with the test process, however that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            ::kill(child, SIGTERM);
            ::waitpid(child, nullptr, 0);
            return;
        }
        server_ = child;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    ~PrivateDisplay() {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }

    pid_t server_ = -1;
};

}  // namespace velto::gfx::test
