// The drawing statements as programs on a scripted host: narrowing and the three argument
// checks, the automatic frame, and the fields of each command.
#include <gtest/gtest.h>

#include "graphics_fixture.hpp"
#include "veltocore/statements/graphics_args.hpp"

namespace velto::core::testing {
namespace {

// ---- narrowing and the argument checks, on values

class ArgumentChecks : public GraphicsTest {};

// Integers wrap to their low 32 bits, while floating-point numbers lose their fraction toward zero
// and stop at the limits of the target. NaN and text give 0, even text that looks like a number.
// Later tests rely on these rules for coordinates, colors and speeds.
TEST_F(ArgumentChecks, NumbersNarrowToTheEnginesFields) {
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1.
    EXPECT_EQ(narrow_signed(Value::from_int(4294967297)), 1);
    EXPECT_EQ(narrow_signed(Value::from_int(-1)), -1);
    EXPECT_EQ(narrow_signed(Value::from_float(-3.7)), -3);
    EXPECT_EQ(narrow_signed(Value::from_float(1e12)), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int and could not simply be
    // negated.
    EXPECT_EQ(narrow_signed(Value::from_float(-1e12)), -2147483647 - 1);
    EXPECT_EQ(narrow_signed(Value::from_float(std::nan(""))), 0);
    EXPECT_EQ(narrow_signed(Value::from_text("5")), 0);
    // An integer -1 wraps to the largest value, whereas the negative floating-point number on the
    // next line stops at 0.
    EXPECT_EQ(narrow_unsigned(Value::from_int(-1)), 4294967295u);
    EXPECT_EQ(narrow_unsigned(Value::from_float(-2.5)), 0u);
    EXPECT_EQ(narrow_unsigned(Value::from_float(1e20)), 4294967295u);
    EXPECT_EQ(narrow_unsigned(Value::from_float(1024.7)), 1024u);
    EXPECT_EQ(narrow_float(Value::from_int(3)), 3.0f);
    EXPECT_EQ(narrow_float(Value::from_text("3")), 0.0f);
}

// The checks return an empty result and report on failure. The six failing calls are matched at
// the end against six reports in the same order, so moving a call means moving its report.
TEST_F(ArgumentChecks, PointsRectanglesAndColoursOrTheirReports) {
    Interpreter& interpreter = in();
    EXPECT_EQ(coordinate_arg(Value::from_coordinate({{10.9, -3.7}}), "PSET", interpreter),
              (GfxPoint{10, -3}));
    // Missing components count as 0 and those past the second are dropped, so a coordinate with
    // one component or none is still accepted.
    EXPECT_EQ(coordinate_arg(Value::from_coordinate({{7}}), "PSET", interpreter), (GfxPoint{7, 0}));
    EXPECT_EQ(coordinate_arg(Value::from_coordinate({{}}), "PSET", interpreter), (GfxPoint{0, 0}));
    EXPECT_EQ(coordinate_arg(Value::from_coordinate({{1, 2, 3}}), "PSET", interpreter),
              (GfxPoint{1, 2}));
    EXPECT_FALSE(coordinate_arg(Value::from_int(5), "PSET", interpreter));
    // 4294967299 is 2^32 + 3 and wraps to 3. The third component on both sides is ignored.
    EXPECT_EQ(coordinate_range_arg(Value::from_range({{1, 2, 9}, {4294967299, 5, 9}}), "LINE",
                                   interpreter),
              (GfxRect{1, 2, 3, 5}));
    // Ranges are stricter than single coordinates: a side with one component is refused and not
    // filled up with 0.
    EXPECT_FALSE(coordinate_range_arg(Value::from_range({{1}, {2}}), "LINE", interpreter));
    EXPECT_FALSE(coordinate_range_arg(Value::from_text("a"), "LINE", interpreter));
    // The value is narrowed before its range is checked. So 4294967297 passes as 1 and 255.9 as
    // 255, while 256 fails.
    EXPECT_EQ(palette_color_arg(Value::from_int(4294967297), "PSET", interpreter), 1);
    EXPECT_EQ(palette_color_arg(Value::from_int(-1), "PSET", interpreter), -1);
    EXPECT_EQ(palette_color_arg(Value::from_float(255.9), "PSET", interpreter), 255);
    EXPECT_FALSE(palette_color_arg(Value::from_float(256), "PSET", interpreter));
    EXPECT_FALSE(palette_color_arg(Value::from_int(-2), "CIRCLE", interpreter));
    EXPECT_FALSE(palette_color_arg(Value::from_text("red"), "LINE", interpreter));
    EXPECT_EQ(
        reports(),
        (std::vector<std::string>{
            "PSET: expected a coordinate (x, y), got INTEGER | Use the coordinate syntax: (x, y) "
            "\u2014 e.g. PSET (10, 20), 15",
            "LINE: range must have at least 2 components per side, got 1-D start and 1-D end | "
            "Use the 2-D range syntax: (x1, y1)-(x2, y2)",
            "LINE: expected a coordinate range like (x1, y1)-(x2, y2), got STRING | Use the range "
            "syntax: (x1, y1)-(x2, y2)",
            "PSET: color index out of range: 256 (valid: -1..=255) | Use 0\u2013255 for palette "
            "indices, or -1 for transparent.",
            "CIRCLE: color index out of range: -2 (valid: -1..=255) | Use 0\u2013255 for palette "
            "indices, or -1 for transparent.",
            "LINE: color must be a numeric palette index (-1 to 255), got STRING | Use a palette "
            "index 0\u2013255, or -1 for transparent.",
        }));
}

// ---- the automatic frame

TEST_F(GraphicsTest, DrawingOutsideAFrameIsWrappedInOne) {
    // The first PSET gets a frame of its own. The commands between BEGIN FRAME and END FRAME share
    // the one already open, with no further frame around them.
    EXPECT_EQ(kinds_of("PSET (10, 20)\nBEGIN FRAME\nPSET (1, 1)\nLINE (0, 0)-(1, 1), 2\nEND FRAME"),
              (std::vector<std::string>{"BeginFrame", "Pset", "EndFrame", "BeginFrame", "Pset",
                                        "Line", "EndFrame"}));
}

TEST_F(GraphicsTest, FramesNestAndAThirdEndReportsNotInAFrame) {
    // Only the outermost pair reaches the host: the inner BEGIN FRAME and the first END FRAME
    // merely change the nesting depth.
    EXPECT_EQ(kinds_of("BEGIN FRAME\nBEGIN FRAME\nPSET (1, 1)\nEND FRAME\nEND FRAME\nEND FRAME\n"
                       "X = 1"),
              (std::vector<std::string>{"BeginFrame", "Pset", "EndFrame"}));
    EXPECT_EQ(messages(), std::vector<std::string>{"Graphics error in END FRAME: Not in a frame"});
    // X would be 1 if the program had gone on after the failing END FRAME.
    EXPECT_EQ(global("X"), "0");  // the report ends the run
}

TEST_F(GraphicsTest, FrameFailuresAreReportedWithTheirOperation) {
    // Without the run's default screen there is no screen to draw on.
    struct Case {
        const char* source;
        std::string message;
    };
    // The same missing screen is reported under two operations, one for the frame opened on behalf
    // of PSET and one for the explicit statement.
    const Case cases[] = {
        {"PSET (1, 1)", "Graphics error in Auto-frame begin: Screen not initialized"},
        {"BEGIN FRAME", "Graphics error in BEGIN FRAME: Screen not initialized"},
    };
    for (const Case& c : cases) {
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        run_block(c.source);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    }
    // The host is not cleared between the rows, so this covers both of them.
    EXPECT_TRUE(host.commands().empty());
}

TEST_F(GraphicsTest, AFailedFrameBeginSendsNothing) {
    // With the screen marked as ready, the closed channel is the only thing left to fail.
    // Otherwise the report would be the one about the screen.
    in().graphics_bus().mark_screen_initialized();
    host.close();
    run_block("PSET (1, 1)");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "Graphics error in Auto-frame begin: GfxChannel send failed: channel closed"}));
}

