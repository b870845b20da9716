// An executable linked with veltocore alone: the interpreter and the start code, with no engine
// backend. It must link without SDL or OpenGL (the checks beside it), and it runs a game on the
// terminal as the player with no engine does.
#include <cstdio>
#include <string>
#include <vector>

#include "veltocore/start/player_main.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    velto::core::PlayerServices services;  // no engine: the terminal serves the run
    const int code = velto::core::player_main(args, services);
    std::fflush(stdout);
    return code;
}
