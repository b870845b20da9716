/*
 * Calls the AI builtins by name and compares their results as text, type name included, so an
 * INTEGER where a FLOAT is due fails too. The cases cover steering, random choices and searches on
 * grids, including the neutral results given for unusable input. Tests that depend on random draws
 * run on a fresh thread, because the generator belongs to its thread and earlier draws would shift
 * the sequence. Grids are built height first, while points are (x, y), so the cell at (x, y) is in
 * row y and column x.
 */
#include <cmath>
#include <limits>
#include <thread>

#include "builtin_test_support.hpp"
#include "veltocore/builtins/thread_random.hpp"

namespace velto::core::testing {
namespace {

// Stands for a weight or coordinate that compares false with everything.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A grid as DIM makes it: rows of cells, height first.
Value grid(const std::vector<std::vector<double>>& rows) {
    // The width comes from the first row, so the rows must be equally long for the cells to match
    // the dimensions. Whole numbers become INTEGER cells and the rest FLOAT, which lets a test mix
    // both kinds.
    Array a;
    a.dimensions = {rows.size(), rows.empty() ? 0 : rows[0].size()};
    for (const auto& row : rows)
        for (double cell : row)
            a.data.push_back(cell == std::trunc(cell) ? I(static_cast<std::int64_t>(cell))
                                                      : F(cell));
    return Value::from_array(ArrayRef::make(std::move(a)));
}

// Height comes first: open_grid(4, 5) accepts x from 0 to 4 and y from 0 to 3.
Value open_grid(std::size_t height, std::size_t width) {
    return grid(std::vector<std::vector<double>>(height, std::vector<double>(width, 0)));
}

// Runs f on a thread of its own, whose generator starts afresh.
template <typename F>
auto on_fresh_thread(F f) {
    // The result is default-constructed here and assigned on the other thread. The join in the
    // same statement ends that thread before the result is read.
    decltype(f()) out;
    std::thread([&] { out = f(); }).join();
    return out;
}

struct Case {
    std::string_view name;
    std::vector<Value> args;
    std::string expected;
};

// The expectation does not stop the loop, so one run reports all failing cases, each with its
// arguments.
void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string args;
        for (const Value& a : c.args) args += shown(a) + "; ";
        EXPECT_EQ(shown(call(c.name, c.args)), c.expected) << c.name << "(" << args << ")";
    }
}

TEST(AiBuiltins, SteeringOnPointsAndNumbers) {
    // A number n acts as the point (n, 0), and missing axes count as 0: from (1, 2, 2) to 1 the
    // distance is the root of 0 + 4 + 4. SEEK scales the direction to the given speed, so (3, 4),
    // of length 5, at speed 10 gives (6, 8), and a negative speed points away. A gap as small as
    // 0.00001 gives no movement, which avoids dividing by almost nothing.
    check_cases({
        {"DISTANCE", {C({0, 0}), C({3, 4})}, "FLOAT 5"},
        {"DISTANCE", {I(2), I(7)}, "FLOAT 5"},
        {"DISTANCE", {C({1, 2, 2}), I(1)}, "FLOAT 2.8284271247461903"},
        {"DISTANCE", {S("3"), C({0, 4})}, "FLOAT 5"},
        {"SEEK", {C({0, 0}), C({3, 4}), I(10)}, "COORDINATE (6, 8)"},
        {"SEEK", {C({0, 0}), C({0.00001, 0}), I(10)}, "COORDINATE (0, 0)"},
        {"SEEK", {C({1, 1}), C({1, 1, 2}), I(3)}, "COORDINATE (0, 0, 3)"},
        {"SEEK", {C({0, 0}), C({3, 4}), I(-5)}, "COORDINATE (-3, -4)"},
        {"SEEK", {I(0), I(4), F(2)}, "COORDINATE (2, 0)"},
        {"FLEE", {C({0, 0}), C({3, 4}), I(10)}, "COORDINATE (-6, -8)"},
        {"FLEE", {C({5, 5}), C({5, 5}), I(10)}, "COORDINATE (0, 0)"},
    });
}

TEST(AiBuiltins, EachThreadDrawsTheSameFixedSequence) {
    const auto draws = [] {
        // Braces fix the evaluation order from left to right, so the elements are the first,
        // second and third draw.
        return std::vector<double>{thread_random_f64(), thread_random_f64(), thread_random_f64()};
    };
    const std::vector<double> first = on_fresh_thread(draws);
    // The values are compared exactly. The random choices tested below are worked out from these
    // draws, so a change of seed or generator alters those results as well.
    EXPECT_EQ(first,
              (std::vector<double>{0.9941414234726625, 0.05041149809284423, 0.25731984387844725}));
    EXPECT_EQ(on_fresh_thread(draws), first);
}

