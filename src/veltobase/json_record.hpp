// Strict JSON reading onto C++ records. Data files (instrument and music banks, purchase
// configuration, manifests, debugger requests) are read through this one reader, so they all
// follow the same rules and report faults the same way.
//
// A record describes its fields once, by key, with a describe_json function found by
// argument-dependent lookup in the record's namespace:
//
//     struct Envelope { double attack = 0; std::optional<double> peak; std::uint8_t note = 69; };
//     inline auto describe_json(json::For<Envelope>) {
//         return json::record("Envelope", json::required("attack", &Envelope::attack),
//                             json::optional("peak", &Envelope::peak),
//                             json::defaulted("note", &Envelope::note, 69));
//     }
//     Result<Envelope> e = json::read<Envelope>(text);
//
// An enumeration describes its names in ordinal order the same way:
//     inline json::Names describe_json_enum(json::For<Wave>) { return {"Wave", kWaveNames}; }
//
// The rules:
// - The text holds exactly one JSON value; only whitespace may follow it.
// - A record is a JSON object read by key (byte for byte, case-sensitive). A key the record does
//   not list is skipped with its value; any key given twice rejects the text ("duplicate field").
//   A required field must be present and not null ("missing field"); an optional one
//   (std::optional member) may be absent or null, both meaning not given; a defaulted one may be
//   absent (it then takes its default) but not null.
// - A record may also be an array of its field values in declaration order; trailing fields that
//   are not required may be left out ("invalid length" otherwise).
// - Values: double takes any number; unsigned and signed integers take JSON integers within
//   their range (no fraction, no exponent); bool, std::string; std::vector is a sequence;
//   std::pair a tuple of size 2 and std::array<T, N> an array of length N; std::map from text
//   keys (a repeated key keeps the later member); std::optional accepts null.
// - An enumeration is one of its names as a string, or a one-member object whose key is a name
//   and whose value is null.
// - Numbers that overflow a double (1e400) are rejected. Nesting is not limited: the parser and
//   this reader keep their own stacks, and skipped values cost no memory.
// Errors name the fault and end with " at line L column C" (column = bytes of the line read).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::json {

// The tag on which describe_json and describe_json_enum are looked up.
template <typename T>
struct For {};

// The names of an enumeration, in ordinal order, and the enumeration's own name.
struct Names {
    std::string_view type_name;
    std::span<const std::string_view> names;
};

// Overrides of how a value's expectation is worded (an index reads as "usize", not "u64").
struct ValueOptions {
    std::string_view integer_name{};
};

// One JSON scalar as the parser delivers it.
struct Scalar {
    enum class Kind : std::uint8_t { Null, Boolean, Signed, Unsigned, Float, String };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t signed_value = 0;  // only negative integers arrive as Signed
    std::uint64_t unsigned_value = 0;
    double float_value = 0;
    std::string* text = nullptr;  // a String's text; a reader may move it out
};

enum class Container : std::uint8_t { Object, Array };

class Reader;

// A container being read. It receives the parts of its object or array: keys, then each member
// value or element as a scalar or as the opening of a nested container, then its own closing.
class Frame {
  public:
    virtual ~Frame() = default;
    virtual bool key(Reader& reader, std::string& key);
    virtual bool scalar(Reader& reader, Scalar& value) = 0;
    virtual bool open(Reader& reader, Container kind) = 0;
    virtual bool close(Reader& reader) = 0;
};

// The read in progress: the stack of open containers and the first fault. Every operation that
// fails returns false, which stops the parse.
class Reader {
  public:
    Reader(std::string_view text, Frame& root);

    void push(std::unique_ptr<Frame> frame);
    void pop();
    [[nodiscard]] Frame& top();

    bool fail(std::string_view message);
    bool invalid_type(const Scalar& value, std::string_view expected);
    bool invalid_type(Container kind, std::string_view expected);
    bool invalid_value(const Scalar& value, std::string_view expected);
    bool invalid_length(std::size_t length, std::string_view expected);
    // Skips the value that follows (a scalar is dropped; a container is read to its end).
    bool skip_open();

    // Runs the parse; the error text of the first fault, or nothing.
    [[nodiscard]] std::optional<std::string> run();

    // Set by the parser's input: the last byte it read.
    const char* last_read = nullptr;

