#include "veltogfx/engine/texture_store.hpp"

#include "veltobase/log.hpp"

namespace velto::gfx {

std::optional<TextureHandle> TextureStore::take(Textures& textures, std::string_view name) {
    const auto found = textures.find(name);
    if (found == textures.end()) return std::nullopt;
    const TextureHandle texture = found->second;
    textures.erase(found);
    return texture;
}

void TextureStore::insert_pixels(Renderer& renderer, std::string name, ImageData image) {
    drop_sprite_texture(renderer, name);
    images_.insert_or_assign(std::move(name), std::move(image));
}

void TextureStore::insert_gpu_image(Renderer& renderer, std::string name, TextureHandle texture,
                                    std::uint32_t width, std::uint32_t height) {
    drop_sprite_texture(renderer, name);
    if (const auto target = take(render_targets_, name)) renderer.free_texture(*target);
    sprite_textures_.insert_or_assign(name, texture);
    images_.insert_or_assign(std::move(name), ImageData{{}, width, height, width, height});
}

void TextureStore::free(Renderer& renderer, std::string_view name) {
    drop_sprite_texture(renderer, name);
    if (const auto target = take(render_targets_, name)) renderer.free_texture(*target);
    if (const auto found = images_.find(name); found != images_.end()) images_.erase(found);
}

void TextureStore::drop_sprite_texture(Renderer& renderer, std::string_view name) {
    if (const auto texture = take(sprite_textures_, name)) renderer.free_texture(*texture);
}

const std::string* TextureStore::slot_name(std::uint8_t slot) const {
    return slots_[slot] ? &*slots_[slot] : nullptr;
}

const ImageData* TextureStore::image(std::string_view name) const {
    const auto found = images_.find(name);
    return found == images_.end() ? nullptr : &found->second;
}

std::vector<std::string> TextureStore::image_names() const {
    std::vector<std::string> names;
    names.reserve(images_.size());
    for (const auto& [name, image] : images_) names.push_back(name);
    return names;
}

std::optional<TextureHandle> TextureStore::sprite_texture(std::string_view name) const {
    const auto found = sprite_textures_.find(name);
    if (found == sprite_textures_.end()) return std::nullopt;
    return found->second;
}

std::optional<TextureHandle> TextureStore::render_target(std::string_view name) const {
    const auto found = render_targets_.find(name);
    if (found == render_targets_.end()) return std::nullopt;
    return found->second;
}

std::optional<TextureHandle> TextureStore::ensure_sprite_texture(Renderer& renderer,
                                                                 std::string_view name) {
    if (const auto existing = sprite_texture(name)) return existing;
    const ImageData* data = image(name);
    if (data == nullptr) return std::nullopt;
    Result<TextureHandle> texture =
        renderer.texture_from_pixels(data->width, data->height, data->pixels);
    if (!texture) return std::nullopt;
    sprite_textures_.emplace(std::string(name), *texture);
    return *texture;
}

std::optional<TextureHandle> TextureStore::ensure_render_target(Renderer& renderer,
                                                                std::string_view name) {
    if (const auto existing = render_target(name)) return existing;
    const ImageData* data = image(name);
    if (data == nullptr) return std::nullopt;
    Result<TextureHandle> target = renderer.clear_rt(data->width, data->height);
    if (!target) {
        log::error("veltogfx::texture_store",
                   "[veltogfx] Failed to create render target for image '" + std::string(name) +
                       "': " + target.error());
        return std::nullopt;
    }
    // An image that exists only on the GPU has no pixels to start from; the target stays clear.
    (void)renderer.update_texture(*target, data->pixels, data->width * 4);
    render_targets_.emplace(std::string(name), *target);
    return *target;
}

}  // namespace velto::gfx