TEST_F(GraphicsTest, ADrawThatFailsInsideAnOpenFrameIsADrawError) {
    in().graphics_bus().mark_screen_initialized();
    // The frame has to be opened while the channel still works. PSET then finds an open frame,
    // needs no automatic one, and its own send is the first to fail, hence "Draw" in the message.
    ASSERT_TRUE(in().graphics_bus().begin_frame().ok());
    host.close();
    run_block("PSET (1, 1)");
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Graphics error in Draw: GfxChannel send failed: channel closed"}));
}

// ---- the commands

TEST_F(GraphicsTest, PsetAndPresetPlotOnTheCurrentLayer) {
    // The fields are x, y, color and layer. PSET without a color uses 15, and PRESET without one
    // uses -1, the transparent index. (10.9, -3.7) is truncated to (10, -3).
    EXPECT_EQ(draw_of<gfxproto::Pset>("PSET (10, 20)\nPSET (10.9, -3.7), 4\nPSET (1, 2), -1\n"
                                      "PRESET (5, 6)"),
              (std::vector<gfxproto::Pset>{
                  {10, 20, 15, 0}, {10, -3, 4, 0}, {1, 2, -1, 0}, {5, 6, -1, 0}}));
}

TEST_F(GraphicsTest, ArgumentErrorsSendNothing) {
    struct Case {
        const char* source;
        std::string report;
    };
    const std::vector<Case> cases{
        {"PSET 5", "PSET: expected a coordinate (x, y), got FLOAT"},
        {"PSET (1, 2), 256", "PSET: color index out of range: 256 (valid: -1..=255)"},
        {"PRESET \"a\"", "PRESET: expected a coordinate (x, y), got STRING"},
        {"LINE 0, 15", "LINE: expected a coordinate range like (x1, y1)-(x2, y2), got FLOAT"},
        {"LINE (0, 0)-(1, 1), \"x\"",
         "LINE: color must be a numeric palette index (-1 to 255), got STRING"},
        {"CIRCLE (1, 2), -1, 4",
         "CIRCLE: radius must be non-negative (got -1) | Check the argument order: CIRCLE center, "
         "radius, color, fill. The -1 transparent sentinel belongs in the color or fill slot, not "
         "radius."},
        {"CIRCLE (1, 2), 3, 4, 300", "CIRCLE: color index out of range: 300 (valid: -1..=255)"},
        {"P = 5\nPOLYGON P, 1", "POLYGON: Variable 'P' is not a mutation (got FLOAT)"},
        {"T = \"x\"\nPOLYGON ((0, 0), (1, 0), (0, 1)), 1, UV(T)",
         "POLYGON: UV variable 'T' is not a mutation (got STRING)"},
        {"POLYGON ((0, 0), 7, (0, 1)), 1", "POLYGON: expected a coordinate (x, y), got FLOAT"},
        {"POLYGON ((0, 0), (1, 0), (0, 1)), \"red\"",
         "POLYGON: color must be a numeric palette index (-1 to 255), got STRING"},
        {"CLS 999", "CLS: color index out of range: 999 (valid: -1..=255)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        sink = std::make_shared<RecordingSystemSink>();
        interpreter.reset();
        host.forget();
        // Not even BeginFrame and EndFrame may appear, so the arguments must be checked before the
        // automatic frame is opened.
        EXPECT_EQ(kinds_of(c.source), std::vector<std::string>{});
        // Must stop the row on failure, since the next line reads the first report.
        ASSERT_EQ(reports().size(), 1u);
        // Compares the start of the report only, so a row can leave out the hint after the bar.
        // substr cuts at the end of a shorter report, which then simply differs.
        EXPECT_EQ(reports()[0].substr(0, c.report.size()), c.report);
    }
}

TEST_F(GraphicsTest, LinesBoxesAndCircles) {
    const auto commands = draw(
        "LINE (0, 0)-(9, 8), 4, BF\nLINE (1, 2)-(3, 4), 5, B\n"
        "LINE (1, 2)-(3, 4), 6\nCIRCLE (160, 100), 50\n"
        "CIRCLE (1, 2), 3, 4, 2\nCIRCLE (1, 2), \"big\", 4");
    std::vector<gfxproto::Line> lines;
    std::vector<gfxproto::Circle> circles;
    // The list also holds the frame commands; those are passed over, and the order within lines
    // and circles is kept.
    for (const auto& command : commands) {
        if (const auto* line = std::get_if<gfxproto::Line>(&command)) lines.push_back(*line);
        if (const auto* circle = std::get_if<gfxproto::Circle>(&command))
            circles.push_back(*circle);
    }
    // The sixth field marks a box and the seventh is its fill. BF fills with the line's own color,
    // here 4, B leaves the fill empty, and a plain line has neither.
    EXPECT_EQ(lines, (std::vector<gfxproto::Line>{{0, 0, 9, 8, 4, true, 4, 0},
                                                  {1, 2, 3, 4, 5, true, std::nullopt, 0},
                                                  {1, 2, 3, 4, 6, false, std::nullopt, 0}}));
    // The color defaults to 15. The radius "big" is text, so it narrows to 0 and is drawn without
    // a report, although a radius of -1 is refused.
    EXPECT_EQ(circles, (std::vector<gfxproto::Circle>{{160, 100, 50, 15, std::nullopt, 0},
                                                      {1, 2, 3, 4, 2, 0},
                                                      {1, 2, 0, 4, std::nullopt, 0}}));
}

// ---- POLYGON

struct PolygonCase {
    const char* source;
    // In the order sent. Where u and v are not given, the vertex must have no texture coordinates,
    // which is different from having 0, 0.
    std::vector<gfxproto::Vertex> vertices;
};

// Compares with a tolerance, since rotating and scaling in floating point need not give exact
// whole numbers.
void expect_vertices(const std::vector<gfxproto::Vertex>& actual,
                     const std::vector<gfxproto::Vertex>& expected) {
    // A failed ASSERT leaves this helper but not the test that called it; here that keeps the loop
    // from indexing past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(near(actual[i].x, expected[i].x));
        EXPECT_TRUE(near(actual[i].y, expected[i].y));
        // Must come before the values are read: an optional that is empty on one side only would
        // otherwise be dereferenced.
        ASSERT_EQ(actual[i].u.has_value(), expected[i].u.has_value());
        if (actual[i].u) {
            EXPECT_TRUE(near(*actual[i].u, *expected[i].u));
            EXPECT_TRUE(near(*actual[i].v, *expected[i].v));
        }
    }
}

