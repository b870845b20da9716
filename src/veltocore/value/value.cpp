// Value construction, release and the conversions to integer, float and truth value.
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "veltobase/unicode_case.hpp"
#include "veltobase/utf8.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

namespace detail {
namespace {

// Releasing the last handle of a deeply nested structure would recurse once per level; cells of
// storages freed while another release runs are parked here and freed by the outer loop instead.
// An array parks its whole cell list, so freeing it costs one pass over the cells (their
// destructors) and no search for nested storages.
using ParkedCells = std::vector<std::vector<Value>>;
// Both are per thread. t_parked points at a local of the outermost free_container call, so it may
// be used only while t_releasing is true.
thread_local bool t_releasing = false;
thread_local ParkedCells* t_parked = nullptr;

// For A holding B holding C, freeing A parks its cells and deletes it. The loop destroys those
// cells, which calls back here for B; that call only parks B's cells and returns, and the loop
// goes on to C. The stack thus stays equally deep for any nesting.
template <typename Storage, typename MoveCells>
void free_container(Storage* storage, MoveCells move_cells) noexcept {
    if (t_releasing) {
        move_cells(*storage, *t_parked);
        delete storage;
        return;
    }
    ParkedCells parked;
    t_releasing = true;
    t_parked = &parked;
    // The cells must leave the storage before it is deleted, or its destructor would release them
    // and recurse.
    move_cells(*storage, parked);
    delete storage;
    while (!parked.empty()) {
        // Destroying these cells may park more.
        std::vector<Value> cells = std::move(parked.back());
        // The list is taken out and its place removed before `cells` is destroyed at the end of
        // this round, as that destruction may add to `parked` and move its elements.
        parked.pop_back();
    }
    t_releasing = false;
    t_parked = nullptr;
}

void park_array_cells(ArrayStorage& storage, ParkedCells& parked) noexcept {
    try {
        parked.push_back(std::move(storage.array.data));
    } catch (...) {
        // Out of memory while parking: the cells are freed by recursion instead.
    }
}

// Moves out only members that are arrays or objects, since only they can nest further; the rest go
// with the storage. An object without such members adds no list. Members left behind when memory
// runs out are released with the storage, by recursion.
void park_object_members(ObjectStorage& storage, ParkedCells& parked) noexcept {
    try {
        std::vector<Value>* cells = nullptr;
        for (auto& [key, member] : storage.members) {
            if (!member.storage_identity()) continue;
            if (!cells) cells = &parked.emplace_back();
            cells->push_back(std::move(member));
        }
    } catch (...) {
    }
}

}  // namespace

// The kind selects the cast, so it must be the one the payload was created for.
void free_payload(ValueKind kind, Counted* payload) noexcept {
    switch (kind) {
        case ValueKind::String: {
            auto* rep = static_cast<TextRep*>(payload);
            // The text was built in raw memory larger than TextRep, so a plain delete would not
            // match; the destructor and the release of memory are called separately.
            rep->~TextRep();
            ::operator delete(rep);
            return;
        }
        case ValueKind::Range:
            delete static_cast<RangeRep*>(payload);
            return;
        case ValueKind::Mutation:
            delete static_cast<MutationRep*>(payload);
            return;
        case ValueKind::Coordinate:
            delete static_cast<CoordinateRep*>(payload);
            return;
        case ValueKind::Array:
            free_container(static_cast<ArrayStorage*>(payload), park_array_cells);
            return;
        case ValueKind::Object:
            free_container(static_cast<ObjectStorage*>(payload), park_object_members);
            return;
        // These two kinds keep their value in the handle itself and have no payload to free.
        case ValueKind::Integer:
        case ValueKind::Float:
            return;
    }
}

}  // namespace detail

