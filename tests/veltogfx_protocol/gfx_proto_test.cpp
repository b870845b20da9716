/*
 * Pins the protobuf wire form of graphics commands and events, and the text form of events. Round
 * trips take the sample tables, encode each entry, decode it and compare the result for equality.
 * Exact byte strings stand beside them, because a mistake made alike in encoder and decoder would
 * cancel out in a round trip. Input that the encoder would not produce is built from the generated
 * message classes or from raw bytes and given straight to the decoder. The sample tables are read
 * by index, so their order has to match the order of the kinds.
 */
#include <gtest/gtest.h>

#include "tsan_skip.hpp"

#include <string>
#include <vector>

#include "gfx_samples.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"
#include "veltogfx_protocol/gfx_proto_messages.hpp"

namespace velto::gfxproto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that hex numbers and characters such as 'A' can share one list without casts. Each
// value is cut to its low eight bits.
Bytes bytes_of(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// A failed decode is recorded without ending the test, since gtest's ASSERT macros cannot be used
// in a function that returns a value. The caller then gets a default command instead of a
// dereferenced error.
GfxCommand round_trip(const GfxCommand& command) {
    auto decoded = gfx_command_from_proto(encode_gfx_command(command));
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? *decoded : GfxCommand{};
}

TEST(GfxCommandProto, EveryKindRoundTrips) {
    VELTO_SKIP_WIRE_TESTS_UNDER_TSAN();
    const auto samples = testing::sample_commands();
    // Fails when a kind is added without a sample, and keeps the index into kind_names below
    // within range.
    ASSERT_EQ(samples.size(), GfxCommand::kind_count);
    for (std::size_t kind = 0; kind < samples.size(); ++kind) {
        SCOPED_TRACE(std::string(GfxCommand::kind_names[kind]));
        ASSERT_EQ(samples[kind].index(), kind) << "the sample table is out of kind order";
        EXPECT_EQ(round_trip(samples[kind]), samples[kind]);
    }
}

TEST(GfxCommandProto, KindNumberIsTheOneofArm) {
    // CreateWindow is arm 1 and Shutdown arm 83 (tag 83 << 3 | 2 = 0x9A 0x05, empty message).
    EXPECT_EQ(encode_gfx_command(Shutdown{}), bytes_of({0x9A, 0x05, 0x00}));
    // Arm 4 gives the tag 4 << 3 | 2 = 0x22, followed by length 0. The empty message still has to
    // be written, as the arm alone tells which command it is.
    EXPECT_EQ(encode_gfx_command(BeginFrame{}), bytes_of({0x22, 0x00}));
    // 0x1A is tag 3 << 3 | 2 and 0x03 the length of the inner message, which holds field 1 (0x0A),
    // length 1 and the letter.
    EXPECT_EQ(encode_gfx_command(SetWindowTitle{"A"}), bytes_of({0x1A, 0x03, 0x0A, 0x01, 'A'}));
}

TEST(GfxCommandProto, DecoderFixUps) {
    VELTO_SKIP_WIRE_TESTS_UNDER_TSAN();
    // A Cls effect of 6 or more reads as FADE (0).
    GfxCommandProto cls;
    // Set on the generated message so that the bare number 9 reaches the decoder without passing
    // through TransitionKind.
    cls.mutable_cls()->set_effect(9);
    auto decoded = gfx_command_from_proto(encode_to_vec(cls));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(std::get<Cls>(*decoded).effect, TransitionKind::Fade);

    // A PutImage with an empty map list arrives without a map.
    PutImage put;
    put.texture = "T";
    // The optional holds a value before the trip and none after it, so comparing whole commands
    // would fail here; only this field is checked.
    put.map = std::vector<std::vector<std::int32_t>>{};
    EXPECT_FALSE(std::get<PutImage>(round_trip(put)).map.has_value());

    // A tile-map speed of 0 becomes 60 frames per second; other speeds stay.
    EXPECT_EQ(std::get<CreateTilemap>(round_trip(CreateTilemap{})).speed_fps, 60.0f);
    CreateTilemap slow;
    slow.speed_fps = 2.0f;
    EXPECT_EQ(std::get<CreateTilemap>(round_trip(slow)).speed_fps, 2.0f);

    // The Polygon message's shader fields are dropped.
    GfxCommandProto polygon;
    polygon.mutable_polygon()->set_color(3);
    polygon.mutable_polygon()->set_shader("glow");
    (*polygon.mutable_polygon()->mutable_shader_params())["amp"] = 1.0f;
    decoded = gfx_command_from_proto(encode_to_vec(polygon));
    ASSERT_TRUE(decoded.ok());
    Polygon expected;
    expected.color = 3;
    // Comparing the whole command shows that the colour arrived and that the shader fields left no
    // trace.
    EXPECT_EQ(*decoded, GfxCommand(expected));

    // scale_to of a sprite state never travels.
    SpriteState state;
    state.id = 1;
    state.scale_to = Vec2F{2, 2};
    auto update = std::get<SpriteStateUpdate>(round_trip(SpriteStateUpdate{{state}}));
    ASSERT_EQ(update.updates.size(), 1u);
    EXPECT_FALSE(update.updates[0].scale_to.has_value());
    EXPECT_EQ(update.updates[0].id, 1);
}

TEST(GfxCommandProto, NarrowFieldsKeepTheirLowBits) {
    GfxCommandProto layer;
    // Protobuf has no 8-bit or 16-bit integers, so a message can hold more than the struct's
    // field. The decoder cuts the number instead of refusing it: 0x1FF keeps 0xFF here, and
    // 0x12345 keeps its low 16 bits, 0x2345, for the sprite below.
    layer.mutable_create_layer()->set_id(0x1FF);
    layer.mutable_create_layer()->set_width(7);
    auto decoded = gfx_command_from_proto(encode_to_vec(layer));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(std::get<CreateLayer>(*decoded).id, 0xFF);

    GfxCommandProto sprite;
    sprite.mutable_show_sprite()->set_id(0x12345);
    decoded = gfx_command_from_proto(encode_to_vec(sprite));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(std::get<ShowSprite>(*decoded).id, 0x2345);
}

// A Batch nested `depth` times around an EndFrame.
Bytes nested_batches(int depth) {
    GfxCommandProto message;
    GfxCommandProto* inner = &message;
    // Each step adds one element to the current batch and moves into it. Depth 0 leaves the bare
    // EndFrame.
    for (int i = 0; i < depth; ++i) inner = inner->mutable_batch()->add_commands();
    inner->mutable_end_frame();
    return encode_to_vec(message);
}

TEST(GfxCommandProto, NestedBatchesDecodeUpToTheDepthBound) {
    // One batch costs two message levels, the Batch and the command inside it, so 20 batches are
    // about 40 levels and the 5000 below about 10000. The exact bound between them is left open.
    auto decoded = gfx_command_from_proto(nested_batches(20));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    const GfxCommand* current = &*decoded;
    // Both std::get and at(0) throw on an unexpected shape, so a lost level fails the test instead
    // of reading past the end.
    for (int i = 0; i < 20; ++i) current = &std::get<Batch>(*current).commands.at(0);
    EXPECT_TRUE(std::holds_alternative<EndFrame>(*current));

    // A peer cannot make the decoder recurse without bound.
    EXPECT_FALSE(gfx_command_from_proto(nested_batches(5000)).ok());
}

TEST(GfxCommandProto, MalformedPayloadsAreRejected) {
    GfxCommandProto empty_in_batch;
    empty_in_batch.mutable_batch()->add_commands();
    GfxCommandProto empty_behavior;
    empty_behavior.mutable_define_behavior()->add_commands();
    GfxCommandProto empty_operand;
    // Picks the Shake arm but leaves its operand without a value, which puts the gap one level
    // deeper than in the two messages above.
    empty_operand.mutable_define_behavior()->add_commands()->mutable_shake();

    struct Case {
        const char* what;
        Bytes payload;
        std::string error;
    };
    const std::string malformed =
        "Malformed GfxCommandProto: invalid wire data or nesting too deep";
    // The raw bytes, decoded: 0xA0 0x06 is tag 100 as a varint, an arm that does not exist. 0x1A
    // 0x05 promises five bytes and one follows. 0x08 opens a varint whose last byte still has its
    // continuation bit set. 0x18 is field 3 as a varint where a message belongs, so the parser
    // treats it as unknown and no command is left. 0x0C closes a group that was never opened. 0xFF
    // cannot occur in UTF-8.
    const std::vector<Case> cases = {
        {"no command", {}, "GfxCommandProto missing command"},
        {"unknown arm only", bytes_of({0xA0, 0x06, 0x01}), "GfxCommandProto missing command"},
        {"batch element without command", encode_to_vec(empty_in_batch),
         "GfxCommandProto missing command"},
        {"behaviour without command", encode_to_vec(empty_behavior),
         "BehaviorCmdProto missing command"},
        {"operand without value", encode_to_vec(empty_operand), "VariantValueProto missing value"},
        {"truncated length", bytes_of({0x1A, 0x05, 0x0A}), malformed},
        {"unterminated varint", bytes_of({0x08, 0xFF, 0xFF}), malformed},
        {"arm with the wrong wire type is unknown", bytes_of({0x18, 0x01}),
         "GfxCommandProto missing command"},
        {"end-group tag", bytes_of({0x0C}), malformed},
        {"invalid UTF-8 text", bytes_of({0x1A, 0x03, 0x0A, 0x01, 0xFF}), malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = gfx_command_from_proto(c.payload);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), c.error);
    }
}

