// The image commands: LoadTexture to SetRenderTarget and PutImage to ToSpriteSheet. Loads and
// creations answer ResourceLoaded (or an Error); GetImage and ToSpriteSheet answer only when they
// made an image; the rest never answer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/put_image.hpp"
#include "veltogfx/engine/request_replies.hpp"

namespace velto::gfx::command_handlers {

namespace {

namespace ev = gfxproto::event;
using Reply = std::optional<gfxproto::GfxEvent>;

using replies::UploadTexts;

// Takes the name by value, so callers move it in and must be done with it by then.
Reply loaded(std::string name, std::uint32_t width, std::uint32_t height) {
    return ev::ResourceLoaded{std::move(name), width, height};
}

// The shared path of both uploads: decode the data, or answer from the stored picture when only
// its key came and it is the same content.
Reply load_upload(GfxEngine& engine, const UploadTexts& texts, std::string& name,
                  std::optional<std::string>& data, std::optional<std::string>& hash,
                  std::optional<std::uint32_t> frame_width,
                  std::optional<std::uint32_t> frame_height) {
    // Data wins over the key: when both came, the data is decoded and the key only goes along to
    // be stored with it. An empty optional, not an empty string, means that no data was sent.
    if (data) {
        Result<Size> size =
            engine.textures().load_image(engine.renderer(), engine.image_decoder(), name, *data,
                                         frame_width, frame_height, std::move(hash));
        // The name is moved only on success, since the error text still needs it.
        if (!size) return replies::upload_failed(texts, name, size.error());
        return loaded(std::move(name), size->width, size->height);
    }
    // Without data, a picture stored under this name may answer instead. No key at all accepts
    // whatever is stored there; a key must equal the stored one, so a picture kept under an old
    // key is not mistaken for the new content.
    if (const ImageData* image = engine.textures().image(name)) {
        if (!hash || image->content_key == hash) {
            return loaded(std::move(name), image->width, image->height);
        }
    }
    // Reached when the name is unknown as well as when the stored key differs. The key goes back
    // in the answer, so the sender can tell which content is still wanted.
    if (hash) return ev::CacheMiss{std::move(*hash)};
    return replies::upload_without_data(texts, name);
}

// Empty when the size is acceptable, otherwise the finished Error. The sizes are 64-bit so that a
// caller can pass a computed width before narrowing it.
Reply refuse_size(std::string_view operation, std::string_view name, std::uint64_t width,
                  std::uint64_t height) {
    return replies::refuse_image_size(operation, name, width, height);
}

}  // namespace

// A plain texture has no frames, so both frame sizes stay empty.
Reply run(GfxEngine& engine, gfxproto::LoadTexture& load) {
    return load_upload(engine, replies::kTexture, load.name, load.data, load.hash, std::nullopt,
                       std::nullopt);
}

// Differs from LoadTexture only in its error texts and in passing the frame size on.
Reply run(GfxEngine& engine, gfxproto::LoadSpriteSheet& load) {
    return load_upload(engine, replies::kSpriteSheet, load.name, load.data, load.hash,
                       load.frame_width, load.frame_height);
}

// Builds a picture of one colour in memory and stores it as an upload would be. The size is
// checked first, because the buffer below is allocated from it.
Reply run(GfxEngine& engine, gfxproto::CreateTexture& create) {
    if (Reply refused = refuse_size("CreateTexture", create.name, create.width, create.height)) {
        return refused;
    }
    const std::uint32_t color = engine.palette().lookup(create.color);
    ImageData image{{}, create.width, create.height, std::nullopt, std::nullopt, std::nullopt};
    // Four bytes a pixel, multiplied as size_t rather than in 32 bits: 64 by 32 gives 8192 bytes.
    image.pixels.resize(std::size_t{create.width} * create.height * 4);
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
        std::memcpy(image.pixels.data() + at, &color, 4);  // little-endian: red first
    }
    // The store gets the name unmoved, because the answer below takes it.
    engine.textures().insert_pixels(engine.renderer(), create.name, std::move(image));
    return loaded(std::move(create.name), create.width, create.height);
}

// Sprites showing the texture are disabled first, while it still exists, so that none is left
// enabled on a freed one.
Reply run(GfxEngine& engine, gfxproto::FreeTexture& free) {
    engine.disable_sprites_showing(free.name);
    engine.textures().free(engine.renderer(), free.name);
    return std::nullopt;
}

// Edits the stored picture in place and leaves its pixels alone; an unknown name is ignored.
Reply run(GfxEngine& engine, gfxproto::SetTextureFrameSize& frame) {
    if (ImageData* image = engine.textures().image(frame.name)) {
        image->frame_width = frame.frame_width;
        image->frame_height = frame.frame_height;
    }
    return std::nullopt;
}