namespace detail {

// Header and characters share one block. The caller still has to set the size and write the
// characters.
TextRep* new_text_rep(std::size_t capacity) {
    void* memory = ::operator new(sizeof(TextRep) + capacity);
    auto* rep = new (memory) TextRep();
    rep->capacity = capacity;
    return rep;
}

namespace {

// The empty text and the 128 texts of one ASCII character, made once and shared by every value
// that holds one of them, so CHR$, a one-character slice and "" allocate nothing. They live as
// long as the process.
TextRep* const* short_texts() {
    // A local static is initialised once even when several threads arrive together, and later
    // calls only read the pointer.
    static TextRep* const* const table = [] {
        static TextRep* reps[129];
        for (std::size_t i = 0; i < 129; ++i) {
            // The empty text gets room for one byte too, as a byte is written for all entries
            // below.
            TextRep* rep = new_text_rep(1);
            // Without this, the count could fall to zero once the last value using the text is
            // gone, and the shared entry would be freed.
            rep->refs.make_permanent();
            rep->size = i == 128 ? 0 : 1;
            rep->chars()[0] = static_cast<char>(i == 128 ? 0 : i);
            reps[i] = rep;
        }
        return reps;
    }();
    return table;
}

}  // namespace
}  // namespace detail

Value Value::from_text(std::string_view text) {
    if (text.size() <= 1) {
        const auto index = text.empty() ? 128 : static_cast<unsigned char>(text[0]);
        if (index <= 128) return short_text(index);
    }
    // Refused before anything is allocated, so the error leaves nothing to release.
    if (text.size() > kMaxTextBytes)
        throw ValueLimitError("Text too large: " + std::to_string(text.size()) +
                              " bytes (the limit is " + std::to_string(kMaxTextBytes) + ")");
    detail::TextRep* rep = detail::new_text_rep(text.size());
    rep->size = text.size();
    // Found out once here and kept with the text, so later users need not scan it again.
    rep->ascii = is_ascii_text(text);
    std::memcpy(rep->chars(), text.data(), text.size());
    return adopt(ValueKind::String, rep);
}

// The index must be 0 to 128, with 128 for the empty text. adopt() takes over a reference instead
// of adding one, so it is counted first.
Value Value::short_text(std::size_t index) noexcept {
    detail::TextRep* rep = detail::short_texts()[index];
    rep->refs.add();
    return adopt(ValueKind::String, rep);
}

// A code from 128 up becomes at least two bytes of UTF-8: U+00E9 is stored as C3 A9.
Value Value::from_char(char32_t code) {
    if (code < 128) return short_text(code);
    std::string bytes;
    append_utf8(bytes, code);
    return from_text(bytes);
}

// The new payload starts with a count of 1, and that reference passes to the returned value. The
// next two functions do the same.
Value Value::from_range(Range range) {
    auto* rep = new detail::RangeRep();
    rep->value = std::move(range);
    return adopt(ValueKind::Range, rep);
}

Value Value::from_mutation(Mutation mutation) {
    auto* rep = new detail::MutationRep();
    rep->value = std::move(mutation);
    return adopt(ValueKind::Mutation, rep);
}

Value Value::from_coordinate(Coordinate coordinate) {
    auto* rep = new detail::CoordinateRep();
    rep->value = std::move(coordinate);
    return adopt(ValueKind::Coordinate, rep);
}

// Setting the handle to null moves its reference into the value, so the count stays the same and
// the handle's destructor has nothing to release.
Value Value::from_array(ArrayRef array) {
    return adopt(ValueKind::Array, std::exchange(array.storage_, nullptr));
}

Value Value::from_object(Object object) {
    return adopt(ValueKind::Object, std::exchange(object.storage_, nullptr));
}

// Both corners need the same number of coordinates, or there is no range. Their order is not
// checked, so a start beyond the end is kept as given.
std::optional<Range> Range::make(std::vector<std::int64_t> start, std::vector<std::int64_t> end) {
    if (start.size() != end.size()) return std::nullopt;
    return Range{std::move(start), std::move(end)};
}

Coordinate Coordinate::from_xy(double x, double y) {
    return Coordinate{{x, y}};
}

// Euclidean length over any number of components: 3 and 4 give 5, and no components give 0.
double Coordinate::length() const {
    double sum = 0.0;
    for (double c : components) sum += c * c;
    return std::sqrt(sum);
}