TEST(GfxEventProto, EveryKindRoundTrips) {
    VELTO_SKIP_WIRE_TESTS_UNDER_TSAN();
    const auto samples = testing::sample_events();
    ASSERT_EQ(samples.size(), GfxEvent::kind_count);
    for (std::size_t kind = 0; kind < samples.size(); ++kind) {
        SCOPED_TRACE(std::string(GfxEvent::kind_names[kind]));
        ASSERT_EQ(samples[kind].index(), kind);
        auto decoded = gfx_event_from_proto(encode_gfx_event(samples[kind]));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, samples[kind]);
    }
}

TEST(GfxEventProto, ExactBytesOfRemoteReplies) {
    // The remote Ready reply: width and height 0 present, nothing else.
    EXPECT_EQ(encode_gfx_event(event::Ready{0u, 0u, std::nullopt, std::nullopt}),
              bytes_of({0x0A, 0x04, 0x08, 0x00, 0x10, 0x00}));
    EXPECT_EQ(encode_gfx_event(event::Ack{}), bytes_of({0xDA, 0x01, 0x00}));
    // The third member is 0 and takes no bytes, while the zeros of Ready above are written because
    // those fields are optional and hold a value. The length 5 covers the text field (3 bytes) and
    // 0x10 0x04.
    EXPECT_EQ(encode_gfx_event(event::KeyDown{"A", 4, 0}),
              bytes_of({0x2A, 0x05, 0x0A, 0x01, 'A', 0x10, 0x04}));
}

