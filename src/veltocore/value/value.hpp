// Value: the one run-time datum of a Velto BASIC program (expression results, variables, array
// cells, builtin arguments, object members), its payload types and the operations on them.
//
// A Value is 16 bytes: a kind tag and an 8-byte payload. Integers and floats sit inline; texts,
// ranges, mutations and coordinates are immutable reference-counted boxes (sharing them is
// invisible because nothing changes them in place); arrays and objects are shared storages with
// their own read-write lock, so copying a Value never copies a storage. `deep_copy` is the one
// operation that makes independent storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltocore/value/concurrency.hpp"

namespace velto::core {

// The kind number is the identity of a kind in every table and diagnostic form.
enum class ValueKind : std::uint8_t {
    String = 0,
    Integer = 1,
    Float = 2,
    Range = 3,
    Array = 4,
    Mutation = 5,
    Coordinate = 6,
    Object = 7,
};

// Raised inside the interpreter when a text or array would be too large to build, or a structure
// too deep to walk. Statement execution turns it into a runtime error; it never leaves veltocore.
class ValueLimitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Upper bounds on what one value may hold; beyond them building fails with ValueLimitError
// instead of exhausting memory.
inline constexpr std::size_t kMaxTextBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxArrayElements = std::size_t{64} << 20;
// Nesting depth beyond which display shows "[...]" / "{...}" and copy or equality give up.
inline constexpr std::size_t kMaxNestingDepth = 200;

struct Point2I {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const Point2I&) const = default;
};

struct Coord2D {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const Coord2D&) const = default;
};

inline constexpr std::string_view kRangeDimensionsMustMatch = "Range dimensions must match";

struct Range {
    std::vector<std::int64_t> start;
    std::vector<std::int64_t> end;

    // None when the two lists differ in length (kRangeDimensionsMustMatch).
    [[nodiscard]] static std::optional<Range> make(std::vector<std::int64_t> start,
                                                   std::vector<std::int64_t> end);
    bool operator==(const Range&) const = default;
};

struct Coordinate {
    std::vector<double> components;

    [[nodiscard]] static Coordinate from_xy(double x, double y);
    // Euclidean length; 0 for no components.
    [[nodiscard]] double length() const;
    // Component-wise, the shorter operand padded with 0.0.
    [[nodiscard]] static Coordinate add(const Coordinate& a, const Coordinate& b);
    [[nodiscard]] static Coordinate sub(const Coordinate& a, const Coordinate& b);
    [[nodiscard]] static double distance(const Coordinate& a, const Coordinate& b);
};

struct Mutation {
    std::vector<Point2I> coords;
    std::optional<std::string> name;
    bool registered = false;

    // The left's points then the right's, with the left's name and flag.
    [[nodiscard]] static Mutation concat(const Mutation& left, const Mutation& right);
};

enum class Ordering : std::uint8_t { Less, Equal, Greater, Unordered };

class Value;
struct HashedKey;
class ArrayRef;
class Object;

namespace detail {
struct Counted {
    RefCount refs;
};
struct TextRep;
struct RangeRep;
struct MutationRep;
struct CoordinateRep;
struct ArrayStorage;
struct ObjectStorage;
// Frees a payload whose last reference has gone.
void free_payload(ValueKind kind, Counted* payload) noexcept;
inline void release_payload(ValueKind kind, Counted* payload) noexcept {
    if (payload->refs.release()) free_payload(kind, payload);
}
}  // namespace detail

