// The AI family: steering (DISTANCE, SEEK, FLEE, WANDER), choice (CHOOSE, WEIGHTED, NEAREST) and
// grid search (ASTAR, RAYCAST, FLOODFILL, NEIGHBORS). They read only their arguments; bad input
// gives a neutral result. The random choices draw from a generator of each thread's own with a
// fixed start, apart from RND's, so a game makes the same choices every time it runs.
#include <cmath>
#include <limits>
#include <string>

#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/builtins/pathfinding.hpp"
#include "veltocore/builtins/thread_random.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/value/value_storage.hpp"

namespace velto::core {

// A xorshift step on the thread's state, scaled by 2^-64. The state must never be zero, since
// shifts and xors would keep it there; from a nonzero state they cannot reach it. The conversion
// to double rounds, so the largest states give exactly 1.0: callers that turn the draw into an
// index must allow for that.
double thread_random_f64() {
    thread_local std::uint64_t state = 0x123456789ABCDEF0ull;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state) * 0x1p-64;
}

namespace {

// A Coordinate's components; any other value is the point (n, 0).
Coordinate components_of(const Value& value) {
    if (value.is_coordinate()) return value.as_coordinate();
    return Coordinate{{value.to_f64(), 0.0}};
}

Value coordinate_value(GridCell cell) {
    return Value::from_coordinate(Coordinate::from_xy(cell.x, cell.y));
}

// Keeps the order of the cells, so a path stays in the order in which the search returned it.
Value cells_array(const std::vector<GridCell>& cells) {
    std::vector<Value> values;
    values.reserve(cells.size());
    for (const GridCell& cell : cells) values.push_back(coordinate_value(cell));
    return Value::from_array(ArrayRef::make(Array::from_values(std::move(values))));
}

Value empty_array() {
    return Value::from_array(ArrayRef::make(Array::from_values({})));
}

// Like the other bodies here, indexes its arguments without checking their number: the builtin's
// table row must declare at least as many parameters as the body reads.
Value distance_fn(Interpreter&, std::vector<Value>&& args) {
    return Value::from_float(Coordinate::distance(components_of(args[0]), components_of(args[1])));
}

// Speed along from -> to: the difference scaled to the length `speed`, (0, 0) when the two
// points (nearly) coincide.
Value steer(const Value& from, const Value& to, const Value& speed) {
    // From (0, 0) to (3, 4) at speed 10 the length is 5 and the scale 2, which gives (6, 8). The
    // early return below keeps the division away from a zero length. A negative speed turns the
    // result round.
    Coordinate d = Coordinate::sub(components_of(to), components_of(from));
    const double length = d.length();
    if (length < 0.0001) return Value::from_coordinate(Coordinate::from_xy(0, 0));
    const double scale = speed.to_f64() / length;
    for (double& c : d.components) c *= scale;
    return Value::from_coordinate(std::move(d));
}

Value seek_fn(Interpreter&, std::vector<Value>&& args) {
    return steer(args[0], args[1], args[2]);
}

// The same steering with the two points swapped, so the difference points from the second argument
// to the first, away from the threat.
Value flee_fn(Interpreter&, std::vector<Value>&& args) {
    return steer(args[1], args[0], args[2]);
}

// Picks a point on a circle of the given radius whose centre lies `distance` ahead of the
// position. The first draw turns the angle, in degrees, by -30 to +30 (a draw of 0.5 leaves it as
// it is); the second picks the place on the circle. Swapping the draws would change the repeatable
// sequence of results.
Value wander_fn(Interpreter&, std::vector<Value>&& args) {
    constexpr double kPi = 3.14159265358979323846;
    const Coordinate pos = components_of(args[0]);
    const double angle = args[1].to_f64();
    const double radius = args[2].to_f64();
    const double distance = args[3].to_f64();
    const double heading = (angle + thread_random_f64() * 60.0 - 30.0) * kPi / 180.0;
    // A coordinate may have fewer than two components; the ones it lacks count as 0.
    const double px = pos.components.empty() ? 0.0 : pos.components[0];
    const double py = pos.components.size() < 2 ? 0.0 : pos.components[1];
    const double cx = px + distance * std::cos(heading);
    const double cy = py + distance * std::sin(heading);
    const double around = heading + thread_random_f64() * 2.0 * kPi;
    return Value::from_coordinate(
        Coordinate::from_xy(cx + radius * std::cos(around), cy + radius * std::sin(around)));
}

Value choose_fn(Interpreter&, std::vector<Value>&& args) {
    if (!args[0].is_array()) return Value::from_int(0);
    return args[0].as_array().read(
        [](const Array& a) {
            const std::size_t n = a.data.size();
            if (n == 0) return Value::from_int(0);
            const double at = std::floor(thread_random_f64() * static_cast<double>(n));
            // With 3 elements a draw of 0.7 gives floor(2.1) = 2. A draw of exactly 1.0 would give
            // 3, one past the end, hence the limit to n - 1.
            const std::size_t index = std::min(static_cast<std::size_t>(at), n - 1);
            return a.data[index];
        },
        Value::from_int(0));
}

double weight_of(const Value& w) {
    const double v = w.to_f64();
    return v > 0 ? v : 0.0;  // negative and NaN weights count as 0
}

// Draws a point in the total weight and walks the weights until it is used up. With weights 1 and
// 3 a draw of 0.5 leaves 2, then 1, then -2, so the second value is chosen. When no weight is
// positive the first value is returned without a draw.
Value weighted_fn(Interpreter&, std::vector<Value>&& args) {
    if (!args[0].is_array() || !args[1].is_array()) return Value::from_int(0);
    const std::vector<Value> values = args[0].as_array().to_values();
    const std::vector<Value> weights = args[1].as_array().to_values();
    if (values.empty() || weights.empty()) return Value::from_int(0);
    double total = 0.0;
    for (const Value& w : weights) total += weight_of(w);
    if (!(total > 0)) return values.front();
    double left = total * thread_random_f64();
    for (std::size_t j = 0; j < weights.size(); ++j) {
        left -= weight_of(weights[j]);
        // The lists may differ in length. A weight without a value still takes its share of the
        // total, and landing on it falls through to the last value.
        if (left <= 0 && j < values.size()) return values[j];
    }
    // Also reached when rounding in the subtractions leaves a small remainder above 0.
    return values.back();
}

Value nearest_fn(Interpreter&, std::vector<Value>&& args) {
    if (!args[1].is_array()) return Value::from_int(-1);
    const Coordinate pos = components_of(args[0]);
    const std::vector<Value> points = args[1].as_array().to_values();
    std::int64_t chosen = -1;
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = Coordinate::distance(pos, components_of(points[i]));
        // Strictly less, so the earliest of equally near points wins, and a NaN distance is never
        // chosen. The index counts from 0; an empty list leaves it at -1.
        if (d < best) {
            best = d;
            chosen = static_cast<std::int64_t>(i);
        }
    }
    return Value::from_int(chosen);
}