TEST(GfxEventRendering, MatchesTheDiagnosticForm) {
    struct Case {
        GfxEvent event;
        const char* text;
    };
    // The texts fix the details of the form: optionals as Some or None, whole floats with a
    // trailing .0, strings quoted with inner quotes escaped, and pairs in parentheses.
    const std::vector<Case> cases = {
        {event::Ack{}, "Ack"},
        {event::ResourceLoaded{"HERO", 16u, std::nullopt},
         R"(ResourceLoaded { name: "HERO", width: Some(16), height: None })"},
        {event::FpsUpdate{60.0f}, "FpsUpdate { fps: 60.0 }"},
        {event::GamepadAxis{1, 2, -0.25f}, "GamepadAxis { id: 1, axis: 2, value: -0.25 }"},
        {event::MutationUpdate{"M", {{1, 2}, {-3, 4}}},
         R"(MutationUpdate { var_name: "M", coords: [(1, 2), (-3, 4)] })"},
        {event::Ready{1u, std::nullopt, false, CacheManifest{{"k", {"A", "png", 3, 4}}}},
         R"(Ready { width: Some(1), height: None, is_mobile: Some(false), cache_manifest: )"
         R"(Some({"k": CacheEntry { name: "A", asset_type: "png", size: 3, cached_at: 4 }}) })"},
        {event::LineInputComplete{"say \"hi\""}, R"(LineInputComplete { text: "say \"hi\"" })"},
    };
    for (const auto& c : cases) EXPECT_EQ(render_event(c.event), c.text);

    EXPECT_EQ(unexpected_response("LoadTexture", event::Ack{}),
              "Unexpected response to LoadTexture: Ack");
}

TEST(GfxEventRendering, LongByteStringsAreShortened) {
    event::PixelsReady pixels{1, 100, 100, std::vector<std::uint8_t>(40000, 7)};
    const std::string text = render_event(pixels);
    // Written out in full, 40000 numbers would need well over 40000 characters, so the bound holds
    // only if most of them are left out.
    EXPECT_LT(text.size(), 300u);
    EXPECT_NE(text.find("... (40000 bytes)]"), std::string::npos);
}

}  // namespace
}  // namespace velto::gfxproto
