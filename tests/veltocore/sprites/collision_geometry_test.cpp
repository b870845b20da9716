// The collision geometry on plain numbers: box rules, overlap, the three resolution routines,
// slope depth and the side of least penetration.
#include "veltocore/sprites/collision_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace velto::core {
namespace {

// A NaN never equals anything, itself included, so the tables below check results through text,
// where it reads "nan".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each name is followed by a space, so a box that met nothing gives an empty string and the
// expected texts below end in a space either way.
std::string sides_of(const Resolution& r) {
    std::string out;
    for (const Side side : r.sides()) out += std::string(side_name(side)) + " ";
    return out;
}

// "x,y SIDES": where the box ended and what it met.
std::string shown(const Resolution& r) {
    auto number = [](double v) {
        if (std::isnan(v)) return std::string("nan");
        // std::to_string writes six decimals: 80.000000 is cut to "80." and then to "80", while
        // 81.500000 becomes "81.5". The point stops the trimming, so the zero of 80 itself stays.
        // Differences below the sixth decimal do not show.
        std::string text = std::to_string(v);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
        return text;
    };
    return number(r.corner.x) + "," + number(r.corner.y) + " " + sides_of(r);
}

TEST(CollisionGeometry, BoxRulesAndStrictOverlap) {
    SpriteRecord s;
    s.x = 10;
    s.y = 20;
    s.scale_x = 2;
    s.scale_y = 0.5;
    s.bbox = std::array<double, 4>{0.25, 0.5, 0.75, 1};
    const FrameSize frame{40, 16};
    // The scaled frame is 40 * 2 by 16 * 0.5, and bbox holds left, top, right and bottom as
    // fractions of it: left is 10 + 0.25 * 80 = 30, top 20 + 0.5 * 8 = 24, width 0.5 * 80 = 40 and
    // height 0.5 * 8 = 4.
    const Box sprite = sprite_box(s, frame);  // 80 x 8, then narrowed
    EXPECT_EQ(std::tuple(sprite.left, sprite.top, sprite.width, sprite.height),
              std::tuple(30.0, 24.0, 40.0, 4.0));
    // The pair box takes the plain frame at the sprite's corner, with neither scale nor bbox
    // applied.
    const Box pair = pair_box(s, frame);
    EXPECT_EQ(std::tuple(pair.left, pair.top, pair.width, pair.height),
              std::tuple(10.0, 20.0, 40.0, 16.0));
    // The follower box is scaled but not narrowed by bbox, so the three box functions give three
    // different sizes for one sprite.
    const Box follower = follower_box(s, frame);
    EXPECT_EQ(std::tuple(follower.width, follower.height), std::tuple(80.0, 8.0));
    EXPECT_EQ(sprite_box(SpriteRecord{}, FrameSize{}).width, 32);  // an unknown image

    struct Case {
        Box a, b;
        bool overlap;
    };
    // Overlap is strict: 100 + 32 = 132 only touches a box starting at 132, while one starting at
    // 131.5 is half a pixel in. Comparisons with NaN are false, so such a box overlaps nothing.
    const Case cases[] = {
        {{100, 0, 32, 32}, {132, 0, 32, 32}, false},  // a shared edge
        {{100, 0, 32, 32}, {131.5, 0, 32, 32}, true}, {{0, 0, 32, 32}, {0, 32, 32, 32}, false},
        {{0, 0, 32, 32}, {32, 10, 0, 5}, false},  // no width, on the edge
        {{0, 0, 32, 32}, {kNaN, 0, 32, 32}, false},   {{0, 0, 32, 32}, {-5, -5, 100, 100}, true},
    };
    // The answer must not depend on the order of the two boxes, and the box-to-area form must
    // agree with the box-to-box form.
    for (const Case& c : cases) {
        EXPECT_EQ(boxes_overlap(c.a, c.b), c.overlap) << c.b.left << " " << c.b.top;
        EXPECT_EQ(boxes_overlap(c.b, c.a), c.overlap);
        EXPECT_EQ(box_overlaps_area(c.a, area_of(c.b)), c.overlap);
    }

    // Corners in any order; one that is not a number takes the other's value.
    const Area a =
        area_of(Boundary{"b", std::nullopt, 50, kNaN, 10, 30, false, false, std::nullopt});
    // The x values 50 and 10 are sorted into left 10 and right 50. The first y is NaN, so top and
    // bottom both become 30 and the area has no height.
    EXPECT_EQ(std::tuple(a.left, a.top, a.right, a.bottom), std::tuple(10.0, 30.0, 50.0, 30.0));
}

TEST(CollisionGeometry, EnclosuresHoldBoxesInside) {
    const Area room{100, 0, 130, 200};
    struct Case {
        Box box;
        std::string expected;
    };
    // The left and top walls are applied before the right and bottom ones, which decides where an
    // oversized box ends. For the 40 wide box, 95 is first raised to 100; its right edge is then
    // at 140, 10 past the wall at 130, so it goes back to 90 and both sides are reported.
    const Case cases[] = {
        {{105, 50, 10, 10}, "105,50 "},
        {{100, 0, 30, 200}, "100,0 "},            // on every wall, not past one
        {{95, 50, 40, 10}, "90,50 LEFT RIGHT "},  // wider than the room
        {{98.5, 50, 10, 10}, "100,50 LEFT "},
        {{125.5, 50, 10, 10}, "120,50 RIGHT "},
        {{110, -3, 10, 10}, "110,0 TOP "},
        {{110, 195.5, 10, 10}, "110,190 BOTTOM "},
        {{90, -10, 20, 300}, "100,-100 LEFT TOP BOTTOM "},  // taller: ends on the floor
        {{kNaN, 50, 10, 10}, "nan,50 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(resolve_enclosure(c.box, room)), c.expected)
            << c.box.left << " " << c.box.top;
    // Walls off the pixel grid: corrections round down.
    EXPECT_EQ(shown(resolve_enclosure({9, 0, 10, 10}, {10.5, 0, 50.5, 100})), "10,0 LEFT ");
    // 50.5 - 10 = 40.5 is floored to 40, so the right edge ends at 50, half a pixel short of the
    // wall.
    EXPECT_EQ(shown(resolve_enclosure({45, 0, 10, 10}, {10.5, 0, 50.5, 100})), "40,0 RIGHT ");
}

TEST(CollisionGeometry, SolidAreasStopBoxesFromOutside) {
    const Area block{100, 100, 200, 200};
    struct Case {
        const char* what;
        Corner previous, current;
        std::string expected;
    };
    // The box is 20 x 20, so touching the left or top side at 100 means a corner at 80. The
    // reported side is the side of the area, not of the box. For a diagonal entry the axis with
    // the smaller overlap is corrected: at 81.5,81 the overlap is 1.5 across and 1 down, so y goes
    // back to 80 and x is kept. Equal overlaps correct both axes.
    const Case cases[] = {
        {"moving right into its left side", {78, 150}, {83, 150}, "80,150 LEFT "},
        {"moving left into its right side", {202, 150}, {197, 150}, "200,150 RIGHT "},
        {"falling onto it", {150, 78}, {150, 85}, "150,80 TOP "},
        {"rising into it", {150, 202}, {150, 195.5}, "150,200 BOTTOM "},
        {"arriving on a shared edge", {70, 150}, {80, 150}, "80,150 "},
        {"passing beside it", {70, 60}, {90, 79}, "90,79 "},
        {"falling past its edge by a pixel", {81, 77}, {81, 82}, "81,80 TOP "},
        {"stepping on from the area beside", {83, 80}, {85, 81}, "85,80 TOP "},
        {"sliding down along its side", {75, 85}, {85, 95}, "80,95 LEFT "},
        {"diagonally at a corner, deeper across", {70, 70}, {81.5, 81}, "81.5,80 TOP "},
        {"diagonally at a corner, deeper down", {70, 70}, {81, 81.5}, "80,81.5 LEFT "},
        {"diagonally, exactly at the corner", {70, 70}, {81.5, 81.5}, "80,80 LEFT TOP "},
        {"already inside", {150, 150}, {155, 150}, "155,150 "},
        {"not a number", {78, 150}, {kNaN, 150}, "nan,150 "},
    };
    // The false argument says the box was not inside before this motion. A previous corner that
    // already overlaps still gets no correction, as the "already inside" case shows.
    for (const Case& c : cases)
        EXPECT_EQ(
            shown(resolve_solid_area(c.previous, c.current, 20, 20, block, false, std::nullopt)),
            c.expected)
            << c.what;
}

TEST(CollisionGeometry, BoxesAlreadyInsideMayLeaveButNotSinkDeeper) {
    const Area block{100, 100, 200, 200};
    struct Case {
        const char* what;
        Corner previous, current;
        std::optional<Box> other;
        std::string expected;
    };
    // With the inside flag set, a deeper move is undone to the previous coordinate rather than to
    // the area's edge: from 90 to 95 the overlap across grows from 10 to 15, so x returns to 90,
    // not to 80. At a corner just one axis is undone: moving from 90,90 to 96,92 keeps the 92. The
    // optional box lifts the block when it overlaps the area as well: 95 to 105 reaches in, 50 to
    // 60 does not.
    const Case cases[] = {
        {"sticking out left, pushed deeper", {90, 150}, {95, 150}, std::nullopt, "90,150 LEFT "},
        {"sticking out left, moving out", {90, 150}, {85, 150}, std::nullopt, "85,150 "},
        {"sticking out left, sliding down", {90, 150}, {90, 160}, std::nullopt, "90,160 "},
        {"sticking out below, pushed up", {150, 190}, {150, 185}, std::nullopt, "150,190 BOTTOM "},
        {"out at a corner, deeper across", {90, 90}, {96, 92}, std::nullopt, "90,92 LEFT "},
        {"out at a corner, deeper down", {90, 90}, {92, 96}, std::nullopt, "92,90 TOP "},
        {"out at a corner, sliding along", {90, 90}, {90, 80}, std::nullopt, "90,80 "},
        {"wholly inside", {150, 150}, {160, 150}, std::nullopt, "160,150 "},
        {"while its parent reaches in too", {90, 150}, {95, 150}, Box{95, 95, 10, 10}, "95,150 "},
        {"while its parent stays outside",
         {90, 150},
         {95, 150},
         Box{50, 50, 10, 10},
         "90,150 LEFT "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(resolve_solid_area(c.previous, c.current, 20, 20, block, true, c.other)),
                  c.expected)
            << c.what;
}

TEST(CollisionGeometry, SlopesPushBoxesOutAlongTheirNormal) {
    // A square area puts the slope at 45 degrees, so both parts of its unit normal have the size 1
    // / root2.
    const Area ramp{0, 0, 100, 100};
    const double root2 = std::sqrt(2.0);
    struct Depth {
        SlopeDirection direction;
        Box box;
        double depth;
    };
    // The depth is measured at the box corner that points the way the direction is named. For SW
    // with the box at 0,85 that is the bottom-left corner 0,95, which lies 95 / root2 from the
    // diagonal y = x. A corner outside the area gives 0 even if the box spans the solid triangle.
    const Depth depths[] = {
        // Top-right corner 3 deep into the triangle above the diagonal.
        {SlopeDirection::NE, {50, 60 - 3 * root2, 10, 10}, 3},
        {SlopeDirection::NE, {0, 90, 10, 10}, 0},             // the free side
        {SlopeDirection::NW, {0, 0, 10, 10}, 100 / root2},    // top-left triangle
        {SlopeDirection::SE, {90, 90, 10, 10}, 100 / root2},  // bottom-right triangle
        {SlopeDirection::SW, {0, 85, 10, 10}, 95 / root2},    // bottom-left triangle
        {SlopeDirection::SW, {90, 0, 10, 10}, 0},
        {SlopeDirection::NE, {100, 0, 10, 10}, 0},   // only an edge shared
        {SlopeDirection::NE, {-5, 40, 110, 10}, 0},  // no corner in the area
        {SlopeDirection::NE, {kNaN, 0, 10, 10}, 0},
    };
    for (const Depth& d : depths)
        EXPECT_NEAR(slope_penetration(d.box, ramp, d.direction), d.depth, 1e-9)
            << static_cast<int>(d.direction) << " " << d.box.left << "," << d.box.top;
    // An area with neither width nor height has no diagonal to measure from. The result must be 0
    // and not NaN, which would fail this comparison.
    EXPECT_EQ(slope_penetration({0, 0, 10, 10}, {5, 5, 5, 5}, SlopeDirection::NE), 0);

    // A box that did not move, 3 deep at its top-right corner, goes 3 along the unit normal.
    const Corner at{50, 60 - 3 * root2};
    // Previous and current are the same corner, so there is no motion to drop and the result shows
    // the push alone.
    const Resolution still = resolve_slope(at, at, 10, 10, ramp, SlopeDirection::NE);
    EXPECT_EQ(sides_of(still), "SLOPE ");
    EXPECT_NEAR(still.corner.x, at.x - 3 / root2, 1e-9);
    EXPECT_NEAR(still.corner.y, at.y + 3 / root2, 1e-9);
    // After the push no depth is left, so resolving the same box again has nothing more to
    // correct.
    EXPECT_NEAR(
        slope_penetration({still.corner.x, still.corner.y, 10, 10}, ramp, SlopeDirection::NE), 0,
        1e-9);
    // Moving straight into the surface: the motion across it is dropped, the rest pushed out.
    const Resolution moving =
        resolve_slope({at.x - 2, at.y + 2}, at, 10, 10, ramp, SlopeDirection::NE);
    EXPECT_EQ(sides_of(moving), "SLOPE ");
    // The motion of 2,-2 is 2 * root2, about 2.828, straight into the surface. Dropping it leaves
    // 3 - 2.828 = 0.172 of depth, and pushing that out ends at the same corner as the box that
    // stood still.
    EXPECT_NEAR(moving.corner.x, at.x - 3 / root2, 1e-9);
    // Clear of the triangle: nothing met.
    EXPECT_EQ(shown(resolve_slope({0, 90}, {0, 90}, 10, 10, ramp, SlopeDirection::NE)), "0,90 ");
}

TEST(CollisionGeometry, TheSideOfLeastPenetration) {
    const Area block{100, 100, 200, 200};
    struct Case {
        Box box;
        Side side;
    };
    // The depth past each side is compared: the box at 85 reaches 105, 5 past the left side, and
    // the one at 196 is 200 - 196 = 4 past the right. Equal depths prefer a horizontal side, as
    // with 5 and 5 at the top-left corner.
    const Case cases[] = {
        {{85, 140, 20, 20}, Side::Left},    // 5 past the left side
        {{196, 140, 20, 20}, Side::Right},  // 4 past the right
        {{140, 83, 20, 20}, Side::Top},
        {{140, 199, 20, 20}, Side::Bottom},
        {{85, 85, 20, 20}, Side::Left},  // a tie goes to LEFT
        {{140, 85, 20, 20}, Side::Top},
        {{190, 190, 20, 20}, Side::Right},  // RIGHT before BOTTOM
    };
    for (const Case& c : cases)
        EXPECT_EQ(side_name(least_penetration_side(c.box, block)), side_name(c.side))
            << c.box.left << "," << c.box.top;
}

}  // namespace
}  // namespace velto::core