  private:
    std::string_view text_;
    Frame& root_;
    std::vector<std::unique_ptr<Frame>> stack_;
    std::optional<std::string> error_;

    friend class SaxHandler;
};

// The text of a value kind as faults name it: "null", "integer `5`", "string \"x\"", "map".
std::string describe_scalar(const Scalar& value);

// ---------------------------------------------------------------------------------------------
// Value readers: Codec<T> reads one JSON value into a T.

template <typename T, typename = void>
struct Codec;

// Base of the codecs: every kind is a fault unless the codec takes it.
template <typename T>
struct CodecBase {
    static bool scalar(Reader& r, T&, Scalar& v, const ValueOptions& o) {
        return r.invalid_type(v, Codec<T>::expected(o));
    }
    static bool open(Reader& r, T&, Container kind, const ValueOptions& o) {
        return r.invalid_type(kind, Codec<T>::expected(o));
    }
};

template <>
struct Codec<double> : CodecBase<double> {
    static std::string expected(const ValueOptions&) { return "f64"; }
    static bool scalar(Reader& r, double& out, Scalar& v, const ValueOptions& o) {
        switch (v.kind) {
            case Scalar::Kind::Signed:
                out = static_cast<double>(v.signed_value);
                return true;
            case Scalar::Kind::Unsigned:
                out = static_cast<double>(v.unsigned_value);
                return true;
            case Scalar::Kind::Float:
                out = v.float_value;
                return true;
            default:
                return r.invalid_type(v, expected(o));
        }
    }
};

template <>
struct Codec<bool> : CodecBase<bool> {
    static std::string expected(const ValueOptions&) { return "a boolean"; }
    static bool scalar(Reader& r, bool& out, Scalar& v, const ValueOptions& o) {
        if (v.kind != Scalar::Kind::Boolean) return r.invalid_type(v, expected(o));
        out = v.boolean;
        return true;
    }
};

template <>
struct Codec<std::string> : CodecBase<std::string> {
    static std::string expected(const ValueOptions&) { return "a string"; }
    static bool scalar(Reader& r, std::string& out, Scalar& v, const ValueOptions& o) {
        if (v.kind != Scalar::Kind::String) return r.invalid_type(v, expected(o));
        out = std::move(*v.text);
        return true;
    }
};

