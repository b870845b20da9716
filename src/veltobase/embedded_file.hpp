// VELTO_EMBED: a file assembled into the executable at build time, so that nothing is read from
// system paths at run time. `VELTO_EMBED(name, "path")` at namespace scope declares the symbols
// `name_begin` (its first byte) and `name_end` (just past its last); the build passes the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#define VELTO_EMBED(symbol, path)                   \
    asm(".section .rodata\n"                        \
        ".global " #symbol                          \
        "_begin\n"                                  \
        ".balign 16\n" #symbol                      \
        "_begin:\n"                                 \
        ".incbin \"" path                           \
        "\"\n"                                      \
        ".global " #symbol "_end\n" #symbol         \
        "_end:\n"                                   \
        ".byte 0\n"                                 \
        ".previous\n");                             \
    extern "C" const std::uint8_t symbol##_begin[]; \
    extern "C" const std::uint8_t symbol##_end[];

namespace velto {

// The bytes of an embedded file.
inline std::span<const std::uint8_t> embedded_bytes(const std::uint8_t* begin,
                                                    const std::uint8_t* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace velto