// Takes effect only with both a name and a layer, and only for layer numbers from 100 up: 100 is
// bound to the texture, 99 is ignored.
Reply run(GfxEngine& engine, gfxproto::SetRenderTarget& target) {
    if (target.name && target.layer && *target.layer > 99) {
        engine.textures().bind_slot(*target.layer, std::move(*target.name));
    }
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::PutImage& put) {
    put_image(engine, put);
    return std::nullopt;
}

// Copies a rectangle of a layer's front texture into a new image on the GPU. The corners may come
// in either order. The far edge is not included: x1 = 30 and x2 = 10 give left 10 and width 20, so
// columns 10 to 29.
Reply run(GfxEngine& engine, gfxproto::GetImage& get) {
    const LayerId layer = get.layer.value_or(engine.layers().current_layer());
    const auto front = engine.layers().front_texture(layer);
    const std::int64_t left = std::min(get.x1, get.x2);
    const std::int64_t top = std::min(get.y1, get.y2);
    // Widened before subtracting, so that corners far apart cannot overflow.
    const std::int64_t width = std::abs(std::int64_t{get.x1} - get.x2);
    const std::int64_t height = std::abs(std::int64_t{get.y1} - get.y2);
    // A rectangle starting left of or above the texture cannot be copied.
    if (width == 0 || height == 0 || !front || left < 0 || top < 0) return std::nullopt;
    // The test above has ruled out negative corners and empty sides, so these casts keep their
    // values.
    const TextureRegion region{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                               static_cast<std::uint32_t>(width),
                               static_cast<std::uint32_t>(height)};
    Result<TextureHandle> copy = engine.renderer().copy_texture_region(*front, region);
    // A failed copy is as silent as an empty rectangle, and nothing is stored under the name.
    if (!copy) return std::nullopt;
    engine.textures().insert_gpu_image(engine.renderer(), get.name, *copy, region.width,
                                       region.height);
    return loaded(std::move(get.name), region.width, region.height);
}

// White text on transparent pixels; a text that renders to nothing stores one clear pixel.
Reply run(GfxEngine& engine, gfxproto::TextToImage& text) {
    TextImage image = replies::text_image(engine.text(), text, engine.current_font_name());
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    // Stored without a frame size, replacing nothing but what the store holds under this name.
    engine.textures().insert_pixels(engine.renderer(), text.name,
                                    ImageData{std::move(image.pixels), width, height, std::nullopt,
                                              std::nullopt, std::nullopt});
    return loaded(std::move(text.name), width, height);
}

// Lays the source images side by side in one row of equal cells. The first image sets the cell
// size and must exist; three sources, the first 16 by 8, make a sheet of 48 by 8 with frames of 16
// by 8.
Reply run(GfxEngine& engine, gfxproto::ToSpriteSheet& sheet) {
    TextureStore& textures = engine.textures();
    if (sheet.source_images.empty()) return std::nullopt;
    const ImageData* first = textures.image(sheet.source_images.front());
    if (first == nullptr) return std::nullopt;
    const std::uint32_t cell_width = first->width;
    const std::uint32_t cell_height = first->height;
    // Computed in 64 bits and checked before it is narrowed, so that a long list cannot wrap round
    // to a small width.
    const std::uint64_t sheet_width = std::uint64_t{cell_width} * sheet.source_images.size();
    if (Reply refused = refuse_size("ToSpriteSheet", sheet.output_name, sheet_width, cell_height)) {
        return refused;
    }
    const auto width = static_cast<std::uint32_t>(sheet_width);
    ImageData out{{}, width, cell_height, cell_width, cell_height, std::nullopt};
    // Zeroed so that whatever the copies below leave out stays transparent.
    out.pixels.assign(std::size_t{width} * cell_height * 4, 0);
    for (std::size_t i = 0; i < sheet.source_images.size(); ++i) {
        const ImageData* source = textures.image(sheet.source_images[i]);
        // A missing source, or one with no pixels in memory, keeps its cell empty; the later
        // images do not move up.
        if (source == nullptr || source->pixels.empty()) continue;
        // A larger source is cut at the right and bottom, a smaller one sits at the top left of
        // its cell.
        const std::size_t rows = std::min(source->height, cell_height);
        const std::size_t row_bytes = std::size_t{std::min(source->width, cell_width)} * 4;
        for (std::size_t y = 0; y < rows; ++y) {
            // The sheet and the source have different row lengths, hence a copy per row. With a
            // sheet 48 wide and cells of 16, row 1 of cell 2 starts at (48 + 32) * 4 = byte 320.
            std::memcpy(out.pixels.data() + (y * width + i * cell_width) * 4,
                        source->pixels.data() + y * source->width * 4, row_bytes);
        }
    }
    // Stored after the last source is read, so the output may carry the name of one of its
    // sources.
    textures.insert_pixels(engine.renderer(), sheet.output_name, std::move(out));
    return loaded(std::move(sheet.output_name), width, cell_height);
}

}  // namespace velto::gfx::command_handlers
