/*
 * Keeps images, sprite textures and render targets in maps that share one upper-cased name. New
 * pixels drop the sprite texture made from the old ones, and the ensure methods build textures
 * from the CPU copy when they are next asked for. The maps hold plain handles, so whoever takes
 * one out must pass it to the renderer's free_texture.
 */
#include "veltogfx/engine/texture_store.hpp"

#include <algorithm>
#include <climits>

#include "veltobase/log.hpp"
#include "veltobase/unicode_case.hpp"

namespace velto::gfx {

namespace {

// Spares the common case a conversion: \"SKY_1\" is already folded, \"Sky\" is not. Any byte from
// 0x80 up counts as needing it, even in a name that is already upper case.
bool needs_folding(std::string_view name) {
    for (const char c : name) {
        // Plain char may be signed, and a negative value would fail the test for 0x80.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (byte >= 'a' && byte <= 'z')) return true;
    }
    return false;
}

}  // namespace

std::string fold_image_name(std::string_view name) {
    return needs_folding(name) ? unicode::to_upper(name) : std::string(name);
}

// When nothing needs folding, view_ borrows the caller's characters, so the Key must not outlive
// `name`. Otherwise it points into folded_, and a copied Key would still point into the original.
TextureStore::Key::Key(std::string_view name) {
    if (!needs_folding(name)) {
        view_ = name;
        return;
    }
    folded_ = unicode::to_upper(name);
    view_ = folded_;
}

// Removes the entry and hands over its handle without freeing the texture. The name must already
// be folded, since the map is searched with it as it stands.
std::optional<TextureHandle> TextureStore::take(Textures& textures, std::string_view name) {
    const auto found = textures.find(name);
    if (found == textures.end()) return std::nullopt;
    const TextureHandle texture = found->second;
    textures.erase(found);
    return texture;
}

Size frame_size(const ImageData& image) {
    // A cell of no width or wider than the image is the image's whole width.
    const std::uint32_t width = image.frame_width.value_or(image.width);
    return {width != 0 && width <= image.width ? width : image.width,
            image.frame_height.value_or(image.height)};
}

// For an image 64 wide with 16 x 16 cells, frame 6 lies in column 2 of row 1, at (32, 16). Frames
// past the image's height are not refused.
SourceRect frame_rect(const ImageData& image, std::uint32_t frame) {
    const auto [fw, fh] = frame_size(image);
    // The cell width is 0 only for an image of width 0; one column then keeps the divisions below
    // defined. Otherwise the cell is no wider than the image, so there is at least one column.
    const std::uint32_t columns = fw == 0 ? 1 : image.width / fw;
    const std::uint64_t x = std::uint64_t{fw} * (frame % columns);
    const std::uint64_t y = std::uint64_t{fh} * (frame / columns);
    // Coordinates beyond i32 lie outside every texture; keep them there without wrapping.
    const auto clamp = [](std::uint64_t v) {
        return static_cast<std::int32_t>(std::min<std::uint64_t>(v, INT32_MAX));
    };
    return SourceRect{clamp(x), clamp(y), fw, fh};
}

Result<Size> TextureStore::load_image(Renderer& renderer, ImageDecoder decoder, std::string name,
                                      std::string_view text,
                                      std::optional<std::uint32_t> frame_width,
                                      std::optional<std::uint32_t> frame_height,
                                      std::optional<std::string> content_key) {
    Result<DecodedImage> decoded = decode_image_text(text, decoder);
    // A failed decode returns before anything is stored, so an earlier image of that name stays.
    if (!decoded) return std::move(decoded).take_error();
    const Size size{decoded->width, decoded->height};
    insert_pixels(renderer, std::move(name),
                  ImageData{std::move(decoded->pixels), size.width, size.height, frame_width,
                            frame_height, std::move(content_key)});
    return size;
}

void TextureStore::insert_pixels(Renderer& renderer, std::string name, ImageData image) {
    // The key may borrow from `name`, so `name` must not be moved from while the key is in use.
    const Key key(name);
    drop_sprite_texture(renderer, key.view());
    images_.insert_or_assign(key.text(), std::move(image));
}

// The store takes over `texture`, which must not be one it already holds under this name, as that
// one is freed first. The old render target goes too, because lookups that prefer it would keep
// showing the former picture.
void TextureStore::insert_gpu_image(Renderer& renderer, std::string name, TextureHandle texture,
                                    std::uint32_t width, std::uint32_t height) {
    const Key key(name);
    drop_sprite_texture(renderer, key.view());
    if (const auto target = take(render_targets_, key.view())) renderer.free_texture(*target);
    sprite_textures_.insert_or_assign(key.text(), texture);
    images_.insert_or_assign(key.text(), ImageData{{}, width, height, width, height, std::nullopt});
}

void TextureStore::free(Renderer& renderer, std::string_view name) {
    const Key key(name);
    drop_sprite_texture(renderer, key.view());
    if (const auto target = take(render_targets_, key.view())) renderer.free_texture(*target);
    if (const auto found = images_.find(key.view()); found != images_.end()) images_.erase(found);
}

void TextureStore::drop_sprite_texture(Renderer& renderer, std::string_view name) {
    if (const auto texture = take(sprite_textures_, Key(name).view()))
        renderer.free_texture(*texture);
}

// The image need not exist yet. The slot number has 8 bits and the array 256 entries, so no slot
// is out of range.
void TextureStore::bind_slot(std::uint8_t slot, std::string name) {
    slots_[slot] = Key(name).text();
}

const std::string* TextureStore::slot_name(std::uint8_t slot) const {
    return slots_[slot] ? &*slots_[slot] : nullptr;
}

// The pointer stays good while other images are added, since std::map does not move its entries,
// but not after this image is freed.
const ImageData* TextureStore::image(std::string_view name) const {
    const auto found = images_.find(Key(name).view());
    return found == images_.end() ? nullptr : &found->second;
}

ImageData* TextureStore::image(std::string_view name) {
    const auto found = images_.find(Key(name).view());
    return found == images_.end() ? nullptr : &found->second;
}

std::vector<std::string> TextureStore::image_names() const {
    std::vector<std::string> names;
    names.reserve(images_.size());
    for (const auto& [name, image] : images_) names.push_back(name);
    return names;
}

std::optional<TextureHandle> TextureStore::sprite_texture(std::string_view name) const {
    const auto found = sprite_textures_.find(Key(name).view());
    if (found == sprite_textures_.end()) return std::nullopt;
    return found->second;
}

std::optional<TextureHandle> TextureStore::render_target(std::string_view name) const {
    const auto found = render_targets_.find(Key(name).view());
    if (found == render_targets_.end()) return std::nullopt;
    return found->second;
}

std::optional<TextureHandle> TextureStore::ensure_sprite_texture(Renderer& renderer,
                                                                 std::string_view name) {
    // An existing texture is returned without looking at the pixels, so a change to the pixels
    // shows only after drop_sprite_texture.
    if (const auto existing = sprite_texture(name)) return existing;
    const ImageData* data = image(name);
    if (data == nullptr) return std::nullopt;
    Result<TextureHandle> texture =
        renderer.texture_from_pixels(data->width, data->height, data->pixels);
    if (!texture) return std::nullopt;
    sprite_textures_.emplace(Key(name).text(), *texture);
    return *texture;
}

std::optional<TextureHandle> TextureStore::ensure_render_target(Renderer& renderer,
                                                                std::string_view name) {
    // An existing target is returned untouched; uploading the pixels again would wipe what has
    // been drawn into it.
    if (const auto existing = render_target(name)) return existing;
    const ImageData* data = image(name);
    if (data == nullptr) return std::nullopt;
    // The target starts out clear and then receives the image's pixels, in rows of width * 4
    // bytes.
    Result<TextureHandle> target = renderer.clear_rt(data->width, data->height);
    if (!target) {
        log::error("veltogfx::texture_store",
                   "[veltogfx] Failed to create render target for image '" + std::string(name) +
                       "': " + target.error());
        return std::nullopt;
    }
    // An image that exists only on the GPU has no pixels to start from; the target stays clear.
    (void)renderer.update_texture(*target, data->pixels, data->width * 4);
    render_targets_.emplace(Key(name).text(), *target);
    return *target;
}

}  // namespace velto::gfx
