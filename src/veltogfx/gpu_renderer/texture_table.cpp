#include "veltogfx/gpu_renderer/texture_table.hpp"

#include <algorithm>

namespace velto::gfx::gpu_renderer {
namespace {

template <typename Map>
auto* find_in(Map& map, TextureHandle id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

TextureRecord* TextureTable::plain(TextureHandle id) {
    return find_in(textures, id);
}

const TextureRecord* TextureTable::plain(TextureHandle id) const {
    return find_in(textures, id);
}

SplitTextureRecord* TextureTable::split(TextureHandle id) {
    return find_in(split_textures, id);
}

const SplitTextureRecord* TextureTable::split(TextureHandle id) const {
    return find_in(split_textures, id);
}

std::vector<TexturePiece> split_layout(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t max_edge) {
    std::vector<TexturePiece> pieces;
    const auto columns =
        static_cast<std::uint32_t>((std::uint64_t{width} + max_edge - 1) / max_edge);
    const auto rows = static_cast<std::uint32_t>((std::uint64_t{height} + max_edge - 1) / max_edge);
    pieces.reserve(std::size_t{columns} * rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            const std::uint32_t x = column * max_edge;
            const std::uint32_t y = row * max_edge;
            pieces.push_back(
                {{}, x, y, std::min(max_edge, width - x), std::min(max_edge, height - y)});
        }
    }
    return pieces;
}

}  // namespace velto::gfx::gpu_renderer
