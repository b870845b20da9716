// DIM from source: the cells of each declared type, large arrays, a new DIM while another
// variable still holds the old array, DIM inside a routine, and the size errors.
#include "../eval/source_fixture.hpp"

namespace velto::core::test {
namespace {

// The number in DIM is a count of cells and not the last index: DIM A(n) makes the cells 0 to n -
// 1.
class DimTest : public SourceTest {};

TEST_F(DimTest, EachTypeFillsEveryCell) {
    struct Case {
        std::string type;
        std::string cell;    // type and display of a cell
        int size = 1000001;  // objects are made one per cell, so fewer of them
    };
    // LONG and BOOL cells are INTEGER values and DOUBLE cells are FLOAT ones. PLAYERTYPE is
    // defined nowhere in the source that runs, and its cells are empty objects like those of
    // OBJECT.
    const Case cases[] = {
        {"INTEGER", "INTEGER 0"},
        {"LONG", "INTEGER 0"},
        {"BOOL", "INTEGER 0"},
        {"FLOAT", "FLOAT 0"},
        {"DOUBLE", "FLOAT 0"},
        {"STRING", "STRING "},
        {"COORD", "COORDINATE (0, 0)"},
        {"OBJECT", "OBJECT {}", 1001},
        {"PLAYERTYPE", "OBJECT {}", 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        interpreter.reset();
        const std::string last = std::to_string(c.size - 1);
        // F and L read the two ends of the array. M reads the neighbour of A(5) after A(5) was
        // assigned, so cells that shared one value would show up.
        run("DIM A(" + std::to_string(c.size) + ") AS " + c.type + "\nF = A(0)\nL = A(" + last +
            ")\nA(5) = 9\nM = A(4)\nW = A(5)\n");
        EXPECT_EQ(typed("F"), c.cell);
        EXPECT_EQ(typed("L"), c.cell);
        EXPECT_EQ(typed("M"), c.cell);
        EXPECT_EQ(global("W"), "9");
        EXPECT_EQ(in().get_variable("A").as_array().len(), static_cast<std::size_t>(c.size));
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(DimTest, AnotherHolderKeepsTheOldCells) {
    // B still holds the first array when A is declared again, so the new DIM must not clear or
    // reuse its cells. B keeps the 7 and does not see the 8.
    run("DIM A(1000) AS INTEGER\nA(3) = 7\nB = A\nDIM A(1000) AS INTEGER\nA(4) = 8\n"
        "R1 = B(3)\nR2 = B(4)\nR3 = A(3)\nR4 = A(4)\n"
        "DIM S(3) AS STRING\nS(1) = \"kept\"\nT = S\nDIM S(3) AS STRING\nR5 = T(1) + \"|\" + "
        "S(1)\n");
    EXPECT_EQ(global("R1"), "7");
    EXPECT_EQ(global("R2"), "0");
    EXPECT_EQ(global("R3"), "0");
    EXPECT_EQ(global("R4"), "8");
    EXPECT_EQ(global("R5"), "kept|");
    EXPECT_TRUE(messages().empty());
}

TEST_F(DimTest, DimInsideARoutineStartsFreshEachCall) {
    // SUMUP(5) sets C(4) = 5 and adds the untouched C(0), which gives 5.
    run("FUNCTION SUMUP(N)\n  DIM C(N) AS FLOAT\n  C(N - 1) = N\n  RETURN C(0) + C(N - 1)\n"
        "END FUNCTION\nR1 = SUMUP(5)\nR2 = SUMUP(3)\n");
    EXPECT_EQ(typed("R1"), "FLOAT 5");
    EXPECT_EQ(typed("R2"), "FLOAT 3");
    EXPECT_TRUE(messages().empty());
}

TEST_F(DimTest, SizesAndLimits) {
    // A negative or zero size gives an empty array, and the reversed bounds 10 TO 1 still give ten
    // cells. BIG would need 10,000,000,000 cells, a count that does not fit in 32 bits.
    run("DIM E(-3) AS INTEGER\nDIM Z(0) AS FLOAT\nDIM R(10 TO 1) AS STRING\n"
        "DIM BIG(100000, 100000) AS INTEGER\n");
    EXPECT_EQ(global("E"), "[]");
    EXPECT_EQ(global("Z"), "[]");
    EXPECT_EQ(in().get_variable("R").as_array().len(), 10u);
    EXPECT_EQ(messages(), std::vector<std::string>{"Array too large: more than 67108864 elements"});
    // The refused DIM leaves BIG as if it had not been declared.
    EXPECT_TRUE(in().get_variable("BIG").is_integer_zero());
}

}  // namespace
}  // namespace velto::core::test
