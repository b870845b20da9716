#include "veltocore/store/iap_protocol.hpp"

#include <string_view>

#include "veltobase/utf8.hpp"
#include "veltocore/channels/message_frame.hpp"

namespace velto::core {
namespace {

// ---- encoding

constexpr std::uint8_t kLengthDelimited = 2;
constexpr std::uint8_t kVarint = 0;

void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_bytes(std::vector<std::uint8_t>& out, std::uint32_t field, std::string_view bytes) {
    put_varint(out, (field << 3) | kLengthDelimited);
    put_varint(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> arm_message(const IapCommand& command) {
    std::vector<std::uint8_t> out;
    if (const auto* purchase = std::get_if<iap::Purchase>(&command)) {
        // A plain proto3 text: the empty one is not written.
        if (!purchase->product_id.empty()) put_bytes(out, 1, purchase->product_id);
    } else if (const auto* login = std::get_if<iap::Login>(&command)) {
        if (const auto* text = std::get_if<std::string>(&login->with)) {
            put_bytes(out, 1, *text);
        } else {
            const auto& entered = std::get<LoginCredentials>(login->with);
            put_bytes(out, 2, entered.username);
            put_bytes(out, 3, entered.password);
        }
    }
    return out;
}

std::uint32_t arm_number(const IapCommand& command) {
    if (std::holds_alternative<iap::Purchase>(command)) return 1;
    if (std::holds_alternative<iap::Restore>(command)) return 2;
    if (std::holds_alternative<iap::Login>(command)) return 3;
    return 4;
}

// ---- decoding: the standard proto3 rules over untrusted bytes

class WireReader {
  public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] bool done() const { return pos_ == bytes_.size(); }

    bool varint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ == bytes_.size()) return false;
            const std::uint8_t byte = bytes_[pos_++];
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;  // more than ten bytes
    }

    bool tag(std::uint32_t& field, std::uint8_t& wire) {
        std::uint64_t key = 0;
        if (!varint(key) || key > 0xFFFFFFFFu) return false;
        field = static_cast<std::uint32_t>(key >> 3);
        wire = static_cast<std::uint8_t>(key & 7);
        return field != 0;
    }

    bool delimited(std::span<const std::uint8_t>& out) {
        std::uint64_t length = 0;
        if (!varint(length) || length > bytes_.size() - pos_) return false;
        out = bytes_.subspan(pos_, static_cast<std::size_t>(length));
        pos_ += static_cast<std::size_t>(length);
        return true;
    }

    bool skip(std::size_t count) {
        if (count > bytes_.size() - pos_) return false;
        pos_ += count;
        return true;
    }

