// Turns one cart entry's chunks back into the file's bytes, checking each chunk's tag, each
// piece's size and, at the end, the file's size and SHA-256. Buffers and contexts are reused
// from entry to entry; one decoder serves one thread.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "veltobase/result.hpp"
#include "veltocore/files/cart_manifest.hpp"
#include "veltocore/files/cart_source.hpp"

namespace velto::core {

class CartDecoder {
  public:
    // Chunk offsets count from `chunk_area_start` in the source.
    CartDecoder(const CartKey& cart_key, const CartSource& source, std::uint64_t chunk_area_start);
    ~CartDecoder();
    CartDecoder(const CartDecoder&) = delete;
    CartDecoder& operator=(const CartDecoder&) = delete;

    using Sink = std::function<Status(std::span<const std::uint8_t>)>;

    // Hands the file's pieces to `sink` in order, each one after its tag checked out. The
    // result is only success once the size and SHA-256 of the whole file matched too.
    [[nodiscard]] Status decode(const FileEntry& entry, const Sink& sink);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velto::core