// In the row that writes OFFSET before ROTATE, (2, 0) turns to (0, 2) about the origin and then
// moves to (10, 2). Applying them as written would give (12, 0) and then (0, 12).
TEST_F(GraphicsTest, PolygonTransformsRunInTheirFixedOrder) {
    using V = gfxproto::Vertex;
    // ROTATE(90) takes (0, 0), which is (-2, -2) from the centroid, to (2, -2), so it lands on (4,
    // 0). SCALETO(12, 3) on a 6 by 6 shape means factors 2 and 0.5 about the centroid, so (0, 0)
    // goes to (-2, 1). A shape with no width is not scaled at all, not even in height. Texture
    // coordinates have a centroid of their own: (0, 0) and (4, 0) turn about (2, 0) to (2, -2) and
    // (2, 2), untouched by the polygon's SCALE.
    const std::vector<PolygonCase> cases{
        {"POLYGON ((0, 0), (10, 0), (5, 8)), 1", {V{0, 0}, V{10, 0}, V{5, 8}}},
        {"M = MUTATION((0, 0), (10, 0), (5, 8))\nPOLYGON M, 1", {V{0, 0}, V{10, 0}, V{5, 8}}},
        {"POLYGON ((0, 0) UV (0, 1), (6, 0), (0, 6) UV (1, 1)), 1",
         {V{0, 0, 0.0f, 1.0f}, V{6, 0}, V{0, 6, 1.0f, 1.0f}}},
        // about the centroid (2, 2)
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, ROTATE(90)", {V{4, 0}, V{4, 6}, V{-2, 0}}},
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, ROTATE(90, 0, 0)", {V{0, 0}, V{0, 6}, V{-6, 0}}},
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, SCALE(2, 2)", {V{-2, -2}, V{10, -2}, V{-2, 10}}},
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, SCALETO(12, 3)", {V{-2, 1}, V{10, 1}, V{-2, 4}}},
        {"POLYGON ((1, 0), (1, 5), (1, 9)), 1, SCALETO(10, 10)", {V{1, 0}, V{1, 5}, V{1, 9}}},
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, OFFSET(1, 2)", {V{1, 2}, V{7, 2}, V{1, 8}}},
        // offset after rotate, whatever the order written
        {"POLYGON ((2, 0), (0, 0), (0, 2)), 1, OFFSET(10, 0), ROTATE(90, 0, 0)",
         {V{10, 2}, V{10, 0}, V{8, 0}}},
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, ROTATE(\"x\")", {V{0, 0}, V{6, 0}, V{0, 6}}},
        // texture coordinates: transformed on their own, given to the first vertices
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, UV((0, 0), (2, 0), OFFSET(1, 1))",
         {V{0, 0, 1.0f, 1.0f}, V{6, 0, 3.0f, 1.0f}, V{0, 6}}},
        {"M = MUTATION((1, 2), (3, 4), (5, 6))\nPOLYGON ((0, 0), (6, 0)), 1, UV(M)",
         {V{0, 0, 1.0f, 2.0f}, V{6, 0, 3.0f, 4.0f}}},
        {"POLYGON ((0, 0), (6, 0), (0, 6)), 1, UV((0, 0), (4, 0), ROTATE(90)), SCALE(2, 2)",
         {V{-2, -2, 2.0f, -2.0f}, V{10, -2, 2.0f, 2.0f}, V{-2, 10}}},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.source);
        host.forget();
        // One row defines M, so the variables must not carry over to the next.
        interpreter.reset();
        const auto polygons = draw_of<gfxproto::Polygon>(c.source);
        ASSERT_EQ(polygons.size(), 1u);
        expect_vertices(polygons[0].vertices, c.vertices);
        // The streamed part is evaluated only when the check fails, so the first report is not
        // read from an empty list.
        EXPECT_TRUE(reports().empty()) << reports()[0];
    }
}

