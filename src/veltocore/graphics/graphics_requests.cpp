// The graphics bus's uploads and other blocking requests: each is sent with its own one-slot
// reply and the single reply judged. An upload whose content key the engine's manifest listed
// goes without its data first; a CacheMiss answer brings exactly one resend with the data.
#include "veltocache/content_key.hpp"
#include "veltocore/graphics/graphics_bus.hpp"

namespace velto::core {

namespace ev = gfxproto::event;

namespace {

// Marks the second request in an error text: "LoadTexture retry" shows that the odd reply came to
// the resend and not to the first attempt.
std::string retry_name(std::string_view operation) {
    return std::string(operation) + " retry";
}

// The texts shared by every request: an Error's message, or the unexpected-reply text.
Status refuse(const gfxproto::GfxEvent& reply, std::string_view operation) {
    if (const auto* error = std::get_if<ev::Error>(&reply)) return make_error(error->message);
    return make_error(gfxproto::unexpected_response(operation, reply));
}

// The reply names the requested resource (a load, TEXTTOIMAGE, TOSPRITESHEET).
const ev::ResourceLoaded* loaded_as(const gfxproto::GfxEvent& reply, std::string_view name) {
    // A ResourceLoaded under another name gives null too, and the callers then refuse it as
    // unexpected. The pointer leads into `reply` and is good only as long as that event lives.
    const auto* loaded = std::get_if<ev::ResourceLoaded>(&reply);
    return loaded != nullptr && loaded->name == name ? loaded : nullptr;
}

// The first reply to a load, and the replies to TextToImage and ToSpriteSheet, come through here;
// the resend and the shader requests use refuse directly, where WindowClosed has no text of its
// own.
Status refuse_or_closed(const gfxproto::GfxEvent& reply, std::string_view operation) {
    if (std::holds_alternative<ev::WindowClosed>(reply)) return make_error("Window closed");
    return refuse(reply, operation);
}

// LoadTexture, LoadFont and LoadSpriteSheet share their upload fields.
template <typename Upload>
Status send_upload(GraphicsBus& bus, Upload command, std::string data, bool data_first,
                   bool resend_on_miss, std::string_view operation) {
    // Copied rather than moved, because a resend needs the data again. When the engine is thought
    // to hold the asset, the field stays unset and the key goes alone.
    if (data_first) command.data = data;
    const std::string name = command.name;
    // The command is passed as a copy, since a resend uses its name, key and slot once more.
    Result<gfxproto::GfxEvent> reply = bus.send_and_wait(command);
    if (!reply) return std::move(reply).take_error();
    if (loaded_as(*reply, name)) return ok_status();
    // For a listed key the path is: key alone, CacheMiss, then the same command with its data.
    // Without resend_on_miss, or on any other reply, the upload ends here with an error.
    if (!resend_on_miss || !std::holds_alternative<ev::CacheMiss>(*reply))
        return refuse_or_closed(*reply, operation);
    command.data = std::move(data);
    // A second CacheMiss is not looked for; it ends in refuse like any unexpected reply, so the
    // exchange cannot loop.
    Result<gfxproto::GfxEvent> retry = bus.send_and_wait(std::move(command));
    if (!retry) return std::move(retry).take_error();
    // The resend may be answered under any name.
    if (std::holds_alternative<ev::ResourceLoaded>(*retry)) return ok_status();
    return refuse(*retry, retry_name(operation));
}

template <typename Upload>
Status upload_file(GraphicsBus& bus, std::string name, std::string data,
                   std::optional<std::uint8_t> slot, std::string_view operation) {
    Upload command;
    command.name = std::move(name);
    // The key is worked out from the Base64 text before `data` is moved on. It may be absent; then
    // `held` is false and the data goes with the first request.
    command.hash = cache::content_key_of_base64(data);
    command.slot = slot;
    // The manifest is what the engine listed when a window was made and may no longer match what
    // it holds, which is why a CacheMiss is answered with the data. The flag is computed in its
    // own statement because the call below moves the command.
    const bool held = command.hash && bus.asset_cache().contains(*command.hash);
    return send_upload(bus, std::move(command), std::move(data), !held, true, operation);
}

}  // namespace

Status GraphicsBus::load_texture(std::string name, std::string data) {
    // The resend is allowed here even when the data went out first, which differs from
    // load_sprite_sheet.
    return upload_file<gfxproto::LoadTexture>(*this, std::move(name), std::move(data), upload_slot_,
                                              "LoadTexture");
}

Status GraphicsBus::load_font(std::string name, std::string data) {
    return upload_file<gfxproto::LoadFont>(*this, std::move(name), std::move(data), upload_slot_,
                                           "LoadFont");
}

// Fills the command itself instead of using upload_file, because a sheet also carries its frame
// size and may bring a ready key.
Status GraphicsBus::load_sprite_sheet(std::string name, std::string data, std::uint32_t frame_width,
                                      std::uint32_t frame_height, std::optional<std::string> key) {
    gfxproto::LoadSpriteSheet command;
    command.name = std::move(name);
    command.frame_width = frame_width;
    command.frame_height = frame_height;
    // A key from the caller is used as given and spares the hashing; create_map passes none, so
    // there the key comes from the data.
    command.hash = key ? std::move(key) : cache::content_key_of_base64(data);
    command.slot = upload_slot_;
    // `held` decides two things below: whether the data is left out at first, and whether a
    // CacheMiss may bring a resend.
    const bool held = command.hash && asset_cache_.contains(*command.hash);
    // Sent with its data, a CacheMiss makes no sense and is refused as unexpected.
    return send_upload(*this, std::move(command), std::move(data), !held, held, "LoadSpriteSheet");
}

Result<ImageSize> GraphicsBus::text_to_image(std::string text, std::string name,
                                             std::uint32_t font_size,
                                             std::optional<std::string> font_name) {
    // `name` is copied into the request while the other arguments are moved, because the reply is
    // compared with it afterwards.
    Result<gfxproto::GfxEvent> reply = send_and_wait(
        gfxproto::TextToImage{std::move(text), name, std::move(font_name), font_size});
    if (!reply) return std::move(reply).take_error();
    // Each dimension falls back on its own: at font size 16, a reply with only a width of 120
    // gives 120 x 16.
    if (const ev::ResourceLoaded* loaded = loaded_as(*reply, name))
        return ImageSize{loaded->width.value_or(font_size), loaded->height.value_or(font_size)};
    // take_error needs no check before it, because refuse_or_closed returns an error on every
    // path; a success path added there would break this call.
    return refuse_or_closed(*reply, "TextToImage").take_error();
}

Result<ImageSize> GraphicsBus::to_sprite_sheet(std::string output_name,
                                               std::vector<std::string> source_images) {
    // The output name is copied, not moved, as the reply must name the same resource.
    Result<gfxproto::GfxEvent> reply =
        send_and_wait(gfxproto::ToSpriteSheet{output_name, std::move(source_images)});
    if (!reply) return std::move(reply).take_error();
    if (const ev::ResourceLoaded* loaded = loaded_as(*reply, output_name))
        return ImageSize{loaded->width.value_or(0), loaded->height.value_or(0)};
    return refuse_or_closed(*reply, "ToSpriteSheet").take_error();
}

namespace {

// The shader requests succeed on Ack only; WindowClosed is one more unexpected reply.
Status acknowledged(GraphicsBus& bus, gfxproto::GfxCommand command, std::string_view operation) {
    // The caller waits for the engine's verdict, so the message of an Error reply comes back from
    // the very call that caused it.
    Result<gfxproto::GfxEvent> reply = bus.send_and_wait(std::move(command));
    if (!reply) return std::move(reply).take_error();
    if (std::holds_alternative<ev::Ack>(*reply)) return ok_status();
    return refuse(*reply, operation);
}

}  // namespace

Status GraphicsBus::create_shader(std::string name, std::string wgsl,
                                  std::map<std::string, std::uint32_t> param_slots,
                                  std::map<std::string, std::uint32_t> image_bindings,
                                  gfxproto::FloatParams defaults) {
    // The CompiledShader overload ends here as well, so both forms send the same request and
    // accept the same replies.
    return acknowledged(
        *this,
        gfxproto::CreateShader{std::move(name), std::move(wgsl), std::move(param_slots),
                               std::move(image_bindings), std::move(defaults)},
        "CreateShader");
}

// An empty `shader` travels in the same request as a name does, so taking a shader off also waits
// for its Ack.
Status GraphicsBus::set_layer_shader(std::uint8_t id, std::optional<std::string> shader,
                                     gfxproto::FloatParams params,
                                     gfxproto::ImageParams image_params) {
    return acknowledged(
        *this,
        gfxproto::SetLayerShader{id, std::move(shader), std::move(params), std::move(image_params)},
        "SetLayerShader");
}

// Works as set_layer_shader does, but sprite ids are 16 bits wide where layer ids have 8.
Status GraphicsBus::set_sprite_shader(std::uint16_t id, std::optional<std::string> shader,
                                      gfxproto::FloatParams params,
                                      gfxproto::ImageParams image_params) {
    return acknowledged(*this,
                        gfxproto::SetSpriteShader{id, std::move(shader), std::move(params),
                                                  std::move(image_params)},
                        "SetSpriteShader");
}

}  // namespace velto::core
