// What the packager's tests share: a builds server on the loopback interface (python's
// http.server), archives made by python (hostile entries included), carts, and the player run
// as a user runs it.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../player/player_process.hpp"
#include "../veltocore/files/temp_folder.hpp"

namespace velto::packager::testing {

namespace fs = std::filesystem;
using core::testing::read_file;
using core::testing::TempFolder;
using core::testing::write_file;
using velto::testing::ProcessOptions;
using velto::testing::ProcessRun;
using velto::testing::run_process;

inline std::string data_file(std::string_view name) {
    return std::string(VELTO_TEST_DATA_DIR) + "/" + std::string(name);
}

// A JSON string literal of the text.
inline std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out.append(escaped);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

struct ArchiveEntry {
    std::string name;
    std::string type = "file";  // file, dir, symlink, hardlink, fifo, chr
    std::string data;
    int mode = -1;       // -1: the kind's usual mode
    std::string target;  // of links
};

inline ArchiveEntry file(std::string name, std::string data, int mode = -1) {
    return {std::move(name), "file", std::move(data), mode, ""};
}
inline ArchiveEntry folder(std::string name) {
    return {std::move(name), "dir", "", -1, ""};
}
inline ArchiveEntry symlink(std::string name, std::string target) {
    return {std::move(name), "symlink", "", -1, std::move(target)};
}
inline ArchiveEntry hardlink(std::string name, std::string target) {
    return {std::move(name), "hardlink", "", -1, std::move(target)};
}
// "fifo" or "chr".
inline ArchiveEntry special(std::string name, std::string type) {
    return {std::move(name), std::move(type), "", -1, ""};
}

// Writes a "zip" or "tar.gz" archive with the entries exactly as named.
inline void make_archive(std::string_view kind, const fs::path& out,
                         const std::vector<ArchiveEntry>& entries) {
    std::string spec = "{\"kind\": " + json_text(kind) + ", \"out\": " + json_text(out.string()) +
                       ", \"entries\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& e = entries[i];
        spec += std::string(i ? ", " : "") + "{\"name\": " + json_text(e.name) +
                ", \"type\": " + json_text(e.type) + ", \"data\": " + json_text(e.data) +
                ", \"target\": " + json_text(e.target);
        if (e.mode >= 0) spec += ", \"mode\": " + std::to_string(e.mode);
        spec += "}";
    }
    spec += "]}";
    fs::create_directories(out.parent_path());
    const fs::path spec_file = out.string() + ".spec.json";
    write_file(spec_file, spec);
    const ProcessRun run =
        run_process("/usr/bin/env", {"python3", data_file("make_archive.py"), spec_file.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    fs::remove(spec_file);
}

// The relative paths of everything below the folder, links not followed.
inline std::set<std::string> tree_of(const fs::path& folder) {
    std::set<std::string> paths;
    std::error_code code;
    for (fs::recursive_directory_iterator it(folder, code), end; it != end; it.increment(code))
        paths.insert(it->path().lexically_relative(folder).string());
    return paths;
}

// python's http.server on a free loopback port, serving a folder, for the life of the object.
class BuildServer {
  public:
    // With a certificate and key the server speaks https.
    explicit BuildServer(fs::path folder, const fs::path& certificate = {},
                         const fs::path& key = {})
        : folder_(std::move(folder)), scheme_(certificate.empty() ? "http" : "https") {
        fs::create_directories(folder_);
        const fs::path control = folder_.parent_path() / (folder_.filename().string() + "-server");
        fs::create_directories(control);
        port_file_ = control / "port";
        log_ = control / "requests.log";
        std::vector<std::string> args{
            "/usr/bin/env",   "python3",           data_file("build_server.py"),
            folder_.string(), port_file_.string(), log_.string()};
        if (!certificate.empty()) {
            args.push_back(certificate.string());
            args.push_back(key.string());
        }
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string err = (control / "server.err").string();
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Start-up waits for the server's own word, not for a time: the port file appears once
        // it listens. The bound only ends a test whose server never starts.
        for (int i = 0; i < 2000 && pid_ != 0 && !fs::exists(port_file_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port_ = read_file(port_file_);
        if (port_.empty()) ADD_FAILURE() << "build server did not start: " << read_file(err);
    }
    ~BuildServer() {
        if (pid_ != 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    BuildServer(const BuildServer&) = delete;
    BuildServer& operator=(const BuildServer&) = delete;

    [[nodiscard]] std::string url() const { return scheme_ + "://127.0.0.1:" + port_; }
    [[nodiscard]] const fs::path& folder() const { return folder_; }

    // The request paths so far, in order.
    [[nodiscard]] std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        std::string text = read_file(log_);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    // A special answer for a request path (see build_server.py); `answer` is its JSON object.
    void route(const std::string& path, const std::string& answer) {
        routes_[path] = answer;
        std::string text = "{";
        for (const auto& [key, value] : routes_)
            text += (text.size() > 1 ? ", " : "") + json_text(key) + ": " + value;
        write_file(folder_ / "_routes.json", text + "}");
    }

  private:
    fs::path folder_;
    std::string scheme_;
    fs::path port_file_;
    fs::path log_;
    std::string port_;
    pid_t pid_ = 0;
    std::map<std::string, std::string> routes_;
};

}  // namespace velto::packager::testing