TEST(AiBuiltins, RandomChoicesFollowTheThreadSequence) {
    // Draws 0.994, 0.050, 0.257 pick the elements 3, 0 and 1 of four.
    const Value letters = A({S("a"), S("b"), S("c"), S("d")});
    // The index is the draw times the length, cut to a whole number: 0.994 * 4 gives 3, 0.050 * 4
    // gives 0 and 0.257 * 4 gives 1.
    const std::string picks = on_fresh_thread([&] {
        std::string out;
        for (int i = 0; i < 3; ++i) out += call("CHOOSE", {letters}).display();
        return out;
    });
    EXPECT_EQ(picks, "dab");

    // The heading is jittered by 0.994 * 60 - 30 degrees; the second draw turns on the circle.
    EXPECT_EQ(on_fresh_thread([] {
                  // With a circle of radius 0 the second draw has no effect, which leaves 10 units
                  // at 29.65 degrees.
                  return call("WANDER", {C({0, 0}), I(0), I(0), I(10)}).display();
              }),
              "(8.690766297969937, 4.946774823465275)");
    // Here the heading is 90 + 29.65 = 119.65 degrees, and 10 units that way from (1, 2) reach
    // about (-3.95, 10.69). The second draw adds 0.0504 * 360 = 18.15 degrees, and 3 more units at
    // 137.8 degrees end at (-6.17, 12.71).
    EXPECT_EQ(on_fresh_thread([] {
                  return call("WANDER", {C({1, 2}), I(90), I(3), I(10)}).display();
              }),
              "(-6.169069895857746, 12.70605898421185)");
    // The first draw (0.994) falls in the last weight's share.
    EXPECT_EQ(
        on_fresh_thread([] {
            // The weights total 3, and 0.994 * 3 = 2.98 lies beyond the first two shares, which
            // end at 2.
            return call("WEIGHTED", {A({S("a"), S("b"), S("c")}), A({I(1), I(1), I(1)})}).display();
        }),
        "c");
    // Weights that run past the values give the last value.
    EXPECT_EQ(on_fresh_thread([] {
                  return call("WEIGHTED", {A({S("a"), S("b")}), A({I(0), I(0), I(5)})}).display();
              }),
              "b");
}

TEST(AiBuiltins, ChoicesWithNothingToChooseFrom) {
    const Value shared = A({I(1)});
    // These run on the test's own thread, so no expected value may depend on the draw. Without a
    // positive total WEIGHTED gives the first value, and without values it gives 0. NEAREST
    // answers -1 when there is nothing to search, keeps the lower index on a tie, as with (1, 1)
    // and (-1, -1), and passes over a NaN distance.
    check_cases({
        {"CHOOSE", {A({})}, "INTEGER 0"},
        {"CHOOSE", {I(5)}, "INTEGER 0"},
        {"WEIGHTED", {A({S("a"), S("b")}), A({I(0), I(-3)})}, "STRING a"},
        {"WEIGHTED", {A({S("a"), S("b")}), A({F(kNaN), I(0)})}, "STRING a"},
        {"WEIGHTED", {A({S("a"), S("b"), S("c")}), A({I(0), I(0), I(5)})}, "STRING c"},
        {"WEIGHTED", {A({}), A({I(1)})}, "INTEGER 0"},
        {"WEIGHTED", {A({S("a")}), I(1)}, "INTEGER 0"},
        {"NEAREST", {C({0, 0}), A({C({5, 5}), C({1, 1}), C({-1, -1})})}, "INTEGER 1"},
        {"NEAREST", {I(0), A({I(7), I(-2), I(3)})}, "INTEGER 1"},
        {"NEAREST", {C({0, 0}), A({C({kNaN, 0}), C({9, 9})})}, "INTEGER 1"},
        {"NEAREST", {C({0, 0}), A({})}, "INTEGER -1"},
        {"NEAREST", {C({0, 0}), C({1, 1})}, "INTEGER -1"},
    });
    // An array element comes back shared, not copied.
    const Value picked = call("CHOOSE", {A({shared})});
    ASSERT_TRUE(picked.is_array());
    // Equal identity means that a change made through the chosen array also shows in the array it
    // came from.
    EXPECT_EQ(picked.as_array().identity(), shared.as_array().identity());
}