TEST_F(GraphicsTest, PolygonColourFillAndTexture) {
    // After the points come color, fill and texture. The texture name is sent in upper case, and
    // what is left out stays empty and does not become 0.
    const auto polygons = draw_of<gfxproto::Polygon>(
        "POLYGON ((0, 0), (1, 0), (0, 1)), 4, 2, \"grass\"\n"
        "POLYGON ((0, 0), (1, 0), (0, 1)), 3");
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].color, 4);
    EXPECT_EQ(polygons[0].fill, 2);
    EXPECT_EQ(polygons[0].texture, "GRASS");
    EXPECT_EQ(polygons[0].layer, 0);
    EXPECT_EQ(polygons[1].fill, std::nullopt);
    EXPECT_EQ(polygons[1].texture, std::nullopt);
}

// ---- CLS

TEST_F(GraphicsTest, ClsResetsTheLayersTextAndRecordsItsTransition) {
    // LOCATE and SETFONT first move the cursor and the origin and change the font, so that the
    // reset checked at the end has something to undo.
    const auto commands = draw_of<gfxproto::Cls>(
        "LOCATE 3, 5 ORIGIN(4, 4)\nSETFONT \"Arial\", 20\nCLS 2 EFFECT(FADE)\n"
        "CLS EFFECT(\"swirl\") SPEED 30\nCLS TOIMAGE(\"Shot\") SPEED -1\nCLS");
    ASSERT_EQ(commands.size(), 4u);
    // The fields are color, layer, built-in effect, speed, custom effect name and target image. A
    // built-in effect fills the third field and a custom one the fifth.
    EXPECT_EQ(commands[0], (gfxproto::Cls{2, 0, gfxproto::TransitionKind::Fade, std::nullopt,
                                          std::nullopt, std::nullopt}));
    EXPECT_EQ(commands[1],
              (gfxproto::Cls{std::nullopt, 0, std::nullopt, 30u, "swirl", std::nullopt}));
    // SPEED -1 is an integer that wraps to 4294967295. The image name goes to upper case, while
    // the custom effect "swirl" keeps its own.
    EXPECT_EQ(commands[2],
              (gfxproto::Cls{std::nullopt, 0, std::nullopt, 4294967295u, std::nullopt, "SHOT"}));
    EXPECT_EQ(commands[3], (gfxproto::Cls{std::nullopt, 0}));
    // The two later CLS statements name no effect, so the last one named is still on record.
    EXPECT_EQ(input_state().layer_transition_name(0), "swirl");
    const LayerTextState state = in().drawing().text_state(0);
    EXPECT_EQ(state.cursor_x, 0);
    EXPECT_EQ(state.cursor_y, 0);
    EXPECT_EQ(state.origin_x, 0);
    // Back to the default character size, not that of the font set with size 20.
    EXPECT_EQ(state.char_width, 8);
    EXPECT_EQ(state.line_height, 10);
}

