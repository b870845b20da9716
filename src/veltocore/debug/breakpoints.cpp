/*
 * Parses and prints breakpoint locations and keeps the table that statements are checked against.
 * Insert and remove change the entry list under the mutex, then publish builds a fresh snapshot,
 * raises the generation and rewrites the line bits, in that order. A check that passes the bit
 * test fetches the snapshot through a per-thread cache and takes the mutex only when the table or
 * its generation differs from the cached one.
 */
#include "veltocore/debug/breakpoints.hpp"

#include <algorithm>
#include <bit>
#include <charconv>

#include "veltoerror/text.hpp"

namespace velto::core {

// The entries grouped by line behind an open-addressed index of lines, at most half full, so
// that a line without breakpoints costs one or two probes.
struct BreakpointSnapshot {
    struct Entry {
        bool any_file = false;
        std::string base;  // the file's base name, ASCII lower case
    };
    struct Slot {
        std::uint64_t line = 0;
        // Index of the line's first entry in entries; the line's count entries lie there side by
        // side.
        std::uint32_t first = 0;
        std::uint32_t count = 0;  // 0: empty slot
    };
    std::vector<Slot> slots;
    std::vector<Entry> entries;
    // 64 minus the base-2 logarithm of the slot count, so that home yields an index within slots.
    // It stays 64 only while slots is empty, and a shift by 64 is undefined, so home must not be
    // called then.
    unsigned shift = 64;

    // Multiplies modulo 2^64 and keeps the top bits, which spreads neighbouring lines over the
    // slots. With 8 slots the shift is 61 and the result lies in 0 to 7.
    [[nodiscard]] std::size_t home(std::uint64_t line) const noexcept {
        return static_cast<std::size_t>((line * 0x9E3779B97F4A7C15ull) >> shift);
    }
    // The probe loop has no bound of its own: it ends because build_snapshot leaves at least half
    // of the slots empty. The mask wraps the index and needs a power-of-two slot count.
    [[nodiscard]] const Slot* find(std::uint64_t line) const noexcept {
        if (slots.empty()) return nullptr;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = home(line);; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.count == 0) return nullptr;
            if (slot.line == line) return &slot;
        }
    }
};

namespace {

std::string_view base_name(std::string_view file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// `lowered` is already in ASCII lower case.
bool equal_folded(std::string_view lowered, std::string_view text) {
    if (lowered.size() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lowered[i] != ascii_lower(text[i])) return false;
    return true;
}

// Sorts pointers to the entries by line, counts the distinct lines to size the index, then copies
// each line's group and places its slot. The pointers refer into the caller's vector, which must
// not change during the call; the snapshot keeps none of them.
std::shared_ptr<const BreakpointSnapshot> build_snapshot(
    const std::vector<BreakpointLocation>& entries) {
    auto snapshot = std::make_shared<BreakpointSnapshot>();
    if (entries.empty()) return snapshot;
    std::vector<const BreakpointLocation*> by_line;
    for (const BreakpointLocation& entry : entries) by_line.push_back(&entry);
    std::stable_sort(by_line.begin(), by_line.end(),
                     [](const auto* a, const auto* b) { return a->line < b->line; });
    std::size_t lines = 0;
    for (std::size_t i = 0; i < by_line.size(); ++i)
        if (i == 0 || by_line[i]->line != by_line[i - 1]->line) ++lines;
    // Twice the number of lines, rounded up to a power of two: 3 distinct lines give 6, then 8
    // slots, and a shift of 64 - 3 = 61. One line gives 2 slots, so one always stays empty.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(2, lines * 2));
    snapshot->slots.resize(capacity);
    snapshot->shift = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    for (std::size_t i = 0; i < by_line.size();) {
        const std::uint64_t line = by_line[i]->line;
        BreakpointSnapshot::Slot slot{line, static_cast<std::uint32_t>(snapshot->entries.size()),
                                      0};
        // The inner loop moves the outer index past the whole group, so each distinct line gets
        // exactly one slot.
        for (; i < by_line.size() && by_line[i]->line == line; ++i, ++slot.count) {
            const BreakpointLocation& entry = *by_line[i];
            snapshot->entries.push_back(
                {!entry.file, entry.file ? ascii_lowered(base_name(*entry.file)) : std::string()});
        }
        // Has to probe in the same way as find, from home onwards with wrap-around, or find would
        // meet an empty slot before the line.
        std::size_t at = snapshot->home(line);
        while (snapshot->slots[at].count != 0) at = (at + 1) & (capacity - 1);
        snapshot->slots[at] = slot;
    }
    return snapshot;
}

// The snapshot this thread last took, so that a statement's check reads no shared counter but
// the generation; the snapshot stays alive while any thread still looks at it.
struct CachedSnapshot {
    // Table uids start at 1, so the initial 0 matches no table and a thread's first lookup fills
    // the cache.
    std::uint64_t table = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<const BreakpointSnapshot> snapshot;
};
thread_local CachedSnapshot t_cached;

// A uid rather than the table's address identifies the cache's owner, since a later table may be
// built at the address of a destroyed one.
std::atomic<std::uint64_t> g_next_table_uid{1};

}  // namespace

std::optional<std::uint64_t> parse_line_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Checked after one "+" is removed, so "+12" gives 12 while "+", "++1" and "-1" give none.
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number above 2^64 - 1 has only digits and passes the loop, but from_chars reports it as
    // out of range.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

BreakpointLocation make_breakpoint_location(std::optional<std::string> file, std::uint64_t line) {
    return BreakpointLocation{
        file ? std::make_shared<const std::string>(std::move(*file)) : nullptr, line};
}

std::string breakpoint_display(const BreakpointLocation& location) {
    if (location.file) return *location.file + ":" + std::to_string(location.line);
    return std::to_string(location.line);
}

std::optional<BreakpointLocation> parse_breakpoint_location(std::string_view text) {
    text = error::trim_white_space(text);
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        const std::optional<std::uint64_t> line = parse_line_number(text);
        if (!line) return std::nullopt;
        return BreakpointLocation{nullptr, *line};
    }
    const std::optional<std::uint64_t> line = parse_line_number(text.substr(colon + 1));
    if (!line) return std::nullopt;
    return BreakpointLocation{std::make_shared<const std::string>(text.substr(0, colon)), *line};
}