namespace {
// The shorter coordinate is filled up with zeros: adding (1, 2) and (10, 20, 30) gives (11, 22,
// 30).
template <typename Op>
Coordinate componentwise(const Coordinate& a, const Coordinate& b, Op op) {
    const std::size_t n = std::max(a.components.size(), b.components.size());
    Coordinate out;
    out.components.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = i < a.components.size() ? a.components[i] : 0.0;
        const double y = i < b.components.size() ? b.components[i] : 0.0;
        out.components[i] = op(x, y);
    }
    return out;
}
}  // namespace

Coordinate Coordinate::add(const Coordinate& a, const Coordinate& b) {
    return componentwise(a, b, [](double x, double y) { return x + y; });
}

Coordinate Coordinate::sub(const Coordinate& a, const Coordinate& b) {
    return componentwise(a, b, [](double x, double y) { return x - y; });
}

double Coordinate::distance(const Coordinate& a, const Coordinate& b) {
    return sub(a, b).length();
}

// Coordinates of the left side come first. The name and the registered flag come from the left
// side alone.
Mutation Mutation::concat(const Mutation& left, const Mutation& right) {
    Mutation out{left.coords, left.name, left.registered};
    out.coords.insert(out.coords.end(), right.coords.begin(), right.coords.end());
    return out;
}

// Goes through a Float value, so it gives exactly what to_i64 gives for the same number.
std::int64_t saturating_f64_to_i64(double value) noexcept {
    return Value::from_float(value).to_i64();
}

std::string int_to_string(std::int64_t value) {
    // The longest result, -9223372036854775808, has 20 characters, so the conversion cannot run
    // out of room and its error code needs no test.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Accepts an optional sign and then digits only. Blanks, "12.5" and numbers beyond 64 bits give no
// result.
std::optional<std::int64_t> parse_integer_text(std::string_view text) noexcept {
    std::size_t pos = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        pos = 1;
    }
    // Catches the empty text and a sign on its own.
    if (pos == text.size()) return std::nullopt;
    // Accumulate as a negative number so that the most negative Integer fits.
    std::int64_t acc = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. With acc at
        // -922337203685477580, digit 8 passes and reaches exactly the minimum. For digit 9 the
        // bound becomes -922337203685477579, so the text is refused.
        if (acc < (kMin + digit) / 10) return std::nullopt;
        acc = acc * 10 - digit;
    }
    if (negative) return acc;
    // The minimum has no positive counterpart: 9223372036854775808 is refused, though it is
    // accepted with a minus sign.
    if (acc == kMin) return std::nullopt;
    return -acc;
}

namespace {
// Only the first argument is folded, so the word must be given in lower case.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}
}  // namespace

std::optional<double> parse_number_text(std::string_view text) noexcept {
    bool negative = false;
    std::string_view body = text;
    // The sign is taken off here because from_chars does not accept a plus. A second sign, as in
    // "+-5", fails later for lack of a mantissa digit.
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // digits [. digits] [e [sign] digits], at least one digit in the mantissa.
    std::size_t i = 0;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers and "." is not.
    std::size_t mantissa_digits = 0;
    std::size_t integer_digits_significant = 0;
    bool seen_nonzero = false;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
        if (body[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++integer_digits_significant;
        ++i;
        ++mantissa_digits;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
            ++i;
            ++mantissa_digits;
        }
    }
    if (mantissa_digits == 0) return std::nullopt;
    bool exponent_negative = false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            exponent_negative = body[i] == '-';
            ++i;
        }
        const std::size_t exponent_start = i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
        // An exponent mark needs digits after it: "1e" and "1e+" are refused.
        if (i == exponent_start) return std::nullopt;
    }
    // The whole text must be a number. from_chars alone would stop at the first foreign character
    // and accept the 12 in "12abc".
    if (i != body.size()) return std::nullopt;

    double value = 0.0;
    const auto result =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small becomes zero, as a correctly rounded read gives.
        const bool huge = !exponent_negative && integer_digits_significant > 0;
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    // Negating at the end keeps the sign of zero, so "-0" gives negative zero.
    return negative ? -value : value;
}