template <typename T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
    : CodecBase<T> {
    static std::string expected(const ValueOptions& o) {
        if (!o.integer_name.empty()) return std::string(o.integer_name);
        return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
    }
    static bool scalar(Reader& r, T& out, Scalar& v, const ValueOptions& o) {
        if (v.kind == Scalar::Kind::Unsigned) {
            if (v.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return r.invalid_value(v, expected(o));
            out = static_cast<T>(v.unsigned_value);
            return true;
        }
        if (v.kind == Scalar::Kind::Signed) {
            if constexpr (std::is_signed_v<T>) {
                if (v.signed_value >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                    out = static_cast<T>(v.signed_value);
                    return true;
                }
            }
            return r.invalid_value(v, expected(o));
        }
        return r.invalid_type(v, expected(o));
    }
};

template <typename T>
struct Codec<std::optional<T>> : CodecBase<std::optional<T>> {
    static std::string expected(const ValueOptions& o) { return Codec<T>::expected(o); }
    static bool scalar(Reader& r, std::optional<T>& out, Scalar& v, const ValueOptions& o) {
        if (v.kind == Scalar::Kind::Null) {
            out.reset();
            return true;
        }
        return Codec<T>::scalar(r, out.emplace(), v, o);
    }
    static bool open(Reader& r, std::optional<T>& out, Container kind, const ValueOptions& o) {
        return Codec<T>::open(r, out.emplace(), kind, o);
    }
};

// Elements of a sequence, appended as they come.
template <typename T>
class SequenceFrame final : public Frame {
  public:
    SequenceFrame(std::vector<T>& out, const ValueOptions& options)
        : out_(out), options_(options) {}
    bool scalar(Reader& r, Scalar& v) override {
        return Codec<T>::scalar(r, out_.emplace_back(), v, options_);
    }
    bool open(Reader& r, Container kind) override {
        return Codec<T>::open(r, out_.emplace_back(), kind, options_);
    }
    bool close(Reader& r) override {
        r.pop();
        return true;
    }

  private:
    std::vector<T>& out_;
    ValueOptions options_;
};

template <typename T>
struct Codec<std::vector<T>> : CodecBase<std::vector<T>> {
    static std::string expected(const ValueOptions&) { return "a sequence"; }
    static bool open(Reader& r, std::vector<T>& out, Container kind, const ValueOptions& o) {
        if (kind != Container::Array) return r.invalid_type(kind, expected(o));
        out.clear();
        r.push(std::make_unique<SequenceFrame<T>>(out, o));
        return true;
    }
};

// A fixed number of elements, each read by element(index).
template <typename Out, std::size_t N>
class FixedFrame final : public Frame {
  public:
    FixedFrame(Out& out, std::string expected) : out_(out), expected_(std::move(expected)) {}
    bool scalar(Reader& r, Scalar& v) override {
        if (!next(r)) return false;
        return visit(r, [&](auto& slot) {
            return Codec<std::remove_cvref_t<decltype(slot)>>::scalar(r, slot, v, {});
        });
    }
    bool open(Reader& r, Container kind) override {
        if (!next(r)) return false;
        return visit(r, [&](auto& slot) {
            return Codec<std::remove_cvref_t<decltype(slot)>>::open(r, slot, kind, {});
        });
    }
    bool close(Reader& r) override {
        if (count_ != N) return r.invalid_length(count_, expected_);
        r.pop();
        return true;
    }

  private:
    bool next(Reader& r) {
        if (count_ == N) return r.invalid_length(N + 1, expected_);
        ++count_;
        return true;
    }
    template <typename Fn>
    bool visit(Reader&, Fn&& fn) {
        const std::size_t index = count_ - 1;
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool result = true;
            ((index == I ? (result = fn(std::get<I>(out_)), true) : false) || ...);
            return result;
        }
        (std::make_index_sequence<N>{});
    }

    Out& out_;
    std::string expected_;
    std::size_t count_ = 0;
};

template <typename A, typename B>
struct Codec<std::pair<A, B>> : CodecBase<std::pair<A, B>> {
    static std::string expected(const ValueOptions&) { return "a tuple of size 2"; }
    static bool open(Reader& r, std::pair<A, B>& out, Container kind, const ValueOptions& o) {
        if (kind != Container::Array) return r.invalid_type(kind, expected(o));
        r.push(std::make_unique<FixedFrame<std::pair<A, B>, 2>>(out, expected(o)));
        return true;
    }
};

template <typename T, std::size_t N>
struct Codec<std::array<T, N>> : CodecBase<std::array<T, N>> {
    static std::string expected(const ValueOptions&) {
        return "an array of length " + std::to_string(N);
    }
    static bool open(Reader& r, std::array<T, N>& out, Container kind, const ValueOptions& o) {
        if (kind != Container::Array) return r.invalid_type(kind, expected(o));
        r.push(std::make_unique<FixedFrame<std::array<T, N>, N>>(out, expected(o)));
        return true;
    }
};

// Members of a map from text keys; a repeated key keeps the later member.
template <typename T>
class MapFrame final : public Frame {
  public:
    MapFrame(std::map<std::string, T>& out, const ValueOptions& options)
        : out_(out), options_(options) {}
    bool key(Reader&, std::string& key) override {
        key_ = std::move(key);
        return true;
    }
    bool scalar(Reader& r, Scalar& v) override { return Codec<T>::scalar(r, slot(), v, options_); }
    bool open(Reader& r, Container kind) override {
        return Codec<T>::open(r, slot(), kind, options_);
    }
    bool close(Reader& r) override {
        r.pop();
        return true;
    }

  private:
    T& slot() { return out_.insert_or_assign(std::move(key_), T{}).first->second; }

    std::map<std::string, T>& out_;
    ValueOptions options_;
    std::string key_;
};

