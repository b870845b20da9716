// A room server for the remote-mode tests: tests/player/data/room/room_server.js on Node with
// the `ws` module, on 127.0.0.1 and a port the system picks, driven by JSON steps on its standard
// input; what it sees is read back from its standard output. START_ROOM_SERVER skips the test
// when node or ws is missing.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "player_process.hpp"

namespace velto::testing {

// An absolute path from the build, so that the tests run from any folder.
inline const std::filesystem::path kRoomData = VELTO_ROOM_DATA_DIR;

inline bool node_present() {
    return std::system("command -v node >/dev/null 2>&1") == 0;
}

inline std::string hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// Waits (at most 30 s) until the check holds.
template <typename Check>
inline bool eventually(Check check) {
    for (int i = 0; i < 3000; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return check();
}

class RoomServer {
  public:
    explicit RoomServer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{(kRoomData / "room_server.js").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ProcessOptions options;
        options.stdin_pipe = true;
        options.limit = std::chrono::seconds(120);
        process_ = start_process("/usr/bin/env", with_node(args), options);
        eventually([&] { return lines().size() >= 1; });
        const std::vector<std::string> first = lines();
        if (!first.empty() && first[0].rfind("PORT ", 0) == 0) port_ = first[0].substr(5);
        missing_ws_ = !first.empty() && first[0] == "NO_WS";
    }
    ~RoomServer() {
        if (process_.stdin_pipe >= 0) ::close(process_.stdin_pipe);
        (void)wait_process(process_);
    }

    [[nodiscard]] bool ready() const { return !port_.empty(); }
    [[nodiscard]] bool missing_ws() const { return missing_ws_; }
    [[nodiscard]] std::string url(std::string_view rest = "",
                                  std::string_view scheme = "ws") const {
        return std::string(scheme) + "://127.0.0.1:" + port_ + std::string(rest);
    }
    void step(const std::string& json_line) const {
        const std::string line = json_line + "\n";
        EXPECT_EQ(::write(process_.stdin_pipe, line.data(), line.size()),
                  static_cast<ssize_t>(line.size()));
    }
    // What the server saw, one JSON line each (after the port line).
    [[nodiscard]] std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string text = read_whole(process_.out);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    }
    [[nodiscard]] bool saw(std::string_view fragment) const { return count(fragment) > 0; }
    [[nodiscard]] std::size_t count(std::string_view fragment) const {
        const std::vector<std::string> all = lines();
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(),
            [&](const std::string& line) { return line.find(fragment) != std::string::npos; }));
    }
    [[nodiscard]] std::vector<std::string> binaries() const {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            if (line.rfind(R"({"event":"binary")", 0) == 0) out.push_back(line);
        return out;
    }

  private:
    static std::vector<std::string> with_node(std::vector<std::string> args) {
        args.insert(args.begin(), "node");
        // The Debian package keeps its modules here.
        args.insert(args.begin(), "NODE_PATH=/usr/share/nodejs");
        return args;
    }

    StartedProcess process_;
    std::string port_;
    bool missing_ws_ = false;
};

#define START_ROOM_SERVER(server, ...)                                              \
    if (!::velto::testing::node_present()) GTEST_SKIP() << "node is not installed"; \
    ::velto::testing::RoomServer server{__VA_ARGS__};                               \
    if (server.missing_ws()) GTEST_SKIP() << "the node package ws is missing";      \
    ASSERT_TRUE(server.ready()) << "the room server did not start"

}  // namespace velto::testing