class Value {
  public:
    // Integer 0, the value of a variable never assigned.
    Value() noexcept : kind_(ValueKind::Integer), i_(0) {}
    Value(const Value& other) noexcept : kind_(other.kind_), i_(other.i_) {
        if (other.boxed()) p_->refs.add();
    }
    Value(Value&& other) noexcept : kind_(other.kind_), i_(other.i_) {
        other.kind_ = ValueKind::Integer;
        other.i_ = 0;
    }
    // Trades contents with `other`, without touching a reference count: a store that must drop
    // the old value outside a lock swaps it into the value it was given.
    void swap(Value& other) noexcept {
        std::swap(kind_, other.kind_);
        std::swap(i_, other.i_);
    }
    // `other` is read before the old value is let go: it may be a cell of the very array this
    // value held last (`A = A(1)`), gone with it.
    Value& operator=(const Value& other) noexcept {
        const ValueKind kind = other.kind_;
        const std::int64_t bits = other.i_;
        if (other.boxed()) other.p_->refs.add();
        drop();
        kind_ = kind;
        i_ = bits;
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            const ValueKind kind = other.kind_;
            const std::int64_t bits = other.i_;
            other.kind_ = ValueKind::Integer;
            other.i_ = 0;
            drop();
            kind_ = kind;
            i_ = bits;
        }
        return *this;
    }
    ~Value() { drop(); }

    [[nodiscard]] static Value from_int(std::int64_t v) noexcept {
        Value out;
        out.i_ = v;
        return out;
    }
    // Overwrites a Float in place, the cheapest store of a number; only for a value that
    // holds a Float already.
    void overwrite_float(double v) noexcept { f_ = v; }
    [[nodiscard]] static Value from_float(double v) noexcept {
        Value out;
        out.kind_ = ValueKind::Float;
        out.f_ = v;
        return out;
    }
    [[nodiscard]] static Value from_bool(bool v) noexcept { return from_int(v ? 1 : 0); }
    // Throws ValueLimitError beyond kMaxTextBytes.
    [[nodiscard]] static Value from_text(std::string_view text);
    // The one-character text of a scalar value (the caller checks that it is one).
    [[nodiscard]] static Value from_char(char32_t code);
    [[nodiscard]] static Value from_range(Range range);
    [[nodiscard]] static Value from_mutation(Mutation mutation);
    [[nodiscard]] static Value from_coordinate(Coordinate coordinate);
    [[nodiscard]] static Value from_array(ArrayRef array);
    [[nodiscard]] static Value from_object(Object object);

    [[nodiscard]] ValueKind kind() const noexcept { return kind_; }
    [[nodiscard]] bool is_string() const noexcept { return kind_ == ValueKind::String; }
    [[nodiscard]] bool is_integer() const noexcept { return kind_ == ValueKind::Integer; }
    [[nodiscard]] bool is_float() const noexcept { return kind_ == ValueKind::Float; }
    [[nodiscard]] bool is_range() const noexcept { return kind_ == ValueKind::Range; }
    [[nodiscard]] bool is_array() const noexcept { return kind_ == ValueKind::Array; }
    [[nodiscard]] bool is_mutation() const noexcept { return kind_ == ValueKind::Mutation; }
    [[nodiscard]] bool is_coordinate() const noexcept { return kind_ == ValueKind::Coordinate; }
    [[nodiscard]] bool is_object() const noexcept { return kind_ == ValueKind::Object; }
    // Integer 0 exactly (not Float 0.0): the mark of an undeclared variable in several rules.
    [[nodiscard]] bool is_integer_zero() const noexcept {
        return kind_ == ValueKind::Integer && i_ == 0;
    }

    // Payload access; each requires the matching kind.
    [[nodiscard]] std::int64_t as_int() const noexcept { return i_; }
    [[nodiscard]] double as_float() const noexcept { return f_; }
    [[nodiscard]] std::string_view as_text() const noexcept;
    // True when the text has only ASCII bytes, so characters and bytes coincide.
    [[nodiscard]] bool text_is_ascii() const noexcept;
    [[nodiscard]] const Range& as_range() const noexcept;
    [[nodiscard]] const Mutation& as_mutation() const noexcept;
    [[nodiscard]] const Coordinate& as_coordinate() const noexcept;
    [[nodiscard]] ArrayRef as_array() const noexcept;
    [[nodiscard]] Object as_object() const noexcept;
    // Identity of an array or object storage (for cycle checks); null for other kinds.
    [[nodiscard]] const void* storage_identity() const noexcept {
        return (kind_ == ValueKind::Array || kind_ == ValueKind::Object) ? p_ : nullptr;
    }

    // Puts `count` (at most kMaxArrayElements) copies of a fill that is not an Array or Object
    // into an empty cell list in one sweep: a shared payload gets its new references counted
    // at once.
    static void fill_copies(std::vector<Value>& cells, std::size_t count, const Value& fill);

    // Copy by the sharing rule: arrays and objects stay shared.
    [[nodiscard]] Value clone() const { return *this; }
    // Every array and object at every depth gets fresh storage. A structure that contains itself
    // is copied with the same cycle; one nested deeper than kMaxNestingDepth throws
    // ValueLimitError.
    [[nodiscard]] Value deep_copy() const;

    // Conversions; they never fail. Numbers are converted in place, other kinds out of line.
    [[nodiscard]] std::int64_t to_i64() const {
        if (kind_ == ValueKind::Integer) return i_;
        if (kind_ == ValueKind::Float) return float_to_i64(f_);
        return other_to_i64();
    }
    [[nodiscard]] double to_f64() const {
        if (kind_ == ValueKind::Float) return f_;
        if (kind_ == ValueKind::Integer) return static_cast<double>(i_);
        return other_to_f64();
    }
    [[nodiscard]] bool is_truthy() const {
        if (kind_ == ValueKind::Integer) return i_ != 0;
        if (kind_ == ValueKind::Float) return f_ != 0.0 || f_ != f_;  // NaN is true
        return other_is_truthy();
    }
    [[nodiscard]] std::string_view type_name() const noexcept;

    // The display form used by PRINT, STR$, concatenation and messages.
    void fmt_display(std::string& out) const;
    [[nodiscard]] std::string display() const;
    // The diagnostic form ("Integer(5)", "String(\"a\")"); only arrays of three or more
    // dimensions show it.
    void fmt_diagnostic(std::string& out) const;

    // For `S$ = S$ + X`: when this String's text is held by this value and `copy` alone,
    // releases `copy` and appends the tail to the text where it is (into a larger buffer when
    // it has no room left), so building a text piece by piece costs no copy of it per piece.
    // False, with both values left as they were, when anything else shares the text. Throws
    // ValueLimitError as `add` does when the result would be too large.
    bool append_unshared(Value& copy, std::string_view tail, bool tail_ascii);
    // For `P$ = MID$(S$, ...)`: when this String's text is held by this value alone and its
    // buffer has room for `text` without keeping much more than it needs, puts `text` there in
    // place of the old one (`text` may lie inside that very buffer), so a slice assigned again
    // and again costs no allocation. False, with the value left as it was, otherwise.
    bool replace_unshared(std::string_view text, bool ascii) noexcept;
    // For `N(I) = N(I) + X` in a loop's pass: appends the tail to this String's text where it
    // lies when this value alone holds it and its buffer has room; otherwise this value gets a
    // text of its own with room to grow (a text shared with another value stays as it was).
    // The caller keeps the joined size within kMaxTextBytes. False, with nothing changed,
    // when there is no memory for the larger buffer.
    bool append_in_place(std::string_view tail, bool tail_ascii) noexcept;
    // The same in front of the text (`S$ = " " + S$`): the text moves up in its buffer for the
    // head while this value alone holds it and there is room, else the value gets a text of its
    // own with room to grow. The head must not lie in this value's text; the caller keeps the
    // joined size within kMaxTextBytes. False, with nothing changed, without memory.
    bool prepend_in_place(std::string_view head, bool head_ascii) noexcept;

    // Arithmetic; the result is a new value, the operands are left alone. Text results beyond
    // kMaxTextBytes throw ValueLimitError.
    [[nodiscard]] static Value add(const Value& left, const Value& right);
    // `+` of two Strings: one new text made straight from both (or the one that is not empty,
    // shared). Throws ValueLimitError as `add` does.
    [[nodiscard]] static Value joined_texts(const Value& left, const Value& right);
    [[nodiscard]] static Value sub(const Value& left, const Value& right);
    [[nodiscard]] static Value mul(const Value& left, const Value& right);
    [[nodiscard]] static Value div(const Value& left, const Value& right);
    [[nodiscard]] static Value neg(const Value& operand);
    [[nodiscard]] static Value logical_not(const Value& operand);
    // The MOD builtin: integer remainder, else a floating remainder, NaN for a zero divisor.
    [[nodiscard]] static Value modulo(const Value& left, const Value& right);

    [[nodiscard]] static bool equals(const Value& left, const Value& right);
    [[nodiscard]] static Ordering compare(const Value& left, const Value& right);

    // Inserts into an Object (true); any other kind drops the member (false).
    bool insert_member(std::string_view key, Value member) const;
    // The same with a key that is upper-cased already and whose hash is known.
    bool insert_member(const HashedKey& upper_key, Value member) const;

    // The cell of an Array at the indices, Integer 0 when out of range or poisoned; like
    // as_array().get() without taking a handle. The value must be an Array.
    [[nodiscard]] Value array_element(std::span<const std::int64_t> indices) const;
    // Stores into the cell of an Array; false when out of range or poisoned. The value must
    // be an Array.
    bool set_array_element(std::span<const std::int64_t> indices, Value cell) const;

    // In-place reads for callers that copy what they need before anything else runs: the cell
    // of an Array, or the member of an Object under an upper-cased key. Null when the address
    // is out of range, the member is missing, the storage is poisoned, or other threads may
    // write (concurrency enabled); array_element and Object::get answer those cases. The value
    // must be of the matching kind.
    [[nodiscard]] const Value* peek_element(std::span<const std::int64_t> indices) const noexcept;
    [[nodiscard]] const Value* peek_member(const HashedKey& upper_key) const;
    // The same for a caller that knows that no other thread reaches the storage (the only
    // context of a run), also while concurrency is enabled.
    [[nodiscard]] const Value* peek_element_unshared(
        std::span<const std::int64_t> indices) const noexcept;
    [[nodiscard]] const Value* peek_member_unshared(const HashedKey& upper_key) const;
    // Where the cells of an Array of one dimension start and how many there are, for such a
    // caller, without taking a handle; false for more dimensions or poisoned storage. The
    // value must be an Array.
    [[nodiscard]] bool peek_cells_unshared(Value*& first, std::uint64_t& count) const noexcept;
    // peek_member_unshared trying the member's last known position first (MemberList::find_at).
    [[nodiscard]] const Value* peek_member_unshared_at(const HashedKey& upper_key,
                                                       std::uint32_t& hint) const;

  private:
    friend class ArrayRef;
    friend class Object;
    friend void detail::free_payload(ValueKind, detail::Counted*) noexcept;

    // Float to Integer: truncation toward zero, saturating, NaN gives 0.
    static std::int64_t float_to_i64(double value) noexcept {
        if (value != value) return 0;
        if (value >= 9223372036854775808.0) return INT64_MAX;
        if (value < -9223372036854775808.0) return INT64_MIN;
        return static_cast<std::int64_t>(value);
    }
    // The shared text of no character (index 128) or of one ASCII character.
    [[nodiscard]] static Value short_text(std::size_t index) noexcept;
    // append_in_place into a new buffer.
    bool append_grown(std::string_view tail, bool tail_ascii) noexcept;
    [[nodiscard]] std::int64_t other_to_i64() const;
    [[nodiscard]] double other_to_f64() const;
    [[nodiscard]] bool other_is_truthy() const;

    [[nodiscard]] bool boxed() const noexcept {
        return kind_ != ValueKind::Integer && kind_ != ValueKind::Float;
    }
    void drop() noexcept {
        if (boxed()) detail::release_payload(kind_, p_);
    }
    static Value adopt(ValueKind kind, detail::Counted* payload) noexcept {
        Value out;
        out.kind_ = kind;
        out.p_ = payload;
        return out;
    }

    ValueKind kind_;
    union {
        std::int64_t i_;
        double f_;
        detail::Counted* p_;
    };
};

