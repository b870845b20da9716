/*
 * Translates between the player's own command and event variants and the protobuf messages carried
 * in frames. Outgoing, command_proto fills one arm of the message and encode_iap_command
 * serializes and frames it. Incoming, decode_iap_event unframes, parses and checks the bytes, and
 * only then lets event_of build the event, which relies on those checks having passed. Nothing is
 * kept between calls.
 */
#include "veltocore/store/iap_protocol.hpp"

#include <google/protobuf/stubs/logging.h>

#include "veltocore/channels/message_frame.hpp"
#include "veltocore/store/proto/iap_protocol.pb.h"

namespace velto::core {
namespace {

namespace pb = veltocore::iap;
using google::protobuf::Message;

// Sets exactly one arm. Restore and logout have no fields to fill, yet their mutable_ call is
// still needed: it marks the arm as chosen, and without it the message would carry no command.
pb::IapCommandProto command_proto(const IapCommand& command) {
    pb::IapCommandProto out;
    if (const auto* purchase = std::get_if<iap::Purchase>(&command)) {
        out.mutable_purchase()->set_product_id(purchase->product_id);
    } else if (std::holds_alternative<iap::Restore>(command)) {
        (void)out.mutable_restore();
    } else if (const auto* login = std::get_if<iap::Login>(&command)) {
        pb::LoginCommand& arm = *out.mutable_login();
        // A login holds either one text, sent whole as credentials, or a username and password
        // pair; the fields of the form not used stay unset.
        if (const auto* text = std::get_if<std::string>(&login->with)) {
            arm.set_credentials(*text);
        } else {
            const auto& entered = std::get<LoginCredentials>(login->with);
            arm.set_username(entered.username);
            arm.set_password(entered.password);
        }
    } else {
        (void)out.mutable_logout();
    }
    return out;
}

// libprotobuf files a known field of the wrong wire type among the unknown fields; for the
// server's messages that is a decoding error, anywhere in the tree.
bool wire_types_fit(const Message& message) {
    const google::protobuf::Reflection& reflection = *message.GetReflection();
    const google::protobuf::UnknownFieldSet& unknown = reflection.GetUnknownFields(message);
    // A number the schema does not have is let through, so a server may add fields. A number it
    // does have can be here only because its wire type did not match, for instance a product id
    // sent as a varint.
    for (int i = 0; i < unknown.field_count(); ++i)
        if (message.GetDescriptor()->FindFieldByNumber(unknown.field(i).number()) != nullptr)
            return false;
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    // ListFields yields only fields that are set, so the walk follows the data received and ends
    // with it, even for message types that could nest.
    reflection.ListFields(message, &fields);
    for (const google::protobuf::FieldDescriptor* field : fields) {
        if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) continue;
        if (field->is_repeated()) {
            for (int i = 0; i < reflection.FieldSize(message, field); ++i)
                if (!wire_types_fit(reflection.GetRepeatedMessage(message, field, i))) return false;
        } else if (!wire_types_fit(reflection.GetMessage(message, field))) {
            return false;
        }
    }
    return true;
}

// The accessor of an absent field returns an empty string, so presence must be asked separately to
// keep "absent" apart from "present but empty".
std::optional<std::string> optional_text(bool present, const std::string& text) {
    return present ? std::optional<std::string>(text) : std::nullopt;
}

// Expects a message whose event is set; decode_iap_event has refused the others. The texts are
// copied, so the event outlives the proto.
IapEvent event_of(const pb::IapEventProto& proto) {
    switch (proto.event_case()) {
        case pb::IapEventProto::kProducts: {
            iap_event::Products out;
            for (const pb::IapProductProto& p : proto.products().products())
                out.products.push_back(
                    {p.id(), p.name(), p.description(), p.price(), p.purchased()});
            return out;
        }
        case pb::IapEventProto::kPurchaseStarted:
            return iap_event::PurchaseStarted{proto.purchase_started().product_id(),
                                              proto.purchase_started().checkout_url()};
        case pb::IapEventProto::kPurchaseComplete: {
            const pb::PurchaseCompleteEvent& e = proto.purchase_complete();
            return iap_event::PurchaseComplete{
                e.product_id(), e.success(),
                optional_text(e.has_error_message(), e.error_message())};
        }
        case pb::IapEventProto::kRestoreComplete: {
            const pb::RestoreCompleteEvent& e = proto.restore_complete();
            return iap_event::RestoreComplete{
                {e.restored_ids().begin(), e.restored_ids().end()},
                e.success(),
                optional_text(e.has_error_message(), e.error_message())};
        }
        case pb::IapEventProto::kError:
            return iap_event::Error{proto.error().code(), proto.error().message()};
        case pb::IapEventProto::kLoginRequired:
            return iap_event::LoginRequired{proto.login_required().product_id()};
        case pb::IapEventProto::kLoginComplete: {
            const pb::LoginCompleteEvent& e = proto.login_complete();
            return iap_event::LoginComplete{
                e.success(), optional_text(e.has_username(), e.username()),
                optional_text(e.has_error_message(), e.error_message())};
        }
        // Both cases leave the switch for the return below it. With no event set,
        // logout_complete() would read the default message and report success as false.
        case pb::IapEventProto::kLogoutComplete:
        case pb::IapEventProto::EVENT_NOT_SET:
            break;
    }
    return iap_event::LogoutComplete{proto.logout_complete().success()};
}

}  // namespace

std::vector<std::uint8_t> encode_iap_command(const IapCommand& command) {
    const std::string payload = command_proto(command).SerializeAsString();
    return encode_frame(0, frame_kind::purchase, 0,
                        std::vector<std::uint8_t>(payload.begin(), payload.end()));
}

std::optional<IapEvent> decode_iap_event(std::span<const std::uint8_t> bytes) {
    const std::optional<MessageFrame> frame = decode_frame(bytes);
    if (!frame || frame->kind != frame_kind::purchase) return std::nullopt;
    // ParseFromArray takes its length as an int, so a larger size would not survive the cast
    // below.
    if (frame->payload.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    pb::IapEventProto proto;
    {
        // A text that is not UTF-8 fails the parse; the library's own line about it would let a
        // server fill the player's log.
        google::protobuf::LogSilencer quiet;
        if (!proto.ParseFromArray(frame->payload.data(), static_cast<int>(frame->payload.size())))
            return std::nullopt;
    }
    // An empty payload is a valid proto3 message and parses without error, so the missing event
    // has to be caught here. The wire type check needs the parsed tree and therefore comes last.
    if (proto.event_case() == pb::IapEventProto::EVENT_NOT_SET || !wire_types_fit(proto))
        return std::nullopt;
    return event_of(proto);
}

}  // namespace velto::core
