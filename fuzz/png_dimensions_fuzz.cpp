// Fuzzes the PNG header reader on any text, and on the Base64 of any bytes: the size comes only
// from a header with the PNG signature and an IHDR chunk.
#include <cstdint>
#include <string_view>

#include "veltocache/base64.hpp"
#include "veltocore/graphics/png_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)velto::core::png_dimensions(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto dims =
        velto::core::png_dimensions(velto::cache::base64_encode(std::span(data, size)));
    if (dims && (size < 24 || data[0] != 0x89 || data[12] != 'I')) __builtin_trap();
    return 0;
}