template <typename T>
struct Codec<std::map<std::string, T>> : CodecBase<std::map<std::string, T>> {
    static std::string expected(const ValueOptions&) { return "a map"; }
    static bool open(Reader& r, std::map<std::string, T>& out, Container kind,
                     const ValueOptions& o) {
        if (kind != Container::Object) return r.invalid_type(kind, expected(o));
        out.clear();
        r.push(std::make_unique<MapFrame<T>>(out, o));
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Enumerations.

// The ordinal of a name, or a fault listing the accepted names.
std::optional<std::size_t> find_name(Reader& r, const Names& names, std::string_view name);

// The one-member object form: the key names the value, the member's value is null.
class EnumObjectFrameBase : public Frame {
  public:
    explicit EnumObjectFrameBase(const Names& names) : names_(names) {}
    bool key(Reader& r, std::string& key) override;
    bool scalar(Reader& r, Scalar& v) override;
    bool open(Reader& r, Container kind) override;
    bool close(Reader& r) override;

  protected:
    virtual void assign(std::size_t ordinal) = 0;

  private:
    const Names& names_;
    bool named_ = false;
};

template <typename E>
class EnumObjectFrame final : public EnumObjectFrameBase {
  public:
    EnumObjectFrame(const Names& names, E& out) : EnumObjectFrameBase(names), out_(out) {}

  private:
    void assign(std::size_t ordinal) override { out_ = static_cast<E>(ordinal); }
    E& out_;
};

template <typename E>
concept DescribedEnum = std::is_enum_v<E> && requires {
    { describe_json_enum(For<E>{}) } -> std::same_as<Names>;
};

template <DescribedEnum E>
struct Codec<E> : CodecBase<E> {
    static const Names& names() {
        static const Names described = describe_json_enum(For<E>{});
        return described;
    }
    static std::string expected(const ValueOptions&) {
        return "enum " + std::string(names().type_name);
    }
    static bool scalar(Reader& r, E& out, Scalar& v, const ValueOptions& o) {
        if (v.kind != Scalar::Kind::String) return r.invalid_type(v, expected(o));
        const auto ordinal = find_name(r, names(), *v.text);
        if (!ordinal) return false;
        out = static_cast<E>(*ordinal);
        return true;
    }
    static bool open(Reader& r, E& out, Container kind, const ValueOptions& o) {
        if (kind != Container::Object) return r.invalid_type(kind, expected(o));
        r.push(std::make_unique<EnumObjectFrame<E>>(names(), out));
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// Records.

enum class Presence : std::uint8_t { Required, Optional, Defaulted };

template <typename T, typename M>
struct Field {
    using record_type = T;
    using value_type = M;
    std::string_view key;
    M T::*member;
    Presence presence;
    M default_value{};
    ValueOptions options{};
};

template <typename T, typename M>
Field<T, M> required(std::string_view key, M T::*member, ValueOptions options = {}) {
    return {key, member, Presence::Required, M{}, options};
}
template <typename T, typename M>
Field<T, std::optional<M>> optional(std::string_view key, std::optional<M> T::*member,
                                    ValueOptions options = {}) {
    return {key, member, Presence::Optional, std::nullopt, options};
}
template <typename T, typename M, typename D>
Field<T, M> defaulted(std::string_view key, M T::*member, D value, ValueOptions options = {}) {
    return {key, member, Presence::Defaulted, static_cast<M>(value), options};
}

template <typename T, typename... Fields>
struct RecordDescription {
    static_assert(sizeof...(Fields) >= 1 && sizeof...(Fields) <= 64);
    std::string_view name;
    std::tuple<Fields...> fields;
};

template <typename First, typename... Rest>
RecordDescription<typename First::record_type, First, Rest...> record(std::string_view name,
                                                                      First first, Rest... rest) {
    return {name, {first, rest...}};
}

template <typename T>
concept DescribedRecord = requires {
    describe_json(For<T>{});
};

// What every record frame shares, whatever its fields: the key bookkeeping and its faults.
class RecordFrameBase : public Frame {
  protected:
    RecordFrameBase(std::string_view name, std::size_t field_count, Container kind)
        : name_(name), field_count_(field_count), positional_(kind == Container::Array) {}

    // The index of the field whose value comes next, or kSkip.
    static constexpr std::size_t kSkip = static_cast<std::size_t>(-1);
    std::size_t next_field(Reader& r, bool& ok);
    bool take_key(Reader& r, std::string& key, std::size_t index);
    bool check_missing(Reader& r, std::span<const std::string_view> keys,
                       std::span<const Presence> presences);
    std::string length_expectation() const;

    std::string_view name_;
    std::size_t field_count_;
    bool positional_;
    std::size_t pending_ = kSkip;
    std::size_t position_ = 0;  // positional form: elements read
    std::uint64_t seen_ = 0;
    std::unique_ptr<std::unordered_set<std::string>> unknown_keys_;
};

template <typename T, typename Description>
class RecordFrame final : public RecordFrameBase {
  public:
    RecordFrame(T& out, const Description& d, Container kind)
        : RecordFrameBase(d.name, kFieldCount, kind), out_(out), d_(d) {}

    bool key(Reader& r, std::string& key) override {
        std::size_t index = kSkip;
        for_each([&](std::size_t i, const auto& field) {
            if (index == kSkip && field.key == key) index = i;
        });
        return take_key(r, key, index);
    }
    bool scalar(Reader& r, Scalar& v) override {
        bool ok = true;
        const std::size_t index = next_field(r, ok);
        if (!ok) return false;
        if (index == kSkip) return true;
        return with_field(index, [&](const auto& field) {
            auto& slot = out_.*field.member;
            using M = std::remove_cvref_t<decltype(slot)>;
            return Codec<M>::scalar(r, slot, v, field.options);
        });
    }
    bool open(Reader& r, Container kind) override {
        bool ok = true;
        const std::size_t index = next_field(r, ok);
        if (!ok) return false;
        if (index == kSkip) return r.skip_open();
        return with_field(index, [&](const auto& field) {
            auto& slot = out_.*field.member;
            using M = std::remove_cvref_t<decltype(slot)>;
            return Codec<M>::open(r, slot, kind, field.options);
        });
    }
    bool close(Reader& r) override {
        std::array<std::string_view, kFieldCount> keys{};
        std::array<Presence, kFieldCount> presences{};
        for_each([&](std::size_t i, const auto& field) {
            keys[i] = field.key;
            presences[i] = field.presence;
        });
        if (!check_missing(r, keys, presences)) return false;
        r.pop();
        return true;
    }

    // Gives every field its starting value: defaults, and not given for the optional ones.
    static void preset(T& out, const Description& d) {
        std::apply([&](const auto&... field) { ((out.*field.member = field.default_value), ...); },
                   d.fields);
    }

  private:
    static constexpr std::size_t kFieldCount =
        std::tuple_size_v<std::remove_cvref_t<decltype(std::declval<Description>().fields)>>;

    template <typename Fn>
    void for_each(Fn&& fn) const {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (fn(I, std::get<I>(d_.fields)), ...);
        }
        (std::make_index_sequence<kFieldCount>{});
    }
    template <typename Fn>
    bool with_field(std::size_t index, Fn&& fn) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool result = true;
            ((index == I ? (result = fn(std::get<I>(d_.fields)), true) : false) || ...);
            return result;
        }
        (std::make_index_sequence<kFieldCount>{});
    }

    T& out_;
    const Description& d_;
};

template <DescribedRecord T>
struct Codec<T> : CodecBase<T> {
    using Description = decltype(describe_json(For<T>{}));
    static const Description& description() {
        static const Description described = describe_json(For<T>{});
        return described;
    }
    static std::string expected(const ValueOptions&) {
        return "struct " + std::string(description().name);
    }
    static bool open(Reader& r, T& out, Container kind, const ValueOptions&) {
        RecordFrame<T, Description>::preset(out, description());
        r.push(std::make_unique<RecordFrame<T, Description>>(out, description(), kind));
        return true;
    }
};

// The frame under the whole text: it takes the one top-level value.
template <typename T>
class RootFrame final : public Frame {
  public:
    explicit RootFrame(T& out) : out_(out) {}
    bool scalar(Reader& r, Scalar& v) override { return Codec<T>::scalar(r, out_, v, {}); }
    bool open(Reader& r, Container kind) override { return Codec<T>::open(r, out_, kind, {}); }
    bool close(Reader&) override { return true; }

  private:
    T& out_;
};

// Reads the whole text as one T by the rules above.
template <typename T>
[[nodiscard]] Result<T> read(std::string_view text) {
    T value{};
    RootFrame<T> root(value);
    Reader reader(text, root);
    if (auto error = reader.run()) return make_error(std::move(*error));
    return value;
}

}  // namespace velto::json
