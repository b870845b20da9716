// Fuzzes the Aseprite reader and the sheet it assembles: any bytes give a sheet within the pixel
// cap or one of the reader's error texts, never a crash, a read past the buffer or a huge
// allocation.
#include <cstdint>
#include <span>

#include "veltocore/graphics/aseprite_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sheet = velto::core::assemble_aseprite_sheet(std::span(data, size));
    if (sheet.ok()) {
        if (sheet->frames == 0) __builtin_trap();
        if (std::uint64_t{sheet->frame_width} * sheet->frames * sheet->frame_height >
            velto::core::kMaxAsepritePixels)
            __builtin_trap();
    } else if (!sheet.error().starts_with("Cannot parse ASE file: ") &&
               sheet.error() != "ASE file has no frames" &&
               !sheet.error().starts_with("Failed to copy frame ") &&
               !sheet.error().starts_with("Cannot encode PNG: ")) {
        __builtin_trap();
    }
    return 0;
}
