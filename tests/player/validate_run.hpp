// Runs the built player with a shell-quoted argument text and captures its exit code, standard
// output and standard error, each run in its own files so parallel tests cannot mix them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace velto::testing {

struct PlayerRun {
    int exit_code;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline PlayerRun run_player(const std::string& args) {
    static int counter = 0;
    const std::string base = ::testing::TempDir() + "/validate_" + std::to_string(getpid()) + "_" +
                             std::to_string(counter++);
    const std::string out = base + ".out", err = base + ".err";
    const std::string cmd =
        std::string("'") + VELTOPLAYER_BIN + "' " + args + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(cmd.c_str());
    PlayerRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

}  // namespace velto::testing
