// Game files held in memory, for tests of what the graphics bus and statements read.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "veltocache/base64.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core::testing {

// Keeps whole files as text under exact path keys; paths are not normalised, so "../x" is just
// another key. The byte and Base64 reads build on read_text, which makes a missing file give the
// same error from all three.
class MemoryFiles final : public FileAccess {
  public:
    void put(std::string path, std::string text) {
        std::lock_guard lock(mutex_);
        files_.insert_or_assign(std::move(path), std::move(text));
    }

    // Returns a copy, so a later put does not change what a reader already holds.
    Result<std::string> read_text(std::string_view path) override {
        std::lock_guard lock(mutex_);
        const auto found = files_.find(std::string(path));
        if (found == files_.end()) return make_error("No such file");
        return found->second;
    }
    Status write_text(std::string_view path, std::string_view text) override {
        // put takes the lock itself. Locking here as well would lock a non-recursive mutex twice
        // on one thread.
        put(std::string(path), std::string(text));
        return ok_status();
    }
    bool exists(std::string_view path) override {
        std::lock_guard lock(mutex_);
        return files_.contains(std::string(path));
    }
    Result<std::string> read_base64(std::string_view path) override {
        Result<Bytes> bytes = read_bytes(path);
        if (!bytes) return std::move(bytes).take_error();
        return cache::base64_encode(*bytes);
    }
    Result<Bytes> read_bytes(std::string_view path) override {
        Result<std::string> text = read_text(path);
        if (!text) return std::move(text).take_error();
        return Bytes(text->begin(), text->end());
    }

  private:
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
};

}  // namespace velto::core::testing
