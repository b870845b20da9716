// stb_image and stb_image_write opened on first use (veltobase/library_on_demand.hpp): only an
// icon given to the package command needs them.
#include "veltobase/library_on_demand.hpp"

#pragma GCC visibility push(hidden)
#include <stb_image.h>
#include <stb_image_write.h>

// X(return type, name, (parameters), (arguments)) for every function used.
#define VELTO_LIBSTB_FUNCTIONS(X)                                                          \
    X(const char*, stbi_failure_reason, (void), ())                                        \
    X(void, stbi_image_free, (void* retval_from_stbi_load), (retval_from_stbi_load))       \
    X(stbi_uc*, stbi_load,                                                                 \
      (char const* filename, int* x, int* y, int* channels_in_file, int desired_channels), \
      (filename, x, y, channels_in_file, desired_channels))                                \
    X(int, stbi_write_png_to_func,                                                         \
      (stbi_write_func * func, void* context, int w, int h, int comp, const void* data,    \
       int stride_in_bytes),                                                               \
      (func, context, w, h, comp, data, stride_in_bytes))

namespace velto::packager {
namespace {

// One member per function in the list above. The same list drives the binding and the forwarding,
// so a function added there reaches all three places.
struct StbApi {
    VELTO_LIBSTB_FUNCTIONS(VELTO_ON_DEMAND_MEMBER)
};

const StbApi& stb() {
    // A local static is initialised by the first call, once even when threads race, and later
    // calls return the same table.
    static const StbApi api = open_on_demand<StbApi>(
        "libstb.so.0", [](const SharedLibrary& library, StbApi& api) -> const char* {
            VELTO_LIBSTB_FUNCTIONS(VELTO_ON_DEMAND_BIND)
            return nullptr;
        });
    return api;
}

}  // namespace
}  // namespace velto::packager

// The accessor is named in full because the expansion stands at global scope.
#define VELTO_STB_FORWARD(...) VELTO_ON_DEMAND_FORWARD(velto::packager::stb, __VA_ARGS__)
// Expanded outside the namespace because the stb headers declare these functions globally. The
// hidden visibility still in force here keeps the names from being exported from the binary.
VELTO_LIBSTB_FUNCTIONS(VELTO_STB_FORWARD)
#pragma GCC visibility pop