TEST_F(GraphicsTest, EveryBuiltInEffectHasItsNumberAndName) {
    struct Case {
        const char* effect;
        gfxproto::TransitionKind kind;
    };
    const Case cases[] = {{"FADE", gfxproto::TransitionKind::Fade},
                          {"MELT", gfxproto::TransitionKind::Melt},
                          {"BLOCK", gfxproto::TransitionKind::Block},
                          {"DISSOLVE", gfxproto::TransitionKind::Dissolve},
                          {"WIPEX", gfxproto::TransitionKind::WipeX},
                          {"WIPEY", gfxproto::TransitionKind::WipeY}};
    for (const Case& c : cases) {
        // Host and interpreter start afresh for each effect, so a name recorded by the previous
        // row cannot satisfy this one.
        host.forget();
        interpreter.reset();
        const auto cls = draw_of<gfxproto::Cls>("CLS EFFECT(" + std::string(c.effect) + ")");
        ASSERT_EQ(cls.size(), 1u);
        EXPECT_EQ(cls[0].effect, c.kind);
        // Built-in effects are recorded by name as well, although the command carries just their
        // kind.
        EXPECT_EQ(input_state().layer_transition_name(0), c.effect);
    }
}

TEST_F(GraphicsTest, ClsWithoutAScreenClearsTheTerminal) {
    ::testing::internal::CaptureStdout();
    run_block("CLS 2 EFFECT(FADE)");
    // ESC[2J clears the terminal and ESC[H puts the cursor at the top left. The color and the
    // effect have no influence on it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\x1b[2J\x1b[H");
    EXPECT_TRUE(host.commands().empty());
    // Without a screen the effect is not recorded either.
    EXPECT_EQ(input_state().layer_transition_name(0), "");
}