// A byte is ASCII when its top bit is clear. All bytes are combined with OR, eight at a time, and
// the top bits are tested once at the end. The empty text counts as ASCII.
bool is_ascii_text(std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        // memcpy reads the word at any alignment, which a cast pointer might not allow.
        std::memcpy(&word, p, sizeof word);
        high |= word;
    }
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080u) == 0;
}

// A quick test that may say no to a name that is upper case: any byte from 0x80 up fails, so "É"
// goes through the full conversion. An empty name passes.
bool is_upper_name(std::string_view name) noexcept {
    for (unsigned char c : name)
        if (c >= 0x80 || (c >= 'a' && c <= 'z')) return false;
    return true;
}

std::string upper_name(std::string_view name) {
    return velto::unicode::to_upper(name);
}

// Containers count as their number of elements. Text must be a whole integer, so "12" gives 12
// while "12.5" and "abc" give 0.
std::int64_t Value::other_to_i64() const {
    switch (kind_) {
        case ValueKind::Integer:
            return i_;
        case ValueKind::Float:
            return float_to_i64(f_);
        case ValueKind::String:
            return parse_integer_text(as_text()).value_or(0);
        case ValueKind::Range:
            return 0;
        case ValueKind::Array:
            return static_cast<std::int64_t>(as_array().len());
        case ValueKind::Mutation:
            return static_cast<std::int64_t>(as_mutation().coords.size());
        case ValueKind::Coordinate:
            return static_cast<std::int64_t>(as_coordinate().components.size());
        case ValueKind::Object:
            return static_cast<std::int64_t>(as_object().len());
    }
    return 0;
}

double Value::other_to_f64() const {
    switch (kind_) {
        case ValueKind::Integer:
            return static_cast<double>(i_);
        case ValueKind::Float:
            return f_;
        case ValueKind::String:
            return parse_number_text(as_text()).value_or(0.0);
        case ValueKind::Range:
            return 0.0;
        case ValueKind::Array:
            return static_cast<double>(as_array().len());
        case ValueKind::Mutation:
            return static_cast<double>(as_mutation().coords.size());
        case ValueKind::Coordinate:
            // Differs from the integer conversion, which counts components: the coordinate (3, 4)
            // is 5.0 here and 2 there.
            return as_coordinate().length();
        case ValueKind::Object:
            return static_cast<double>(as_object().len());
    }
    return 0.0;
}

// Text is true when it is not empty, so "0" is true. Negative zero is false and NaN is true.
bool Value::other_is_truthy() const {
    switch (kind_) {
        case ValueKind::Integer:
            return i_ != 0;
        case ValueKind::Float:
            return f_ != 0.0 || std::isnan(f_);
        case ValueKind::String:
            return !as_text().empty();
        case ValueKind::Range:
            return true;
        case ValueKind::Array:
            return as_array().len() > 0;
        case ValueKind::Mutation:
            return !as_mutation().coords.empty();
        case ValueKind::Coordinate:
            return !as_coordinate().components.empty();
        case ValueKind::Object:
            return as_object().len() > 0;
    }
    return false;
}

std::string_view Value::type_name() const noexcept {
    switch (kind_) {
        case ValueKind::String:
            return "STRING";
        case ValueKind::Integer:
            return "INTEGER";
        case ValueKind::Float:
            return "FLOAT";
        case ValueKind::Range:
            return "RANGE";
        case ValueKind::Array:
            return "ARRAY";
        case ValueKind::Mutation:
            return "MUTATION";
        case ValueKind::Coordinate:
            return "COORDINATE";
        case ValueKind::Object:
            return "OBJECT";
    }
    return "INTEGER";
}

// Changes the storage that all handles of the object share, which is why it can be const. True
// means only that the value is an object: a poisoned one still ignores the member.
bool Value::insert_member(std::string_view key, Value member) const {
    if (kind_ != ValueKind::Object) return false;
    as_object().insert(key, std::move(member));
    return true;
}

}  // namespace velto::core