// A grid whose search would grow past the bound ends the run instead of stalling it.
std::optional<Grid> searchable_grid(Interpreter& interpreter, std::string_view keyword,
                                    const Value& grid) {
    // The size is checked before the grid is built, so an oversized array is refused without that
    // work. Callers get nullopt both for a value that is no grid, silently, and for one that is
    // too large, after the error report.
    const std::optional<GridSize> size = grid_size(grid);
    if (!size) return std::nullopt;
    if (size->cells() > kMaxSearchCells) {
        interpreter.report_runtime_error(
            keyword,
            "The grid has " + std::to_string(size->height) + " x " + std::to_string(size->width) +
                " cells; " + std::string(keyword) + " searches grids of at most " +
                std::to_string(kMaxSearchCells) + " cells",
            "Search a smaller grid, for example the part of the map around the start");
        return std::nullopt;
    }
    return grid_from_array(grid);
}

Value astar_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    const std::optional<Grid> grid = searchable_grid(interpreter, "ASTAR", args[0]);
    if (!grid) return empty_array();
    return cells_array(astar_path(*grid, cell_of(args[1]), cell_of(args[2])));
}

// Needs no cell limit and builds no Grid: it works on the argument itself, with the size found
// here.
Value raycast_fn(Interpreter&, std::vector<Value>&& args) {
    const std::optional<GridSize> size = grid_size(args[0]);
    if (!size) return Value::from_int(0);
    return Value::from_bool(raycast_clear(args[0], *size, cell_of(args[1]), cell_of(args[2])));
}

Value floodfill_fn(Interpreter& interpreter, std::vector<Value>&& args) {
    std::optional<Grid> grid = searchable_grid(interpreter, "FLOODFILL", args[0]);
    if (!grid) return Value::from_int(0);
    const std::int32_t fill = saturating_f64_to_i32(args[2].to_f64());
    return Value::from_int(flood_fill_count(*grid, cell_of(args[1]), fill));
}

Value neighbors_fn(Interpreter&, std::vector<Value>&& args) {
    const std::optional<GridSize> size = grid_size(args[0]);
    if (!size) return empty_array();
    return cells_array(walkable_neighbors(args[0], *size, cell_of(args[1])));
}

// Each name must equal the one in the builtin table exactly, since registration pairs them by
// comparison; a name without a match there is ignored.
constexpr BuiltinBinding kAiBodies[] = {
    {"DISTANCE", distance_fn},   {"SEEK", seek_fn},           {"FLEE", flee_fn},
    {"WANDER", wander_fn},       {"CHOOSE", choose_fn},       {"WEIGHTED", weighted_fn},
    {"NEAREST", nearest_fn},     {"ASTAR", astar_fn},         {"RAYCAST", raycast_fn},
    {"FLOODFILL", floodfill_fn}, {"NEIGHBORS", neighbors_fn},
};

}  // namespace

std::span<const BuiltinBinding> ai_builtin_bodies() {
    return kAiBodies;
}

}  // namespace velto::core