TEST(AiBuiltins, AstarPathsOnSmallGrids) {
    const Value maze = grid({{0, 0, 0, 0, 0},  //
                             {0, 1, 1, 1, 0},
                             {0, 0, 0, 1, 0},
                             {1, 1, 0, 0, 0}});
    const Value corner = grid({{0, 1}, {1, 0}});
    // Both fractions count as open cells, as their whole part is 0.
    const Value fractions = grid({{0.7, 1}, {1, -0.5}});
    Value texts = grid({{0, 1}, {1, 0}});
    // The index is row, then column. A text cell counts as open too, so the goal can be reached.
    texts.as_array().set(std::vector<std::int64_t>{1, 1}, S("wall"));
    // Paths include both ends and may move diagonally. Points are rounded first: (1.4, 0.5)
    // becomes (1, 1), which is already the goal and gives a path of one point. A blocked or
    // outside end, a wall with no way round and a value that is not a two-dimensional grid all
    // give an empty array.
    check_cases({
        {"ASTAR",
         {open_grid(10, 10), C({0, 0}), C({9, 9})},
         "ARRAY [(0, 0), (1, 1), (2, 2), (3, 3), (4, 4), (5, 5), (6, 6), (7, 7), (8, 8), (9, 9)]"},
        // Equal costs are common; the open list's tie order picks among them.
        {"ASTAR",
         {open_grid(4, 5), C({0, 0}), C({4, 3})},
         "ARRAY [(0, 0), (1, 1), (2, 2), (3, 3), (4, 3)]"},
        {"ASTAR",
         {open_grid(3, 6), C({5, 2}), C({0, 0})},
         "ARRAY [(5, 2), (4, 1), (3, 0), (2, 0), (1, 0), (0, 0)]"},
        {"ASTAR", {maze, C({0, 0}), C({2, 2})}, "ARRAY [(0, 0), (0, 1), (1, 2), (2, 2)]"},
        // Corners may be cut between two blocked cells.
        {"ASTAR", {corner, C({0, 0}), C({1, 1})}, "ARRAY [(0, 0), (1, 1)]"},
        {"ASTAR", {fractions, C({0, 0}), C({1, 1})}, "ARRAY [(0, 0), (1, 1)]"},
        {"ASTAR", {texts, C({0, 0}), C({1, 1})}, "ARRAY [(0, 0), (1, 1)]"},
        {"ASTAR", {open_grid(3, 3), C({1.4, 0.5}), C({1, 1})}, "ARRAY [(1, 1)]"},
        {"ASTAR", {maze, C({1, 1}), C({0, 0})}, "ARRAY []"},
        {"ASTAR", {maze, C({0, 0}), C({1, 1})}, "ARRAY []"},
        {"ASTAR", {maze, C({-1, 0}), C({0, 0})}, "ARRAY []"},
        {"ASTAR", {maze, C({0, 0}), C({5, 0})}, "ARRAY []"},
        {"ASTAR", {grid({{0, 1, 0}, {0, 1, 0}}), C({0, 0}), C({2, 0})}, "ARRAY []"},
        {"ASTAR", {A({I(0), I(0)}), I(0), I(1)}, "ARRAY []"},
        {"ASTAR", {I(0), I(0), I(0)}, "ARRAY []"},
    });
}

TEST(AiBuiltins, RaycastFloodfillAndNeighbors) {
    const Value wall = grid({{0, 0, 0, 0, 0},  //
                             {0, 0, 1, 0, 0},
                             {0, 0, 0, 0, 0}});
    // Both ends are blocked here, yet the ray passes, because only the cells between them are
    // tested.
    const Value ends_blocked = grid({{1, 0, 0, 1}});
    const Value rooms = grid({{0, 0, 1, 0},  //
                              {0, 0, 1, 0},
                              {1, 1, 1, 0}});
    // The line from (0, 0) to (4, 2) fails at its middle cell (2, 1). FLOODFILL counts the
    // connected cells equal to its last argument, which is cut to a whole number (0.9 acts as 0),
    // and gives 0 when the start cell differs. NEIGHBORS lists open cells in the order up, right,
    // down, left; its centre may itself be blocked or lie outside, as (4, 0) does.
    check_cases({
        {"RAYCAST", {wall, C({1, 1}), C({1, 1})}, "INTEGER 1"},
        {"RAYCAST", {wall, C({0, 1}), C({4, 1})}, "INTEGER 0"},
        {"RAYCAST", {wall, C({0, 0}), C({4, 0})}, "INTEGER 1"},
        {"RAYCAST", {wall, C({0, 0}), C({4, 2})}, "INTEGER 0"},
        {"RAYCAST", {wall, C({0, 2}), C({4, 0})}, "INTEGER 0"},
        {"RAYCAST", {wall, C({1, 2}), C({3, 2})}, "INTEGER 1"},
        {"RAYCAST", {ends_blocked, C({0, 0}), C({3, 0})}, "INTEGER 1"},
        {"RAYCAST", {wall, C({0, 0}), C({7, 0})}, "INTEGER 0"},
        {"RAYCAST", {wall, C({-1, 0}), C({0, 0})}, "INTEGER 0"},
        {"RAYCAST", {A({I(0)}), I(0), I(0)}, "INTEGER 0"},
        {"FLOODFILL", {open_grid(3, 4), C({0, 0}), I(0)}, "INTEGER 12"},
        {"FLOODFILL", {open_grid(3, 4), C({0, 0}), I(1)}, "INTEGER 0"},
        {"FLOODFILL", {rooms, C({1, 1}), I(0)}, "INTEGER 4"},
        {"FLOODFILL", {rooms, C({3, 0}), F(0.9)}, "INTEGER 3"},
        {"FLOODFILL", {rooms, C({2, 1}), I(1)}, "INTEGER 5"},
        {"FLOODFILL", {rooms, C({9, 9}), I(0)}, "INTEGER 0"},
        {"FLOODFILL", {I(3), C({0, 0}), I(0)}, "INTEGER 0"},
        {"NEIGHBORS", {open_grid(3, 3), C({0, 0})}, "ARRAY [(1, 0), (0, 1)]"},
        {"NEIGHBORS", {open_grid(3, 3), C({1, 1})}, "ARRAY [(1, 0), (2, 1), (1, 2), (0, 1)]"},
        {"NEIGHBORS", {rooms, C({1, 1})}, "ARRAY [(1, 0), (0, 1)]"},
        {"NEIGHBORS", {rooms, C({4, 0})}, "ARRAY [(3, 0)]"},
        {"NEIGHBORS", {rooms, C({2, 2})}, "ARRAY [(3, 2)]"},
        {"NEIGHBORS", {S("grid"), C({0, 0})}, "ARRAY []"},
    });
    // The searches work on a copy; the game's grid is unchanged.
    const Value zeros = open_grid(2, 2);
    EXPECT_EQ(shown(call("FLOODFILL", {zeros, C({0, 0}), I(0)})), "INTEGER 4");
    EXPECT_EQ(zeros.display(), "[[0, 0], [0, 0]]");
}

