// The store messages: the exact bytes of every command, and the decoding of server messages by
// the proto3 rules (merges, last value wins, unknown fields skipped) with everything malformed
// dropped.
#include <gtest/gtest.h>

#include "iap_wire.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/store/iap_protocol.hpp"

namespace velto::core {
namespace {

using namespace iap_wire;
using system::PurchaseProduct;

Bytes frame(const Bytes& payload, std::uint8_t kind = 6, std::uint8_t flags = 0,
            std::uint32_t id = 0) {
    return encode_frame(flags, kind, id, payload);
}

struct EncodeCase {
    std::string name;
    IapCommand command;
    Bytes payload;
};

class CommandBytes : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CommandBytes, AreExact) {
    const Bytes header{0, 6, 0, 0, 0, 0, static_cast<std::uint8_t>(GetParam().payload.size()),
                       0, 0, 0};
    EXPECT_EQ(encode_iap_command(GetParam().command), header + GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandBytes,
    ::testing::Values(
        EncodeCase{
            "PurchaseGold", iap::Purchase{"gold"}, {0x0A, 0x06, 0x0A, 0x04, 'g', 'o', 'l', 'd'}},
        EncodeCase{"PurchaseEmptyId", iap::Purchase{""}, {0x0A, 0x00}},
        EncodeCase{"Restore", iap::Restore{}, {0x12, 0x00}},
        EncodeCase{"Logout", iap::Logout{}, {0x22, 0x00}},
        EncodeCase{
            "LoginWithText", iap::Login{std::string("tk")}, {0x1A, 0x04, 0x0A, 0x02, 't', 'k'}},
        EncodeCase{"LoginWithEmptyText", iap::Login{std::string()}, {0x1A, 0x02, 0x0A, 0x00}},
        EncodeCase{"LoginFromDialog",
                   iap::Login{LoginCredentials{"ann", "pw"}},
                   {0x1A, 0x09, 0x12, 0x03, 'a', 'n', 'n', 0x1A, 0x02, 'p', 'w'}},
        EncodeCase{"LoginEmptyEntries",
                   iap::Login{LoginCredentials{"", ""}},
                   {0x1A, 0x04, 0x12, 0x00, 0x1A, 0x00}}),
    [](const auto& info) { return info.param.name; });

TEST(CommandBytes, LongIdTakesATwoByteLength) {
    const std::string id(200, 'x');
    const Bytes bytes = encode_iap_command(iap::Purchase{id});
    // payload: 0A <len 203 as varint CB 01> 0A <200 as C8 01> id
    ASSERT_EQ(bytes.size(), 10u + 3 + 3 + 200);
    EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.begin() + 10), (Bytes{206, 0, 0, 0}));
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 16),
              (Bytes{0x0A, 0xCB, 0x01, 0x0A, 0xC8, 0x01}));
}

template <typename Arm>
Arm decoded_arm(const Bytes& message) {
    std::optional<IapEvent> event = decode_iap_event(message);
    EXPECT_TRUE(event.has_value());
    if (!event || !std::holds_alternative<Arm>(*event)) {
        ADD_FAILURE() << "another arm: " << (event ? event->index() : 99);
        return Arm{};
    }
    return std::get<Arm>(*event);
}

TEST(IapEvents, ProductsWithDefaults) {
    const Bytes first = field(0x0A, text("gold")) + field(0x12, text("Gold")) +
                        field(0x1A, text("Shiny")) + field(0x22, text("$1")) + Bytes{0x28, 0x01};
    const Bytes second = field(0x0A, text("gems")) + field(0x12, text("Gems"));
    const auto products = decoded_arm<iap_event::Products>(
        frame(field(0x0A, field(0x0A, first) + field(0x0A, second))));
    ASSERT_EQ(products.products.size(), 2u);
    EXPECT_EQ(products.products[0], (PurchaseProduct{"gold", "Gold", "Shiny", "$1", true}));
    EXPECT_EQ(products.products[1], (PurchaseProduct{"gems", "Gems", "", "", false}));
}

