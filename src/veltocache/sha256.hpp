// SHA-256 over bytes that arrive in pieces (cart files, downloads); content keys are its digests
// in hexadecimal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velto::cache {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // The digest of everything given; the object is spent afterwards.
    [[nodiscard]] Sha256Digest finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// 64 lower-case hexadecimal digits.
[[nodiscard]] std::string hex_digest(const Sha256Digest& digest);

}  // namespace velto::cache
