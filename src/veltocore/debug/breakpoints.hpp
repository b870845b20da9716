// The breakpoint table: locations as "line" or "file:line", and the matching of a statement's
// position against them. Readers (the check before every statement, on every thread) take no
// lock: a bit per line (folded to 1024) turns most lines away at once, and the others look into
// an immutable snapshot indexed by line, which writers replace.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::core {

struct BreakpointLocation {
    std::shared_ptr<const std::string> file;  // null: every file
    std::uint64_t line = 0;

    // Files compare by their texts, byte for byte.
    friend bool operator==(const BreakpointLocation& a, const BreakpointLocation& b) {
        if (a.line != b.line || !a.file != !b.file) return false;
        return !a.file || *a.file == *b.file;
    }
};

// The entry of a client's command (no file: every file).
[[nodiscard]] BreakpointLocation make_breakpoint_location(std::optional<std::string> file,
                                                          std::uint64_t line);

// "file:line", or the line alone without a file.
[[nodiscard]] std::string breakpoint_display(const BreakpointLocation& location);

// The text trimmed of white space, split at its last ":" into file and line ("12", "main.velto:12",
// "a:b:7" is line 7 of "a:b", ":7" of the empty file name). A line is an unsigned decimal 64-bit
// number with an optional "+". None when the part after the colon (or the whole text without
// one) is not such a number.
[[nodiscard]] std::optional<BreakpointLocation> parse_breakpoint_location(std::string_view text);

// Such a line number: unsigned decimal digits with an optional "+", within 64 bits; none
// otherwise.
[[nodiscard]] std::optional<std::uint64_t> parse_line_number(std::string_view text);

struct BreakpointSnapshot;

class BreakpointTable {
  public:
    BreakpointTable();
    BreakpointTable(const BreakpointTable&) = delete;
    BreakpointTable& operator=(const BreakpointTable&) = delete;
    ~BreakpointTable();

    // True when the entry is new.
    bool insert(BreakpointLocation location);
    // True when the entry was there.
    bool remove(const BreakpointLocation& location);
    // Every entry, in the order they were added.
    [[nodiscard]] std::vector<BreakpointLocation> list() const;

    // Whether an entry stops the statement at this file (null: none) and line. An entry without
    // a file matches every statement of its line; a statement without a file matches only those.
    // Otherwise the files' base names (after the last "/"; a backslash is no separator) must be
    // the same bytes with ASCII letters case-folded.
    [[nodiscard]] bool matches(const std::string* file, std::uint64_t line) const {
        const std::uint64_t folded = line & (kLineBits - 1);
        if ((line_bits_[folded / 64].load(std::memory_order_acquire) >> (folded % 64) & 1) == 0)
            [[likely]]
            return false;
        return matches_in_snapshot(file, line);
    }

  private:
    static constexpr std::uint64_t kLineBits = 1024;

    [[nodiscard]] bool matches_in_snapshot(const std::string* file, std::uint64_t line) const;
    const BreakpointSnapshot& current() const;
    void publish();  // under mutex_

    const std::uint64_t uid_;  // tells this table's snapshots apart in the per-thread cache
    mutable std::mutex mutex_;
    std::vector<BreakpointLocation> entries_;
    std::shared_ptr<const BreakpointSnapshot> snapshot_;
    std::atomic<std::uint64_t> generation_{0};
    // Bit (line mod 1024) is set while an entry of such a line may be in the table; written
    // under mutex_ after the snapshot, so a reader that sees a bit finds the snapshot with it.
    std::array<std::atomic<std::uint64_t>, kLineBits / 64> line_bits_{};
};

}  // namespace velto::core
