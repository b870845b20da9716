// The exit confirmation's picture (tools/exit_picture/make_exit_picture.py draws it).
#include "veltobase/embedded_file.hpp"
#include "veltogfx/engine/text_renderer/dialogs.hpp"

VELTO_EMBED(velto_exit_picture, VELTO_EXIT_PICTURE)

namespace velto::gfx {

std::span<const std::uint8_t> exit_picture_png() {
    return embedded_bytes(velto_exit_picture_begin, velto_exit_picture_end);
}

}  // namespace velto::gfx
