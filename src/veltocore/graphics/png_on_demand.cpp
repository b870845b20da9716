// libpng opened on first use (veltobase/library_on_demand.hpp): only a picture written to a PNG
// file needs it.
#include "veltobase/library_on_demand.hpp"

#pragma GCC visibility push(hidden)
#include <png.h>

// X(return type, name, (parameters), (arguments)); png_longjmp, which does not return, apart.
#define VELTO_LIBPNG_FUNCTIONS(X)                                                              \
    X(png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))              \
    X(png_structp, png_create_write_struct,                                                    \
      (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn,              \
       png_error_ptr warn_fn),                                                                 \
      (user_png_ver, error_ptr, error_fn, warn_fn))                                            \
    X(void, png_destroy_write_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr),     \
      (png_ptr_ptr, info_ptr_ptr))                                                             \
    X(png_voidp, png_get_error_ptr, (png_const_structrp png_ptr), (png_ptr))                   \
    X(png_voidp, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))                      \
    X(void, png_set_IHDR,                                                                      \
      (png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height, \
       int bit_depth, int color_type, int interlace_method, int compression_method,            \
       int filter_method),                                                                     \
      (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method,              \
       compression_method, filter_method))                                                     \
    X(jmp_buf*, png_set_longjmp_fn,                                                            \
      (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size),                 \
      (png_ptr, longjmp_fn, jmp_buf_size))                                                     \
    X(void, png_set_write_fn,                                                                  \
      (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn,                       \
       png_flush_ptr output_flush_fn),                                                         \
      (png_ptr, io_ptr, write_data_fn, output_flush_fn))                                       \
    X(void, png_write_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))   \
    X(void, png_write_info, (png_structrp png_ptr, png_const_inforp info_ptr),                 \
      (png_ptr, info_ptr))                                                                     \
    X(void, png_write_row, (png_structrp png_ptr, png_const_bytep row), (png_ptr, row))

namespace velto::core {
namespace {

// One function pointer per entry of the list, plus png_longjmp, which is written by hand here, in
// the binding and in the forwarding. A libpng function newly called elsewhere in the program needs
// an entry in the list. png_set_longjmp_fn is there because the png_jmpbuf macro expands to a call
// of it, though callers do not name it.
struct PngApi {
    VELTO_LIBPNG_FUNCTIONS(VELTO_ON_DEMAND_MEMBER)
    void (*png_longjmp)(png_const_structrp, int) = nullptr;
};

// The function-local static is initialised by the first call, and C++ makes concurrent first
// callers wait for it. Later calls return the same table.
const PngApi& png() {
    // The number in the library name is its binary interface, so it has to agree with the png.h
    // included above, from which the pointer types and the callers' constants come.
    static const PngApi api = open_on_demand<PngApi>(
        "libpng16.so.16", [](const SharedLibrary& library, PngApi& api) -> const char* {
            // The same list that declared the members binds them, so the two cannot drift apart;
            // only png_longjmp has to be kept in step by hand.
            VELTO_LIBPNG_FUNCTIONS(VELTO_ON_DEMAND_BIND)
            VELTO_BIND_LIBRARY_FUNCTION(png_longjmp)
            return nullptr;
        });
    return api;
}

}  // namespace
}  // namespace velto::core

// Expanded at global scope because these stand in for libpng's own C functions: code such as the
// PNG encoder calls the usual names and reaches the real library through png(). The hidden
// visibility set before png.h keeps these definitions from being exported under libpng's names.
#define VELTO_PNG_FORWARD(...) VELTO_ON_DEMAND_FORWARD(velto::core::png, __VA_ARGS__)
VELTO_LIBPNG_FUNCTIONS(VELTO_PNG_FORWARD)

extern "C" void png_longjmp(png_const_structrp png_ptr, int val) {
    // An error handler that calls png_longjmp passes through here on its way to the setjmp point.
    velto::core::png().png_longjmp(png_ptr, val);
    // The real function never comes back, and png.h declares this one as not returning, so the
    // compiler is told that the end is not reached.
    __builtin_unreachable();
}
#pragma GCC visibility pop
