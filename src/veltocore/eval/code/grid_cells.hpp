// Cells of arrays as loop code reads and writes them in place: the index a double gives, as the
// general way takes it, and the cells of an array of two dimensions (`G(X, Y)`) kept at hand for
// a run of plain passes, so that a cell is found by two conversions, two bounds tests and one
// multiply.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "veltocore/value/value.hpp"

namespace velto::core {

// The index a double names, as a Value's conversion gives it (truncated toward zero, NaN 0,
// saturating at the 64-bit ends). The plain conversion gives the least 64-bit integer only for
// NaN, what is out of its range and that very number: those take the careful way.
[[nodiscard, gnu::always_inline]] inline std::int64_t index_of(double at) noexcept {
#if defined(__x86_64__)
    const std::int64_t index = _mm_cvttsd_si64(_mm_set_sd(at));
    if (index != INT64_MIN) [[likely]]
        return index;
#endif
    return Value::from_float(at).to_i64();
}

// The cells of the array of one dimension that `holder` holds, where they start and how many
// there are; false when it holds no array, one of more dimensions, or none it may read. Cells
// live in the array's own storage, which the handle shares, not owns.
[[nodiscard]] inline bool cells_of_one(const Value& holder, Value*& first,
                                       std::uint64_t& count) noexcept {
    if (!holder.is_array()) return false;
    const Value* cells = nullptr;
    if (!holder.as_array().read(
            [&](const Array& array) { return array.cells_of_one(cells, count); }, false) ||
        !cells)
        return false;
    first = const_cast<Value*>(cells);
    return true;
}

// The cells of one array of two dimensions: where they start and the size of each dimension,
// row by row (the second index runs fastest, as the general address does).
struct GridAtHand {
    const Value* owner = nullptr;  // the variable that holds the array
    Value* cells = nullptr;
    std::uint64_t rows = 0;     // the first index's size
    std::uint64_t columns = 0;  // the second's

    // The cell that the indices `x` and `y` name (each truncated toward zero), when it is one
    // of this array's; false otherwise (NaN, out of range, past 2^63), for the general way to
    // decide.
    [[nodiscard, gnu::always_inline]] bool find(double x, double y, Value*& cell) const noexcept {
#if defined(__x86_64__)
        // The conversion gives the least 64-bit integer for NaN and for what is out of its
        // range: no cell's index, as unsigned.
        const auto i = static_cast<std::uint64_t>(_mm_cvttsd_si64(_mm_set_sd(x)));
        const auto j = static_cast<std::uint64_t>(_mm_cvttsd_si64(_mm_set_sd(y)));
        if (i >= rows || j >= columns) [[unlikely]]
            return false;
#else
        if (!(x > -1.0 && x < static_cast<double>(rows) && y > -1.0 &&
              y < static_cast<double>(columns))) [[unlikely]]
            return false;
        const auto i = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
        const auto j = static_cast<std::uint64_t>(static_cast<std::int64_t>(y));
        if (i >= rows || j >= columns) [[unlikely]]
            return false;
#endif
        cell = cells + i * columns + j;
        return true;
    }

    // Takes in the array that `holder` holds now; false when it holds none of two dimensions
    // whose every cell is there. Only for a caller that alone reaches the array (a plain pass),
    // and only while nothing can let the array go, resize it or put another in its place.
    [[gnu::noinline]] bool take(const Value* holder) noexcept {
        if (!holder->is_array()) return false;
        const GridAtHand found = holder->as_array().read(
            [](const Array& array) {
                GridAtHand grid;
                if (array.dimensions.size() != 2) return grid;
                const std::uint64_t rows = array.dimensions[0];
                const std::uint64_t columns = array.dimensions[1];
                // The general address also tests each cell against the storage's size.
                if (columns != 0 && rows > array.data.size() / columns) return grid;
                // Cells live in the array's own storage, which the handle shares, not owns.
                grid.cells = const_cast<Value*>(array.data.data());
                grid.rows = rows;
                grid.columns = columns;
                return grid;
            },
            GridAtHand{});
        if (!found.cells) return false;
        *this = found;
        owner = holder;
        return true;
    }
};

// The arrays of two dimensions a run of plain passes reads and writes, at hand from pass to
// pass: two of them (a body seldom uses more), and the variable last found not to be one, or
// to be one the passes may let go, so that it is not looked at again.
struct GridsAtHand {
    GridAtHand first;
    GridAtHand second;
    const Value* refused = nullptr;

    // The grid of `holder` when it is at hand already.
    [[nodiscard, gnu::always_inline]] const GridAtHand* of(const Value* holder) const noexcept {
        if (holder == first.owner) [[likely]]
            return &first;
        if (holder == second.owner) return &second;
        return nullptr;
    }
    // Takes in the grid of `holder` (the older one goes); null, with `holder` refused, when it
    // holds none.
    [[gnu::noinline]] const GridAtHand* take(const Value* holder) noexcept {
        if (first.owner) second = first;
        if (first.take(holder)) return &first;
        first = second;
        second = GridAtHand{};
        refused = holder;
        return nullptr;
    }
};

// A number stored into a number cell where it is, with the kind the general store gives the
// cell (an Integer for a kept `\` or MOD result, else a Float); false for a cell of another
// kind, which holds something to let go.
[[nodiscard, gnu::always_inline]] inline bool number_stored_in_place(Value& cell, double value,
                                                                     bool whole) noexcept {
    if (cell.is_float()) [[likely]] {
        if (!whole) {
            cell.overwrite_float(value);
            return true;
        }
    } else if (!cell.is_integer()) {
        return false;
    }
    // A number holds nothing to let go: the new one is made over it.
    std::construct_at(&cell, whole ? Value::from_int(static_cast<std::int64_t>(value))
                                   : Value::from_float(value));
    return true;
}

}  // namespace velto::core