    // Skips the value of an unknown field of the given wire type.
    bool skip_value(std::uint32_t field, std::uint8_t wire, int depth = 0) {
        std::uint64_t ignored = 0;
        std::span<const std::uint8_t> body;
        switch (wire) {
            case 0:
                return varint(ignored);
            case 1:
                return skip(8);
            case 2:
                return delimited(body);
            case 5:
                return skip(4);
            case 3: {  // a group: up to its matching end
                if (depth > 64) return false;
                std::uint32_t inner = 0;
                std::uint8_t inner_wire = 0;
                while (tag(inner, inner_wire)) {
                    if (inner_wire == 4) return inner == field;
                    if (!skip_value(inner, inner_wire, depth + 1)) return false;
                }
                return false;
            }
            default:
                return false;
        }
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// One field as a message decoder sees it. A handler returns false on a decoding error.
struct Field {
    std::uint32_t number;
    std::uint8_t wire;
    WireReader& reader;

    bool text(std::string& out) const {
        std::span<const std::uint8_t> body;
        if (wire != kLengthDelimited || !reader.delimited(body)) return false;
        std::string value(body.begin(), body.end());
        if (!is_valid_utf8(value)) return false;
        out = std::move(value);
        return true;
    }
    bool text(std::optional<std::string>& out) const {
        std::string value;
        if (!text(value)) return false;
        out = std::move(value);
        return true;
    }
    bool text(std::vector<std::string>& out) const {
        std::string value;
        if (!text(value)) return false;
        out.push_back(std::move(value));
        return true;
    }
    bool boolean(bool& out) const {
        std::uint64_t value = 0;
        if (wire != kVarint || !reader.varint(value)) return false;
        out = value != 0;
        return true;
    }
    bool message(std::span<const std::uint8_t>& body) const {
        return wire == kLengthDelimited && reader.delimited(body);
    }
    bool skip() const { return reader.skip_value(number, wire); }
};

// Reads every field of a message into `out`, merging into what it holds already.
template <typename OnField>
bool merge_fields(std::span<const std::uint8_t> bytes, OnField on_field) {
    WireReader reader(bytes);
    while (!reader.done()) {
        std::uint32_t number = 0;
        std::uint8_t wire = 0;
        if (!reader.tag(number, wire)) return false;
        if (wire == 4) return false;  // an end of group without its start
        if (!on_field(Field{number, wire, reader})) return false;
    }
    return true;
}

bool merge(system::PurchaseProduct& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(bytes, [&](const Field& f) {
        switch (f.number) {
            case 1:
                return f.text(out.id);
            case 2:
                return f.text(out.name);
            case 3:
                return f.text(out.description);
            case 4:
                return f.text(out.price);
            case 5:
                return f.boolean(out.purchased);
            default:
                return f.skip();
        }
    });
}

bool merge(iap_event::Products& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(bytes, [&](const Field& f) {
        if (f.number != 1) return f.skip();
        std::span<const std::uint8_t> body;
        if (!f.message(body)) return false;
        system::PurchaseProduct product;
        if (!merge(product, body)) return false;
        out.products.push_back(std::move(product));
        return true;
    });
}

bool merge(iap_event::PurchaseStarted& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(bytes, [&](const Field& f) {
        if (f.number == 1) return f.text(out.product_id);
        if (f.number == 2) return f.text(out.checkout_url);
        return f.skip();
    });
}

bool merge(iap_event::PurchaseComplete& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(bytes, [&](const Field& f) {
        if (f.number == 1) return f.text(out.product_id);
        if (f.number == 2) return f.boolean(out.success);
        if (f.number == 3) return f.text(out.error_message);
        return f.skip();
    });
}

bool merge(iap_event::RestoreComplete& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(bytes, [&](const Field& f) {
        if (f.number == 1) return f.text(out.restored_ids);
        if (f.number == 2) return f.boolean(out.success);
        if (f.number == 3) return f.text(out.error_message);
        return f.skip();
    });
}

bool merge(iap_event::Error& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(bytes, [&](const Field& f) {
        if (f.number == 1) return f.text(out.code);
        if (f.number == 2) return f.text(out.message);
        return f.skip();
    });
}

bool merge(iap_event::LoginRequired& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(
        bytes, [&](const Field& f) { return f.number == 1 ? f.text(out.product_id) : f.skip(); });
}

bool merge(iap_event::LoginComplete& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(bytes, [&](const Field& f) {
        if (f.number == 1) return f.boolean(out.success);
        if (f.number == 2) return f.text(out.username);
        if (f.number == 3) return f.text(out.error_message);
        return f.skip();
    });
}

bool merge(iap_event::LogoutComplete& out, std::span<const std::uint8_t> bytes) {
    return merge_fields(
        bytes, [&](const Field& f) { return f.number == 1 ? f.boolean(out.success) : f.skip(); });
}

template <std::size_t... I>
void emplace_arm(std::optional<IapEvent>& event, std::size_t index, std::index_sequence<I...>) {
    ((index == I ? (void)event.emplace(std::in_place_index<I>) : (void)0), ...);
}

}  // namespace

std::vector<std::uint8_t> encode_iap_command(const IapCommand& command) {
    std::vector<std::uint8_t> payload;
    const std::vector<std::uint8_t> arm = arm_message(command);
    put_bytes(payload, arm_number(command),
              std::string_view(reinterpret_cast<const char*>(arm.data()), arm.size()));
    return encode_frame(0, frame_kind::purchase, 0, payload);
}

std::optional<IapEvent> decode_iap_event(std::span<const std::uint8_t> bytes) {
    const std::optional<MessageFrame> frame = decode_frame(bytes);
    if (!frame || frame->kind != frame_kind::purchase) return std::nullopt;
    std::optional<IapEvent> event;
    const bool decoded = merge_fields(frame->payload, [&](const Field& f) {
        constexpr std::size_t kArms = std::variant_size_v<IapEvent>;
        if (f.number > kArms) return f.skip();
        std::span<const std::uint8_t> body;
        if (!f.message(body)) return false;
        // A later arm replaces an earlier one; the same arm again is merged into it.
        const std::size_t index = f.number - 1;
        if (!event || event->index() != index)
            emplace_arm(event, index, std::make_index_sequence<kArms>{});
        return std::visit([&](auto& arm) { return merge(arm, body); }, *event);
    });
    if (!decoded) return std::nullopt;
    return event;
}

}  // namespace velto::core
