// Conversion between records or closed unions and their Protocol Buffers messages, driven by the
// records' field lists (record_fields.hpp) and the messages' descriptors. The wire contract that
// this code relies on, and that the .proto files follow:
//   - a record's fields are the message's fields in declaration order, numbered from 1; fields
//     of the record past the message's last field never travel;
//   - a closed union is a message with one oneof whose arm number is the kind number + 1;
//   - optional scalars and texts use explicit presence; an optional list is absent when empty;
//   - u8 and u16 travel as uint32 and keep their low bits; enums travel as uint32 and a value
//     past the last one reads as the first;
//   - a list of lists travels as repeated messages whose field 1 holds the inner list;
//   - maps from text travel as protobuf maps.
// Hooks found by argument-dependent lookup on the C++ type:
//   custom_write_proto(const T&, Message&) and custom_read_proto(T&, const Message&) -> Status
//   replace the rule above for one type; after_decode(T&) fixes a decoded record up;
//   proto_missing_text(const U&) names the failure of a union message without an arm;
//   enum_value_count(E) gives the number of values of an enum.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/message.h>

#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"
#include "veltobase/result.hpp"

namespace velto::proto {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Nesting levels a decoded message may have. Each nested Batch costs two levels, so this allows
// thirty-odd nested batches, far beyond any real use, and bounds the work a peer can ask for.
inline constexpr int kMaxNestingDepth = 64;

namespace detail {

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename T>
struct is_vector : std::false_type {};
template <typename T, typename A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct is_map : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};

template <typename T>
inline constexpr bool is_bytes_v = std::is_same_v<T, std::vector<std::uint8_t>>;

// Types that travel as a message of their own.
template <typename T>
inline constexpr bool is_message_like_v = Record<T> || ClosedUnion<T> || is_vector<T>::value;

template <typename T>
void set_scalar(Message& msg, const FieldDescriptor* fd, T value) {
    const Reflection* r = msg.GetReflection();
    const bool repeated = fd->is_repeated();
    switch (fd->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: {
            auto v = static_cast<std::int32_t>(value);
            repeated ? r->AddInt32(&msg, fd, v) : r->SetInt32(&msg, fd, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT64: {
            auto v = static_cast<std::int64_t>(value);
            repeated ? r->AddInt64(&msg, fd, v) : r->SetInt64(&msg, fd, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT32: {
            auto v = static_cast<std::uint32_t>(value);
            repeated ? r->AddUInt32(&msg, fd, v) : r->SetUInt32(&msg, fd, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT64: {
            auto v = static_cast<std::uint64_t>(value);
            repeated ? r->AddUInt64(&msg, fd, v) : r->SetUInt64(&msg, fd, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT: {
            auto v = static_cast<float>(value);
            repeated ? r->AddFloat(&msg, fd, v) : r->SetFloat(&msg, fd, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_DOUBLE: {
            auto v = static_cast<double>(value);
            repeated ? r->AddDouble(&msg, fd, v) : r->SetDouble(&msg, fd, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_BOOL: {
            auto v = static_cast<bool>(value);
            repeated ? r->AddBool(&msg, fd, v) : r->SetBool(&msg, fd, v);
            break;
        }
        default:
            break;  // a schema mismatch; the round-trip tests over every kind catch it
    }
}

// index < 0 reads a singular field.
template <typename T>
T get_scalar(const Message& msg, const FieldDescriptor* fd, int index) {
    const Reflection* r = msg.GetReflection();
    switch (fd->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return static_cast<T>(index < 0 ? r->GetInt32(msg, fd)
                                            : r->GetRepeatedInt32(msg, fd, index));
        case FieldDescriptor::CPPTYPE_INT64:
            return static_cast<T>(index < 0 ? r->GetInt64(msg, fd)
                                            : r->GetRepeatedInt64(msg, fd, index));
        case FieldDescriptor::CPPTYPE_UINT32:
            return static_cast<T>(index < 0 ? r->GetUInt32(msg, fd)
                                            : r->GetRepeatedUInt32(msg, fd, index));
        case FieldDescriptor::CPPTYPE_UINT64:
            return static_cast<T>(index < 0 ? r->GetUInt64(msg, fd)
                                            : r->GetRepeatedUInt64(msg, fd, index));
        case FieldDescriptor::CPPTYPE_FLOAT:
            return static_cast<T>(index < 0 ? r->GetFloat(msg, fd)
                                            : r->GetRepeatedFloat(msg, fd, index));
        case FieldDescriptor::CPPTYPE_DOUBLE:
            return static_cast<T>(index < 0 ? r->GetDouble(msg, fd)
                                            : r->GetRepeatedDouble(msg, fd, index));
        case FieldDescriptor::CPPTYPE_BOOL:
            return static_cast<T>(index < 0 ? r->GetBool(msg, fd)
                                            : r->GetRepeatedBool(msg, fd, index));
        default:
            return T{};
    }
}

template <typename E>
E enum_from_wire(std::uint32_t value) {
    return value < enum_value_count(E{}) ? static_cast<E>(value) : E{};
}

template <typename T>
void write_message(const T& value, Message& msg);
template <typename T>
Status read_message(T& out, const Message& msg);

template <typename T>
void write_element(const T& value, Message& msg, const FieldDescriptor* fd) {
    const Reflection* r = msg.GetReflection();
    if constexpr (is_message_like_v<T>) {
        write_message(value, *r->AddMessage(&msg, fd));
    } else if constexpr (std::is_same_v<T, std::string>) {
        r->AddString(&msg, fd, value);
    } else if constexpr (std::is_enum_v<T>) {
        set_scalar(msg, fd, static_cast<std::uint32_t>(value));
    } else {
        set_scalar(msg, fd, value);
    }
}

template <typename T>
void write_field(const T& value, Message& msg, const FieldDescriptor* fd) {
    const Reflection* r = msg.GetReflection();
    if constexpr (is_optional<T>::value) {
        if (value) write_field(*value, msg, fd);
    } else if constexpr (is_bytes_v<T>) {
        if (fd->is_repeated()) {
            for (std::uint8_t b : value) set_scalar(msg, fd, b);
        } else {
            r->SetString(&msg, fd, std::string(value.begin(), value.end()));
        }
    } else if constexpr (is_vector<T>::value) {
        for (const auto& element : value) write_element(element, msg, fd);
    } else if constexpr (is_map<T>::value) {
        const auto* entry_type = fd->message_type();
        for (const auto& [key, element] : value) {
            Message* entry = r->AddMessage(&msg, fd);
            write_field(key, *entry, entry_type->map_key());
            write_field(element, *entry, entry_type->map_value());
        }
    } else if constexpr (is_message_like_v<T>) {
        write_message(value, *r->MutableMessage(&msg, fd));
    } else if constexpr (std::is_same_v<T, std::string>) {
        r->SetString(&msg, fd, value);
    } else if constexpr (std::is_enum_v<T>) {
        set_scalar(msg, fd, static_cast<std::uint32_t>(value));
    } else {
        set_scalar(msg, fd, value);
    }
}

template <typename T>
Status read_element(T& out, const Message& msg, const FieldDescriptor* fd, int index) {
    const Reflection* r = msg.GetReflection();
    if constexpr (is_message_like_v<T>) {
        return read_message(out, r->GetRepeatedMessage(msg, fd, index));
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = r->GetRepeatedString(msg, fd, index);
    } else if constexpr (std::is_enum_v<T>) {
        out = enum_from_wire<T>(get_scalar<std::uint32_t>(msg, fd, index));
    } else {
        out = get_scalar<T>(msg, fd, index);
    }
    return ok_status();
}

template <typename T>
Status read_field(T& out, const Message& msg, const FieldDescriptor* fd) {
    const Reflection* r = msg.GetReflection();
    if constexpr (is_optional<T>::value) {
        using Inner = typename T::value_type;
        const bool present = fd->is_repeated() ? r->FieldSize(msg, fd) > 0 : r->HasField(msg, fd);
        if (!present) {
            out.reset();
            return ok_status();
        }
        Inner inner{};
        VELTO_TRY(read_field(inner, msg, fd));
        out = std::move(inner);
    } else if constexpr (is_bytes_v<T>) {
        if (fd->is_repeated()) {
            const int n = r->FieldSize(msg, fd);
            out.resize(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) out[i] = get_scalar<std::uint8_t>(msg, fd, i);
        } else {
            std::string scratch;
            const std::string& bytes = r->GetStringReference(msg, fd, &scratch);
            out.assign(bytes.begin(), bytes.end());
        }
    } else if constexpr (is_vector<T>::value) {
        const int n = r->FieldSize(msg, fd);
        out.clear();
        out.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) VELTO_TRY(read_element(out[i], msg, fd, i));
    } else if constexpr (is_map<T>::value) {
        out.clear();
        const auto* entry_type = fd->message_type();
        const int n = r->FieldSize(msg, fd);
        for (int i = 0; i < n; ++i) {
            const Message& entry = r->GetRepeatedMessage(msg, fd, i);
            typename T::key_type key{};
            typename T::mapped_type element{};
            VELTO_TRY(read_field(key, entry, entry_type->map_key()));
            VELTO_TRY(read_field(element, entry, entry_type->map_value()));
            out.insert_or_assign(std::move(key), std::move(element));
        }
    } else if constexpr (is_message_like_v<T>) {
        return read_message(out, r->GetMessage(msg, fd));
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = r->GetString(msg, fd);
    } else if constexpr (std::is_enum_v<T>) {
        out = enum_from_wire<T>(get_scalar<std::uint32_t>(msg, fd, -1));
    } else {
        out = get_scalar<T>(msg, fd, -1);
    }
    return ok_status();
}

template <ClosedUnion U>
std::string missing_arm_text(const U& value) {
    if constexpr (requires { proto_missing_text(value); }) {
        return std::string(proto_missing_text(value));
    } else {
        return std::string(U::union_name) + "Proto missing value";
    }
}

// Builds the alternative in place: assigning into an existing union would compile a visit of
// every kind for each of them.
template <ClosedUnion U, std::size_t I>
Result<U> read_alternative(const Message& arm) {
    std::variant_alternative_t<I, typename U::Variant> alternative{};
    VELTO_TRY(read_message(alternative, arm));
    return U(std::in_place_index<I>, std::move(alternative));
}

template <ClosedUnion U>
Status read_union(U& out, const Message& msg) {
    using Reader = Result<U> (*)(const Message&);
    static constexpr auto readers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Reader, sizeof...(I)>{&read_alternative<U, I>...};
    }
    (std::make_index_sequence<U::kind_count>{});

    const auto* desc = msg.GetDescriptor();
    const FieldDescriptor* arm = nullptr;
    if (desc->oneof_decl_count() > 0) {
        arm = msg.GetReflection()->GetOneofFieldDescriptor(msg, desc->oneof_decl(0));
    }
    if (arm == nullptr) return make_error(missing_arm_text(out));
    const auto index = static_cast<std::size_t>(arm->number() - 1);
    if (index >= readers.size()) return make_error(missing_arm_text(out));
    Result<U> value = readers[index](msg.GetReflection()->GetMessage(msg, arm));
    if (!value.ok()) return std::move(value).take_error();
    out = std::move(value).value();
    return ok_status();
}

template <typename T>
void write_message(const T& value, Message& msg) {
    if constexpr (requires { custom_write_proto(value, msg); }) {
        custom_write_proto(value, msg);
    } else if constexpr (ClosedUnion<T>) {
        const auto* arm =
            msg.GetDescriptor()->FindFieldByNumber(static_cast<int>(value.index()) + 1);
        if (arm == nullptr) return;
        Message& arm_message = *msg.GetReflection()->MutableMessage(&msg, arm);
        std::visit([&](const auto& alternative) { write_message(alternative, arm_message); },
                   value.as_variant());
    } else if constexpr (Record<T>) {
        const auto* desc = msg.GetDescriptor();
        for_each_field(value, [&](auto index, const auto& field) {
            if (static_cast<int>(index) < desc->field_count()) {
                write_field(field, msg, desc->field(static_cast<int>(index)));
            }
        });
    } else {
        static_assert(is_vector<T>::value);
        write_field(value, msg, msg.GetDescriptor()->field(0));
    }
}

template <typename T>
Status read_message(T& out, const Message& msg) {
    if constexpr (requires { custom_read_proto(out, msg); }) {
        return custom_read_proto(out, msg);
    } else if constexpr (ClosedUnion<T>) {
        return read_union(out, msg);
    } else if constexpr (Record<T>) {
        const auto* desc = msg.GetDescriptor();
        Status status;
        for_each_field(out, [&](auto index, auto& field) {
            if (status.ok() && static_cast<int>(index) < desc->field_count()) {
                status = read_field(field, msg, desc->field(static_cast<int>(index)));
            }
        });
        if (!status.ok()) return status;
        if constexpr (requires { after_decode(out); }) after_decode(out);
        return ok_status();
    } else {
        static_assert(is_vector<T>::value);
        return read_field(out, msg, msg.GetDescriptor()->field(0));
    }
}

}  // namespace detail

// Fills `msg` (cleared first) from a record or closed union.
template <typename T>
void to_message(const T& value, Message& msg) {
    msg.Clear();
    detail::write_message(value, msg);
}

// Reads a record or closed union out of a message.
template <typename T>
Result<T> from_message(const Message& msg) {
    T value{};
    VELTO_TRY(detail::read_message(value, msg));
    return value;
}

// Parses bytes into `msg`, refusing malformed data and nesting deeper than kMaxNestingDepth.
inline bool parse_bounded(Message& msg, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    google::protobuf::io::CodedInputStream input(bytes.data(), static_cast<int>(bytes.size()));
    input.SetRecursionLimit(kMaxNestingDepth);
    return msg.ParseFromCodedStream(&input) && input.ConsumedEntireMessage();
}

// The Protocol Buffers encoding of a message.
inline std::vector<std::uint8_t> encode_to_vec(const Message& msg) {
    std::vector<std::uint8_t> bytes(msg.ByteSizeLong());
    if (!bytes.empty()) msg.SerializeToArray(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

}  // namespace velto::proto
