// libzstd opened on first use (veltobase/library_on_demand.hpp): only carts need it (read, and
// written by the cart tools).
#include "veltobase/library_on_demand.hpp"

#pragma GCC visibility push(hidden)
// zstd's headers name the visibility of each function themselves.
#define ZSTDLIB_VISIBLE __attribute__((visibility("hidden")))
#define ZSTDERRORLIB_VISIBLE __attribute__((visibility("hidden")))
#include <zstd.h>
#include <zstd_errors.h>

// X(return type, name, (parameters), (arguments)) for every function used.
#define VELTO_LIBZSTD_FUNCTIONS(X)                                                        \
    X(size_t, ZSTD_compressBound, (size_t srcSize), (srcSize))                            \
    X(ZSTD_CCtx*, ZSTD_createCCtx, (void), ())                                            \
    X(size_t, ZSTD_freeCCtx, (ZSTD_CCtx * cctx), (cctx))                                  \
    X(size_t, ZSTD_compressCCtx,                                                          \
      (ZSTD_CCtx * cctx, void* dst, size_t dstCapacity, const void* src, size_t srcSize,  \
       int compressionLevel),                                                             \
      (cctx, dst, dstCapacity, src, srcSize, compressionLevel))                           \
    X(ZSTD_DCtx*, ZSTD_createDCtx, (void), ())                                            \
    X(size_t, ZSTD_decompressDCtx,                                                        \
      (ZSTD_DCtx * dctx, void* dst, size_t dstCapacity, const void* src, size_t srcSize), \
      (dctx, dst, dstCapacity, src, srcSize))                                             \
    X(size_t, ZSTD_freeDCtx, (ZSTD_DCtx * dctx), (dctx))                                  \
    X(ZSTD_ErrorCode, ZSTD_getErrorCode, (size_t functionResult), (functionResult))       \
    X(const char*, ZSTD_getErrorName, (size_t code), (code))                              \
    X(unsigned, ZSTD_isError, (size_t code), (code))

namespace velto::core {
namespace {

// Member list, binding and forwarders all expand from the one function list, so a function added
// there reaches all three.
struct ZstdApi {
    VELTO_LIBZSTD_FUNCTIONS(VELTO_ON_DEMAND_MEMBER)
};

const ZstdApi& zstd() {
    // A function-local static is initialised by the first call, while concurrent callers wait. If
    // the initialiser throws, the next call runs it again.
    static const ZstdApi api = open_on_demand<ZstdApi>(
        "libzstd.so.1", [](const SharedLibrary& library, ZstdApi& api) -> const char* {
            // Here `api` is the lambda's parameter, which hides the static of the same name that
            // is still being initialised.
            VELTO_LIBZSTD_FUNCTIONS(VELTO_ON_DEMAND_BIND)
            return nullptr;
        });
    return api;
}

}  // namespace
}  // namespace velto::core

// The accessor name goes in front of the four list arguments. Parentheses keep each parameter list
// one argument despite its commas. The name is fully qualified because the expansion happens
// outside the namespace.
#define VELTO_ZSTD_FORWARD(...) VELTO_ON_DEMAND_FORWARD(velto::core::zstd, __VA_ARGS__)
// Expanded at global scope, where zstd.h declares these functions, and before the pop, so hidden
// visibility still applies.
VELTO_LIBZSTD_FUNCTIONS(VELTO_ZSTD_FORWARD)
#pragma GCC visibility pop
