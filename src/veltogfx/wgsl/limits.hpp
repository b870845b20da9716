// Bounds on shader sources. Game sources come from downloaded carts, so a source that is too big
// or nests too deeply is a compile error instead of a stack overflow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velto::gfx::wgsl {

inline constexpr std::size_t kMaxSourceBytes = 1024 * 1024;

// Levels of nesting of expressions (an operand of an operand ...), parentheses, types and
// blocks. A SHADER block's sum of n terms arrives as n levels of parentheses.
inline constexpr std::uint32_t kMaxNesting = 256;

// Elements of an array type; a uniform binding holds at most 16 KiB, 1024 vec4.
inline constexpr std::uint32_t kMaxArrayElements = 1024;

// Bytes of one struct or array type (the zero value of a local is written out at run time).
inline constexpr std::uint64_t kMaxTypeBytes = 64 * 1024;

// Bytes of function bodies that all entry points together reach: each entry point's shader
// holds the functions it calls, so many entry points calling one big function multiply it.
inline constexpr std::uint64_t kMaxReachedBytes = 4 * kMaxSourceBytes;

}  // namespace velto::gfx::wgsl
