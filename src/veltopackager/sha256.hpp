// SHA-256 over data that arrives in pieces (downloads, cached files).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::packager {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view piece);
    // 64 lower-case hexadecimal digits; the object is spent afterwards.
    [[nodiscard]] std::string hex_digest();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of a file's bytes; `Io` when it cannot be read.
[[nodiscard]] Result<std::string> sha256_of_file(const std::filesystem::path& file);

}  // namespace velto::packager