BreakpointTable::BreakpointTable()
    : uid_(g_next_table_uid.fetch_add(1)), snapshot_(build_snapshot({})) {}

BreakpointTable::~BreakpointTable() = default;

bool BreakpointTable::insert(BreakpointLocation location) {
    std::lock_guard lock(mutex_);
    // Equality is by exact text, so "A.velto:5" and "a.velto:5" are two entries although both
    // match the same statements.
    if (std::find(entries_.begin(), entries_.end(), location) != entries_.end()) return false;
    entries_.push_back(std::move(location));
    publish();
    return true;
}

bool BreakpointTable::remove(const BreakpointLocation& location) {
    std::lock_guard lock(mutex_);
    const auto found = std::find(entries_.begin(), entries_.end(), location);
    if (found == entries_.end()) return false;
    entries_.erase(found);
    publish();
    return true;
}

std::vector<BreakpointLocation> BreakpointTable::list() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

// Each change rebuilds everything from entries_, which also clears the bit of a removed line
// unless another entry folds to it.
void BreakpointTable::publish() {
    snapshot_ = build_snapshot(entries_);
    generation_.fetch_add(1, std::memory_order_release);
    std::array<std::uint64_t, kLineBits / 64> bits{};
    for (const BreakpointLocation& entry : entries_) {
        const std::uint64_t folded = entry.line & (kLineBits - 1);
        bits[folded / 64] |= std::uint64_t{1} << (folded % 64);
    }
    for (std::size_t i = 0; i < bits.size(); ++i)
        line_bits_[i].store(bits[i], std::memory_order_release);
}

const BreakpointSnapshot& BreakpointTable::current() const {
    const std::uint64_t generation = generation_.load(std::memory_order_acquire);
    CachedSnapshot& cached = t_cached;
    if (cached.table != uid_ || cached.generation != generation) [[unlikely]] {
        std::lock_guard lock(mutex_);
        cached.snapshot = snapshot_;
        // Read again under the mutex, because a writer may have published since the first load;
        // this way the number belongs to the snapshot copied above.
        cached.generation = generation_.load(std::memory_order_relaxed);
        cached.table = uid_;
    }
    return *cached.snapshot;
}

// The line bit only says that some line with the same fold may have an entry, so the exact line is
// looked up here before file names are compared.
bool BreakpointTable::matches_in_snapshot(const std::string* file, std::uint64_t line) const {
    const BreakpointSnapshot& snapshot = current();
    const BreakpointSnapshot::Slot* slot = snapshot.find(line);
    if (!slot) [[likely]]
        return false;
    const std::string_view statement_base = file ? base_name(*file) : std::string_view();
    for (std::uint32_t i = slot->first; i < slot->first + slot->count; ++i) {
        const BreakpointSnapshot::Entry& entry = snapshot.entries[i];
        if (entry.any_file || (file && equal_folded(entry.base, statement_base))) return true;
    }
    return false;
}

}  // namespace velto::core