static_assert(sizeof(Value) == 16);

// A key with its std::hash<std::string_view> already known (names of the program tree carry
// theirs), so a table look-up does not hash it again.
struct HashedKey {
    std::string_view text;
    std::size_t hash;
    friend bool operator==(const std::string& stored, const HashedKey& key) noexcept {
        return stored == key.text;
    }
};

// Key hashing for member tables and name tables: look-ups by string_view need no copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
    std::size_t operator()(const HashedKey& key) const noexcept { return key.hash; }
};
using MemberTable = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// The members of one object in insertion order, with their keys' hashes beside them. A look-up
// compares hashes along the list while it is short (the objects of a game have a few members)
// and goes through an index of positions once it has grown. Members are never removed.
class MemberList {
  public:
    struct Entry {
        std::string key;
        Value value;
    };

    [[nodiscard]] const Value* find(const HashedKey& key) const noexcept {
        if (index_.empty()) {
            for (std::size_t i = 0; i < hashes_.size(); ++i)
                if (hashes_[i] == key.hash && same_key(entries_[i].key, key.text))
                    return &entries_[i].value;
            return nullptr;
        }
        return find_indexed(key);
    }
    [[nodiscard]] Value* find(const HashedKey& key) noexcept {
        return const_cast<Value*>(static_cast<const MemberList&>(*this).find(key));
    }
    // find for a caller that keeps where it last found the key (`hint`, any number at first,
    // moved to where the key is): objects made alike hold a key at the same position, so a
    // site that reads one member of many of them finds it with one comparison.
    [[nodiscard]] const Value* find_at(const HashedKey& key, std::uint32_t& hint) const noexcept {
        const std::size_t at = hint;
        if (at < hashes_.size() && hashes_[at] == key.hash && same_key(entries_[at].key, key.text))
            [[likely]]
            return &entries_[at].value;
        return find_moving(key, hint);
    }
    // The member under the key, added at the end as Integer 0 when missing.
    Value& slot(const HashedKey& key);

    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] auto begin() noexcept { return entries_.begin(); }
    [[nodiscard]] auto end() noexcept { return entries_.end(); }
    [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
    [[nodiscard]] auto end() const noexcept { return entries_.end(); }

    // Keys are short: a loop beats a call to memcmp.
    [[nodiscard]] static bool same_key(std::string_view a, std::string_view b) noexcept {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

  private:
    // Lists longer than this get the index.
    static constexpr std::size_t kLinearLimit = 8;

    [[nodiscard]] const Value* find_indexed(const HashedKey& key) const noexcept;
    // Where the key is, size() when missing.
    [[nodiscard]] std::size_t position(const HashedKey& key) const noexcept;
    [[nodiscard]] const Value* find_moving(const HashedKey& key,
                                           std::uint32_t& hint) const noexcept;
    void place(std::size_t position) noexcept;
    void rebuild_index();

    std::vector<Entry> entries_;
    std::vector<std::size_t> hashes_;
    // Open addressing over a power-of-two table: a position plus one, 0 for a free slot.
    std::vector<std::uint32_t> index_;
};

// An array's cells in row-major order (the last index varies fastest) and its dimension sizes.
struct Array {
    std::vector<Value> data;
    std::vector<std::uint64_t> dimensions;

    // The product of the sizes (1 for none) cells, each a deep copy of the fill value. Throws
    // ValueLimitError when the product overflows or exceeds kMaxArrayElements.
    [[nodiscard]] static Array make(std::span<const std::uint64_t> dimensions, const Value& fill);
    // One dimension holding the values.
    [[nodiscard]] static Array from_values(std::vector<Value> values);
    // Where the cells of an array of one dimension start and how many there are; false for
    // more dimensions.
    [[nodiscard]] bool cells_of_one(const Value*& first, std::uint64_t& count) const noexcept {
        if (dimensions.size() != 1) return false;
        first = data.data();
        count = dimensions[0] < data.size() ? dimensions[0] : data.size();
        return true;
    }
};

// Shared handle to one array storage. Each operation takes the storage's lock for its whole
// duration; a poisoned storage reads as empty and drops writes.
class ArrayRef {
  public:
    [[nodiscard]] static ArrayRef make(Array array);
    ArrayRef(const ArrayRef& other) noexcept;
    ArrayRef(ArrayRef&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
    ArrayRef& operator=(ArrayRef other) noexcept {
        std::swap(storage_, other.storage_);
        return *this;
    }
    ~ArrayRef();

    [[nodiscard]] std::size_t len() const;
    [[nodiscard]] std::vector<std::uint64_t> dimensions() const;
    [[nodiscard]] std::optional<Value> get(std::span<const std::int64_t> indices) const;
    // False when the address is out of range or the storage is poisoned.
    bool set(std::span<const std::int64_t> indices, Value value) const;
    void push(Value value) const;
    [[nodiscard]] std::optional<Value> pop() const;
    [[nodiscard]] std::optional<Value> dequeue() const;
    [[nodiscard]] std::vector<Value> to_values() const;
    // A copy of cells and dimensions taken under one read lock (empty when poisoned).
    [[nodiscard]] Array snapshot() const;
    [[nodiscard]] static bool equals(const ArrayRef& left, const ArrayRef& right);
    [[nodiscard]] ArrayRef deep_copy() const;

    [[nodiscard]] bool poisoned() const noexcept;
    // Marks the storage unusable for good (a writer failed part-way).
    void poison() const noexcept;
    [[nodiscard]] const void* identity() const noexcept { return storage_; }

    // Runs f(const Array&) under the read lock; not called on poisoned storage (returns the
    // fallback then). For builtins that need more than one cell at once.
    template <typename F, typename R>
    R read(F&& f, R fallback) const;
    // Runs f(Array&) under the write lock; a throw from f poisons the storage.
    template <typename F>
    bool write(F&& f) const;

  private:
    friend class Value;
    explicit ArrayRef(detail::ArrayStorage* storage) noexcept : storage_(storage) {}
    detail::ArrayStorage* storage_;
};

// Shared handle to one object's member table. Keys are upper-cased (full Unicode mapping) on
// every insert and look-up; members keep the order in which they were first added.
class Object {
  public:
    [[nodiscard]] static Object make();
    [[nodiscard]] static Object from_map(MemberTable members);
    Object(const Object& other) noexcept;
    Object(Object&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
    Object& operator=(Object other) noexcept {
        std::swap(storage_, other.storage_);
        return *this;
    }
    ~Object();

    [[nodiscard]] std::optional<Value> get(std::string_view key) const;
    void insert(std::string_view key, Value value) const;
    // The same with a key that is upper-cased already and whose hash is known.
    [[nodiscard]] std::optional<Value> get(const HashedKey& upper_key) const;
    void insert(const HashedKey& upper_key, Value value) const;
    [[nodiscard]] std::size_t len() const;
    [[nodiscard]] std::vector<std::string> keys() const;
    [[nodiscard]] std::vector<std::pair<std::string, Value>> entries() const;
    [[nodiscard]] static bool equals(const Object& left, const Object& right);
    [[nodiscard]] Object deep_copy() const;

    [[nodiscard]] bool poisoned() const noexcept;
    void poison() const noexcept;
    [[nodiscard]] const void* identity() const noexcept { return storage_; }

  private:
    friend class Value;
    explicit Object(detail::ObjectStorage* storage) noexcept : storage_(storage) {}
    detail::ObjectStorage* storage_;
};

// True when no byte is above 127.
[[nodiscard]] bool is_ascii_text(std::string_view text) noexcept;

// Upper-cases a member or routine name; ASCII text takes a fast path without ICU.
[[nodiscard]] std::string upper_name(std::string_view name);
// True when upper_name would give the text unchanged (so it can be used as it is).
[[nodiscard]] bool is_upper_name(std::string_view name) noexcept;

// Float to Integer: truncation toward zero, saturating at the Integer limits, NaN gives 0.
[[nodiscard]] std::int64_t saturating_f64_to_i64(double value) noexcept;
// Decimal text of an Integer ("-" for negatives, no grouping).
[[nodiscard]] std::string int_to_string(std::int64_t value);
// The whole text must be an optional sign and decimal digits that fit in 64 bits.
[[nodiscard]] std::optional<std::int64_t> parse_integer_text(std::string_view text) noexcept;
// The whole text must be a decimal floating-point number, or inf / infinity / nan with an
// optional sign, with no blanks anywhere.
[[nodiscard]] std::optional<double> parse_number_text(std::string_view text) noexcept;
// The display form of a Float: shortest round-trip digits, never an exponent; NaN, inf, -inf.
void append_float_text(std::string& out, double value);
[[nodiscard]] std::string float_text(double value);

}  // namespace velto::core

#include "veltocore/value/value_storage.hpp"
