// The bus's uploads and other blocking requests on a scripted host: what each sends, when it
// sends again, and how each reply is judged.
#include <gtest/gtest.h>

#include "memory_files.hpp"
#include "scripted_host.hpp"
#include "veltocache/base64.hpp"
#include "veltocache/content_key.hpp"
#include "veltocore/graphics/graphics_bus.hpp"

namespace velto::core::testing {
namespace {

namespace ev = gfxproto::event;
using Reply = ScriptedGraphicsHost::Reply;

// Runs each request against scripted replies and compares two results: the Status or size that
// comes back, and the exact requests the host received. The upload tests share one picture, and
// the bus's asset cache decides whether the first request carries its data or just its content
// key. A CacheMiss reply can then lead to a second request with the data. Textures and fonts go
// through one shared table, while sprite sheets have their own because they resend under a
// narrower rule. The remaining tests send a single request and check how its reply is judged.
const std::string kBytes = "picture bytes";
const std::string kData = cache::base64_encode(
    std::span(reinterpret_cast<const std::uint8_t*>(kBytes.data()), kBytes.size()));
// Taken from the raw bytes, not from the base64 text. The bus is handed only kData, so it has to
// decode it before hashing to arrive at this key. Both constants are computed from kBytes at
// startup and must stay below it.
const std::string kKey = cache::content_key(kBytes);

// What one upload request carried.
struct Sent {
    // Whether the data was present; uploads_of checks its content.
    bool data = false;
    std::optional<std::string> hash;
    // Lets a whole list be compared at once, which also checks the number and order of the
    // requests.
    bool operator==(const Sent&) const = default;
};

struct UploadCase {
    const char* label;
    // True when the asset cache lists kKey before the upload starts.
    bool in_manifest;
    // Used up in order, one for each request the upload makes.
    std::vector<Reply> replies;
    std::vector<Sent> sent;
    std::string error;  // empty: success
};

// Reduces the recorded uploads to what the tables describe. The name and the content of the data
// are the same in each row, so they are checked here instead of being repeated in the tables.
template <typename Upload>
std::vector<Sent> uploads_of(ScriptedGraphicsHost& host) {
    std::vector<Sent> out;
    for (const Upload& upload : host.sent<Upload>()) {
        EXPECT_EQ(upload.name, "HERO");
        if (upload.data) EXPECT_EQ(*upload.data, kData);
        out.push_back({upload.data.has_value(), upload.hash});
    }
    return out;
}

void hold_in_manifest(GraphicsBus& bus) {
    // Fills the same cache that the manifest of a Ready fills, which makes the bus believe the
    // engine already has the content.
    bus.asset_cache().replace_all({{kKey, {}}});
}

std::vector<UploadCase> file_upload_cases(std::string_view operation) {
    // Errors on the second request name the operation with this suffix, so the expected message
    // also tells which of the two replies was judged.
    const std::string retry = std::string(operation) + " retry";
    const Sent with_data{true, kKey};
    const Sent key_only{false, kKey};
    // The two replies are judged differently. On the first, another name is an error and a closed
    // window gives "Window closed"; on the resend any name will do, and a closed window is an
    // unexpected response. There are at most two requests: with the key held, a miss leads from
    // key_only to with_data, and a second miss ends in an error.
    return {
        {"new content", false, {ev::ResourceLoaded{"HERO"}}, {with_data}, ""},
        {"content the engine holds",
         true,
         {ev::CacheMiss{kKey}, ev::ResourceLoaded{"HERO"}},
         {key_only, with_data},
         ""},
        {"held and found", true, {ev::ResourceLoaded{"HERO"}}, {key_only}, ""},
        {"a miss after sending the data resends it",
         false,
         {ev::CacheMiss{kKey}, ev::ResourceLoaded{"OTHER"}},
         {with_data, with_data},
         ""},
        {"a second miss",
         true,
         {ev::CacheMiss{kKey}, ev::CacheMiss{kKey}},
         {key_only, with_data},
         gfxproto::unexpected_response(retry, ev::CacheMiss{kKey})},
        {"another name",
         false,
         {ev::ResourceLoaded{"OTHER"}},
         {with_data},
         gfxproto::unexpected_response(operation, ev::ResourceLoaded{"OTHER"})},
        {"refused", false, {ev::Error{"not an image"}}, {with_data}, "not an image"},
        {"refused on the resend",
         true,
         {ev::CacheMiss{kKey}, ev::Error{"broken"}},
         {key_only, with_data},
         "broken"},
        {"window closed", false, {ev::WindowClosed{}}, {with_data}, "Window closed"},
        {"window closed on the resend",
         true,
         {ev::CacheMiss{kKey}, ev::WindowClosed{}},
         {key_only, with_data},
         gfxproto::unexpected_response(retry, ev::WindowClosed{})},
        {"reply dropped",
         false,
         {ScriptedGraphicsHost::Drop{}},
         {with_data},
         "GfxChannel recv response failed: reply dropped"},
    };
}

// Upload and the member pointer must belong together, because replies are queued by command type:
// a reply queued for LoadFont would not answer a LoadTexture.
template <typename Upload>
void run_file_upload_cases(std::string_view operation,
                           Status (GraphicsBus::*load)(std::string, std::string)) {
    for (const UploadCase& c : file_upload_cases(operation)) {
        SCOPED_TRACE(c.label);
        ScriptedGraphicsHost host;
        // The data comes in as an argument, so these uploads need no file access and the bus gets
        // a null one.
        GraphicsBus bus(host.channel(), nullptr);
        if (c.in_manifest) hold_in_manifest(bus);
        // The whole script is queued up front, since load returns only after its last reply.
        for (const Reply& reply : c.replies) host.reply_next<Upload>(reply);
        const Status loaded = (bus.*load)("HERO", kData);
        EXPECT_EQ(loaded.ok() ? "" : loaded.error(), c.error);
        EXPECT_EQ(uploads_of<Upload>(host), c.sent);
    }
}

TEST(Uploads, TexturesSendTheKeyFirstWhenTheEngineHoldsTheContent) {
    run_file_upload_cases<gfxproto::LoadTexture>("LoadTexture", &GraphicsBus::load_texture);
}

TEST(Uploads, FontsFollowTheSameRules) {
    run_file_upload_cases<gfxproto::LoadFont>("LoadFont", &GraphicsBus::load_font);
}

TEST(Uploads, DataThatIsNotBase64GoesWithoutAKeyAndTheSlotIsCopied) {
    ScriptedGraphicsHost host;
    GraphicsBus bus(host.channel(), nullptr);
    bus.set_upload_slot(3);
    // The space and the exclamation mark are not base64, so there is no decoded content to take a
    // key from. The text is passed on unchanged with an empty hash. No reply is queued, so the
    // host's own answer has to count as success.
    ASSERT_TRUE(bus.load_texture("HERO", "not base64!").ok());
    const auto sent = host.sent<gfxproto::LoadTexture>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (gfxproto::LoadTexture{"HERO", "not base64!", std::nullopt, 3}));
}

TEST(Uploads, SpriteSheetsResendOnlyWhenTheyWentWithoutData) {
    struct Case {
        const char* label;
        bool in_manifest;
        // Empty lets the bus work out the key from the data.
        std::optional<std::string> key;
        std::vector<Reply> replies;
        std::vector<Sent> sent;
        std::string error;
    };
    const Sent with_data{true, kKey};
    const Sent key_only{false, kKey};
    // Unlike a texture, a sheet whose data was already sent treats a miss as an error at once,
    // because sending the same data again is reserved for uploads that began with the key alone. A
    // key from the caller replaces the computed one; "given" is not in the cache, so the data goes
    // with it.
    const std::vector<Case> cases{
        {"new content", false, std::nullopt, {ev::ResourceLoaded{"HERO"}}, {with_data}, ""},
        {"a miss after the data",
         false,
         std::nullopt,
         {ev::CacheMiss{kKey}},
         {with_data},
         gfxproto::unexpected_response("LoadSpriteSheet", ev::CacheMiss{kKey})},
        {"held, missed, resent",
         true,
         std::nullopt,
         {ev::CacheMiss{kKey}, ev::ResourceLoaded{"SHEET"}},
         {key_only, with_data},
         ""},
        {"held, missed twice",
         true,
         std::nullopt,
         {ev::CacheMiss{kKey}, ev::CacheMiss{kKey}},
         {key_only, with_data},
         gfxproto::unexpected_response("LoadSpriteSheet retry", ev::CacheMiss{kKey})},
        {"the caller's key",
         false,
         std::string("given"),
         {ev::ResourceLoaded{"HERO"}},
         {{true, "given"}},
         ""},
        {"window closed", false, std::nullopt, {ev::WindowClosed{}}, {with_data}, "Window closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedGraphicsHost host;
        GraphicsBus bus(host.channel(), nullptr);
        if (c.in_manifest) hold_in_manifest(bus);
        for (const Reply& reply : c.replies) host.reply_next<gfxproto::LoadSpriteSheet>(reply);
        // Width and height differ so that a swap would show.
        const Status loaded = bus.load_sprite_sheet("HERO", kData, 16, 24, c.key);
        EXPECT_EQ(loaded.ok() ? "" : loaded.error(), c.error);
        EXPECT_EQ(uploads_of<gfxproto::LoadSpriteSheet>(host), c.sent);
        // Covers the resend too: the second request must repeat the frame size.
        for (const auto& sheet : host.sent<gfxproto::LoadSpriteSheet>()) {
            EXPECT_EQ(sheet.frame_width, 16u);
            EXPECT_EQ(sheet.frame_height, 24u);
        }
    }
}

TEST(Requests, TextToImageGivesTheSizeOrTheFontSize) {
    struct Case {
        Reply reply;
        // Holds the size as "WxH" on success and the error text otherwise, so one comparison
        // serves both.
        std::string outcome;
    };
    // Each missing dimension is replaced by the font size on its own: with size 16, a reply of
    // width 40 alone gives 40x16. The window requests differ, as they ignore a reply with only one
    // dimension.
    const std::vector<Case> cases{
        {ev::ResourceLoaded{"LABEL", 40, 12}, "40x12"},
        {ev::ResourceLoaded{"LABEL"}, "16x16"},
        {ev::ResourceLoaded{"LABEL", 40}, "40x16"},
        {ev::ResourceLoaded{"OTHER", 1, 1},
         gfxproto::unexpected_response("TextToImage", ev::ResourceLoaded{"OTHER", 1, 1})},
        {ev::Error{"no font"}, "no font"},
        {ev::WindowClosed{}, "Window closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        ScriptedGraphicsHost host;
        GraphicsBus bus(host.channel(), nullptr);
        host.reply_next<gfxproto::TextToImage>(c.reply);
        const Result<ImageSize> made = bus.text_to_image("Hi", "LABEL", 16, "Silkscreen");
        EXPECT_EQ(made.ok() ? std::to_string(made->width) + "x" + std::to_string(made->height)
                            : made.error(),
                  c.outcome);
        // The command lists the font before the size, while the call takes the size first.
        EXPECT_EQ(host.sent<gfxproto::TextToImage>()[0],
                  (gfxproto::TextToImage{"Hi", "LABEL", "Silkscreen", 16}));
    }
}

TEST(Requests, ToSpriteSheetAndTheShaderRequestsJudgeTheirReplies) {
    struct Case {
        const char* operation;
        Reply reply;
        std::string error;
    };
    // A sheet needs a ResourceLoaded with its own name; "A" is just one of its source images and
    // is refused. The shader requests want an Ack. A closed window has its own message for sheets
    // but is an unexpected response for CreateShader.
    const std::vector<Case> cases{
        {"ToSpriteSheet", ev::ResourceLoaded{"SHEET"}, ""},
        {"ToSpriteSheet", ev::ResourceLoaded{"SHEET", 20, 10}, ""},
        {"ToSpriteSheet", ev::ResourceLoaded{"A"},
         gfxproto::unexpected_response("ToSpriteSheet", ev::ResourceLoaded{"A"})},
        {"ToSpriteSheet", ev::WindowClosed{}, "Window closed"},
        {"CreateShader", ev::Ack{}, ""},
        {"CreateShader", ev::Error{"bad wgsl"}, "bad wgsl"},
        {"CreateShader", ev::WindowClosed{},
         gfxproto::unexpected_response("CreateShader", ev::WindowClosed{})},
        {"SetLayerShader", ev::Ack{}, ""},
        {"SetLayerShader", ev::ResourceLoaded{"X"},
         gfxproto::unexpected_response("SetLayerShader", ev::ResourceLoaded{"X"})},
        {"SetSpriteShader", ev::Ack{}, ""},
        {"SetSpriteShader", ev::Error{"Shader 'glow' not found"}, "Shader 'glow' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.error);
        ScriptedGraphicsHost host;
        GraphicsBus bus(host.channel(), nullptr);
        Status done = ok_status();
        // As a string_view the name is compared by its text; == on the plain pointers would
        // compare addresses.
        const std::string_view operation = c.operation;
        if (operation == "ToSpriteSheet") {
            host.reply_next<gfxproto::ToSpriteSheet>(c.reply);
            Result<ImageSize> sheet = bus.to_sprite_sheet("SHEET", {"A", "B"});
            // Reduces the Result to a Status, so the four kinds of request share the comparison at
            // the end of the loop.
            done = sheet ? ok_status() : Status(std::move(sheet).take_error());
            EXPECT_EQ(host.sent<gfxproto::ToSpriteSheet>()[0],
                      (gfxproto::ToSpriteSheet{"SHEET", {"A", "B"}}));
        } else if (operation == "CreateShader") {
            host.reply_next<gfxproto::CreateShader>(c.reply);
            done = bus.create_shader("glow", "fn main() {}", {{"AMOUNT", 0}}, {{"TEX", 1}},
                                     {{"AMOUNT", 0.5f}});
            EXPECT_EQ(
                host.sent<gfxproto::CreateShader>()[0],
                (gfxproto::CreateShader{
                    "glow", "fn main() {}", {{"AMOUNT", 0}}, {{"TEX", 1}}, {{"AMOUNT", 0.5f}}}));
        } else if (operation == "SetLayerShader") {
            host.reply_next<gfxproto::SetLayerShader>(c.reply);
            done = bus.set_layer_shader(2, "glow", {{"AMOUNT", 1.0f}}, {{"TEX", "HERO"}});
            EXPECT_EQ(host.sent<gfxproto::SetLayerShader>()[0],
                      (gfxproto::SetLayerShader{2, "glow", {{"AMOUNT", 1.0f}}, {{"TEX", "HERO"}}}));
        } else {
            // Reached by any operation not matched above, so a new kind of row needs a branch of
            // its own or it would run as SetSpriteShader.
            host.reply_next<gfxproto::SetSpriteShader>(c.reply);
            // With no shader and no further arguments, the command must still go out, carrying an
            // empty name and two empty lists.
            done = bus.set_sprite_shader(7, std::nullopt);
            EXPECT_EQ(host.sent<gfxproto::SetSpriteShader>()[0],
                      (gfxproto::SetSpriteShader{7, std::nullopt, {}, {}}));
        }
        EXPECT_EQ(done.ok() ? "" : done.error(), c.error);
    }
}

}  // namespace
}  // namespace velto::core::testing