TEST(IapEvents, EveryOtherArm) {
    const auto started = decoded_arm<iap_event::PurchaseStarted>(
        frame(field(0x12, field(0x0A, text("g")) + field(0x12, text("https://x/?a=1&b=2")))));
    EXPECT_EQ(started.product_id, "g");
    EXPECT_EQ(started.checkout_url, "https://x/?a=1&b=2");

    const auto complete = decoded_arm<iap_event::PurchaseComplete>(
        frame(field(0x1A, field(0x0A, text("g")) + Bytes{0x10, 0x01} + field(0x1A, text("")))));
    EXPECT_EQ(complete.product_id, "g");
    EXPECT_TRUE(complete.success);
    EXPECT_EQ(complete.error_message, std::optional<std::string>(""));

    const auto restore = decoded_arm<iap_event::RestoreComplete>(
        frame(field(0x22, field(0x0A, text("a")) + field(0x0A, text("b")))));
    EXPECT_EQ(restore.restored_ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(restore.success);
    EXPECT_FALSE(restore.error_message.has_value());

    const auto error = decoded_arm<iap_event::Error>(
        frame(field(0x2A, field(0x0A, text("E1")) + field(0x12, text("bad")))));
    EXPECT_EQ(error.code + "/" + error.message, "E1/bad");

    const auto required =
        decoded_arm<iap_event::LoginRequired>(frame(field(0x32, field(0x0A, text("g")))));
    EXPECT_EQ(required.product_id, "g");

    // A present empty user name differs from an absent one.
    const auto named = decoded_arm<iap_event::LoginComplete>(
        frame(field(0x3A, Bytes{0x08, 0x01} + field(0x12, text("")))));
    EXPECT_TRUE(named.success);
    EXPECT_EQ(named.username, std::optional<std::string>(""));
    const auto unnamed = decoded_arm<iap_event::LoginComplete>(
        frame(field(0x3A, Bytes{0x08, 0x01} + field(0x1A, text("m")))));
    EXPECT_FALSE(unnamed.username.has_value());
    EXPECT_EQ(unnamed.error_message, "m");

    const auto logout = decoded_arm<iap_event::LogoutComplete>(frame(field(0x42, {0x08, 0x01})));
    EXPECT_TRUE(logout.success);
    // An empty arm message is the arm with its defaults.
    EXPECT_FALSE(decoded_arm<iap_event::LogoutComplete>(frame(field(0x42, {}))).success);
}

TEST(IapEvents, MergeRules) {
    // The same arm twice is merged; a later text wins; repeated fields collect in order.
    const auto merged = decoded_arm<iap_event::RestoreComplete>(
        frame(field(0x22, field(0x0A, text("a")) + field(0x1A, text("m1"))) +
              field(0x22, field(0x0A, text("b")) + Bytes{0x10, 0x01} + field(0x1A, text("m2")))));
    EXPECT_EQ(merged.restored_ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(merged.success);
    EXPECT_EQ(merged.error_message, "m2");
    // A later arm replaces an earlier one.
    const auto error =
        decoded_arm<iap_event::Error>(frame(field(0x0A, {}) + field(0x2A, field(0x12, text("x")))));
    EXPECT_EQ(error.message, "x");
    // Unknown fields of every wire type are skipped, in the event as in the arm; a later boolean
    // wins (0 after 1).
    const Bytes unknown = Bytes{0x48, 0x96, 0x01} +              // 9: varint
                          Bytes{0x51, 1, 2, 3, 4, 5, 6, 7, 8} +  // 10: fixed64
                          Bytes{0x5D, 1, 2, 3, 4} +              // 11: fixed32
                          field(0x62, text("zz")) +              // 12: bytes
                          Bytes{0x6B, 0x08, 0x01, 0x6C};         // 13: group
    const auto logout = decoded_arm<iap_event::LogoutComplete>(
        frame(unknown + field(0x42, Bytes{0x08, 0x01} + unknown + Bytes{0x08, 0x00}) + unknown));
    EXPECT_FALSE(logout.success);
    // A message field given twice inside an arm: each occurrence is one more element.
    const auto products =
        decoded_arm<iap_event::Products>(frame(field(0x0A, field(0x0A, field(0x0A, text("a")))) +
                                               field(0x0A, field(0x0A, field(0x0A, text("b"))))));
    ASSERT_EQ(products.products.size(), 2u);
    EXPECT_EQ(products.products[1].id, "b");
}

TEST(IapEvents, FrameHeaderIsNotExamined) {
    const Bytes payload = field(0x42, {0x08, 0x01});
    EXPECT_TRUE(decode_iap_event(frame(payload, 6, 4, 77)).has_value());
    EXPECT_TRUE(decode_iap_event(frame(payload) + Bytes{0xFF, 0xFF}).has_value());
}

struct DropCase {
    std::string name;
    Bytes message;
};

class DroppedMessages : public ::testing::TestWithParam<DropCase> {};

TEST_P(DroppedMessages, GiveNoEvent) {
    EXPECT_FALSE(decode_iap_event(GetParam().message).has_value());
}

Bytes truncated(Bytes message) {
    message[6] = static_cast<std::uint8_t>(message[6] + 1);  // promises one byte more
    return message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedMessages,
    ::testing::Values(
        DropCase{"NineBytes", Bytes{0, 6, 0, 0, 0, 0, 0, 0, 0}},
        DropCase{"LengthBeyondTheMessage", truncated(frame(field(0x42, {0x08, 0x01})))},
        DropCase{"GraphicsKind", frame(field(0x42, {0x08, 0x01}), 1)},
        DropCase{"KindZero", frame(field(0x42, {0x08, 0x01}), 0)},
        DropCase{"KindNine", frame(field(0x42, {0x08, 0x01}), 9)}, DropCase{"NoEvent", frame({})},
        DropCase{"OnlyAnUnknownField", frame(Bytes{0x48, 0x01})},
        DropCase{"ArmAsVarint", frame(Bytes{0x40, 0x01})},
        DropCase{"BooleanAsText", frame(field(0x42, field(0x0A, text("1"))))},
        DropCase{"TextAsVarint", frame(field(0x32, Bytes{0x08, 0x01}))},
        DropCase{"InvalidUtf8", frame(field(0x32, field(0x0A, Bytes{0xC3, 0x28})))},
        DropCase{"InvalidUtf8InProduct", frame(field(0x0A, field(0x0A, field(0x12, Bytes{0xFF}))))},
        DropCase{"ArmLengthCut", frame(Bytes{0x42, 0x05, 0x08})},
        DropCase{"InnerLengthCut", frame(field(0x32, Bytes{0x0A, 0x09, 'a'}))},
        DropCase{"VarintCut", frame(field(0x42, Bytes{0x08, 0x80}))},
        DropCase{"VarintTooLong", frame(field(0x42, Bytes{0x08, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                                          0x80, 0x80, 0x80, 0x80, 0x01}))},
        DropCase{"FieldNumberZero", frame(Bytes{0x02, 0x00})},
        DropCase{"UnmatchedEndGroup", frame(Bytes{0x4C} + field(0x42, {}))},
        DropCase{"UnclosedGroup", frame(Bytes{0x4B, 0x08, 0x01})},
        DropCase{"ReservedWireType", frame(Bytes{0x4E, 0x00} + field(0x42, {}))},
        // A valid arm does not save a message that fails later.
        DropCase{"ValidThenBroken", frame(field(0x42, {0x08, 0x01}) + Bytes{0x42, 0x03})}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core