// Two BASIC threads draw at once while the host drains (run under ThreadSanitizer too).
TEST_F(GraphicsTest, TwoThreadsDrawingShareTheFrames) {
    // Each thread says it is done in a variable of its own: `done = done + 1` from both could
    // lose one of the two.
    run("done1 = 0\ndone2 = 0\n"
        "SUB Dots(c)\n  FOR i = 1 TO 500\n    PSET (i, c), c\n  NEXT i\n"
        "  IF c = 1 THEN done1 = 1 ELSE done2 = 1\nEND SUB\n"
        "CALL THREAD Dots(1) AS \"a\"\nCALL THREAD Dots(2) AS \"b\"\n"
        "FOR j = 1 TO 500\n  BEGIN FRAME\n  LINE (0, 0)-(j, j), 3\n  END FRAME\nNEXT j\n"
        "DO WHILE done1 + done2 < 2\n  YIELD\nLOOP\n");
    // Replays the recorded commands to check the frames. The BASIC program waits for both threads
    // to set their variable, so their drawing is finished by now.
    int depth = 0, dots = 0, lines = 0;
    for (const gfxproto::GfxCommand& command : host.commands()) {
        if (std::holds_alternative<gfxproto::BeginFrame>(command)) ++depth;
        if (std::holds_alternative<gfxproto::EndFrame>(command)) --depth;
        // A frame may not end before it has begun, at any point of the stream; looking at the
        // final depth alone would miss that.
        ASSERT_GE(depth, 0);
        dots += std::holds_alternative<gfxproto::Pset>(command);
        lines += std::holds_alternative<gfxproto::Line>(command);
    }
    EXPECT_EQ(depth, 0);
    // Two threads of 500 dots each; a smaller number would mean that commands were lost between
    // the threads.
    EXPECT_EQ(dots, 1000);
    EXPECT_EQ(lines, 500);
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace velto::core::testing