TEST(AiBuiltins, AnArrayThatLostCellsIsNoGrid) {
    // The dimensions promise four cells but the data holds three, so cell (1, 1) would be read
    // past the end. Each builtin must notice this and give its empty result.
    Array short_of_cells;
    short_of_cells.dimensions = {2, 2};
    short_of_cells.data = {I(0), I(0), I(0)};
    const Value g = Value::from_array(ArrayRef::make(std::move(short_of_cells)));
    check_cases({
        {"ASTAR", {g, C({0, 0}), C({1, 1})}, "ARRAY []"},
        {"RAYCAST", {g, C({0, 0}), C({1, 1})}, "INTEGER 0"},
        {"FLOODFILL", {g, C({0, 0}), I(0)}, "INTEGER 0"},
        {"NEIGHBORS", {g, C({0, 0})}, "ARRAY []"},
    });
}

TEST(AiBuiltins, SearchesRefuseGridsTooLargeToBound) {
    // One row too many: 1025 * 1024 is 1049600, and the limit is 1048576.
    const std::uint64_t side = 1025;  // just above 1024 x 1024
    const Value huge = Value::from_array(
        ArrayRef::make(Array::make(std::vector<std::uint64_t>{side, 1024}, Value::from_int(0))));
    for (std::string_view name : {"ASTAR", "FLOODFILL"}) {
        // The body is called directly with an interpreter of its own, so that the sink holds the
        // reports of this one call.
        auto sink = std::make_shared<RecordingSystemSink>();
        InterpreterOptions options;
        options.system = sink;
        auto interpreter = Interpreter::create(std::move(options));
        const BuiltinBinding* body = nullptr;
        for (const BuiltinBinding& b : ai_builtin_bodies())
            if (b.name == name) body = &b;
        ASSERT_NE(body, nullptr);
        // The two points are close together, so it is the size of the grid that is refused, not
        // the length of the search. The caller still gets the usual empty result, and the reason
        // goes to the sink.
        const Value result = body->body(*interpreter, {huge, C({0, 0}), C({3, 3})});
        EXPECT_EQ(result.display(), name == "ASTAR" ? "[]" : "0");
        const auto reports = sink->reports();
        ASSERT_EQ(reports.size(), 1u) << name;
        EXPECT_EQ(reports[0].keyword, std::optional<std::string>(name));
        EXPECT_EQ(reports[0].message, "The grid has 1025 x 1024 cells; " + std::string(name) +
                                          " searches grids of at most 1048576 cells");
    }
    // The single-cell queries read in place and take any size.
    EXPECT_EQ(shown(call("RAYCAST", {huge, C({0, 0}), C({1000, 900})})), "INTEGER 1");
    // This is the last cell of the grid, so right and down fall outside and up and left remain.
    EXPECT_EQ(shown(call("NEIGHBORS", {huge, C({1023, 1024})})),
              "ARRAY [(1023, 1023), (1022, 1024)]");
}

}  // namespace
}  // namespace velto::core::testing
