// The keyword reference table and its Markdown form.
#include "veltoerror/keyword_reference.hpp"

#include <unordered_map>

#include "veltobase/unicode_case.hpp"

namespace velto::error {

namespace {

// Builds the table in one braced list, where each row fills the seven KeywordDoc fields by
// position: name, category, syntax, description, parameters, examples, related. The first four
// share a type, so swapping two of them still compiles and puts the wrong text in the help.
// Adjacent string literals join into one, so a comma dropped between two list items silently
// merges them. The names must stay upper case and unique, with one space inside a two-word name,
// because lookup compares the whole upper-cased text.
std::vector<KeywordDoc> make_reference() {
    // Every string_view here points at a string literal, which lives as long as the program, so
    // rows can be copied into the vector without copying text. A row built from a temporary
    // std::string would leave a dangling view. Names in the last list are plain text and need no
    // row of their own: IF lists "END IF", for which keyword_help_entry returns null.
    return {
        {"DIM",
         "Variables",
         "DIM variable AS datatype\nDIM variable(size) AS datatype\nDIM variable AS customtype",
         "Declares variables and allocates memory. Supports basic types, arrays, custom types, "
         "and Objects.",
         {"variable - Variable name",
          "datatype - INTEGER, LONG, SINGLE, DOUBLE, STRING, Object, or custom type name",
          "size - Array size (creates array from 0 to size)"},
         {"DIM name AS STRING", "DIM scores(10) AS INTEGER", "DIM player AS Object"},
         {"LET", "CONST", "REDIM", "AS"}},
        {"CONST",
         "Variables",
         "CONST name = value",
         "Defines a constant that cannot be changed during execution.",
         {"name - Constant name", "value - Constant value (number or string)"},
         {"CONST PI = 3.14159", "CONST TITLE$ = \"Space Race\"", "CONST MAX_LIVES = 3"},
         {"DIM", "LET"}},
        {"REDIM",
         "Variables",
         "REDIM array_name(dimensions) AS datatype",
         "Redimensions an existing array.",
         {"array_name - Name of existing array", "dimensions - New array dimensions",
          "datatype - Element type"},
         {"DIM numbers(10) AS INTEGER\nREDIM numbers(20) AS INTEGER"},
         {"DIM"}},
        {"IF",
         "Control Flow",
         "IF condition THEN\n  statements\n[ELSEIF condition THEN\n  statements]\n[ELSE\n  "
         "statements]\nEND IF",
         "Executes different code blocks based on conditions.",
         {"condition - Expression that evaluates to true (non-zero) or false (zero)"},
         {"IF x > 10 THEN\n  PRINT \"Large\"\nEND IF",
          "IF score >= 100 THEN\n  PRINT \"Win\"\nELSE\n  PRINT \"Again\"\nEND IF"},
         {"ELSEIF", "ELSE", "END IF", "SELECT CASE"}},
        {"FOR",
         "Control Flow",
         "FOR variable = start TO end [STEP increment]\n  statements\nNEXT [variable]",
         "Repeats a block of code a specific number of times.",
         {"variable - Loop counter variable", "start - Initial value",
          "end - Final value (loop runs while counter <= end)",
          "increment - Step amount (default: 1, can be negative)"},
         {"FOR i = 1 TO 10\n  PRINT i\nNEXT", "FOR i = 10 TO 1 STEP -1\n  PRINT i\nNEXT i"},
         {"FOR EACH", "NEXT", "EXIT FOR", "WHILE", "DO"}},
        {"FOR EACH",
         "Control Flow",
         "FOR EACH variable IN array\n  statements\nNEXT",
         "Iterates over all elements of an array. The array is snapshot at loop start so "
         "modifications during iteration are safe.",
         {"variable - Set to each element value", "array - Array expression to iterate over"},
         {"arr = [10, 20, 30]\nFOR EACH item IN arr\n  PRINT item\nNEXT"},
         {"FOR", "EXIT FOR", "DIM"}},
        {"NAMESPACE",
         "Structured Programming",
         "NAMESPACE name\n  statements\nEND NAMESPACE",
         "Groups functions and subroutines under a named scope. Access from outside with "
         "Namespace.Member syntax.",
         {"name - Namespace identifier"},
         {"NAMESPACE Utils\n  FUNCTION Clamp(value, lo, hi)\n    IF value < lo THEN Clamp = lo\n"
          "    ELSEIF value > hi THEN Clamp = hi\n    ELSE Clamp = value\n    END IF\n"
          "  END FUNCTION\nEND NAMESPACE\nx = Utils.Clamp(150, 0, 100)"},
         {"FUNCTION", "SUB", "CALL"}},
        {"WHILE",
         "Control Flow",
         "WHILE condition\n  statements\nWEND",
         "Repeats code while a condition remains true.",
         {"condition - Expression to test each iteration"},
         {"WHILE x < 100\n  x = x * 2\nWEND"},
         {"WEND", "EXIT WHILE", "DO", "FOR"}},
        {"DO",
         "Control Flow",
         "DO [WHILE condition | UNTIL condition]\n  statements\nLOOP [WHILE condition | UNTIL "
         "condition]",
         "Repeats code with flexible loop conditions. Condition can be at start (pre-test) or "
         "end (post-test).",
         {"WHILE condition - Continue while condition is true",
          "UNTIL condition - Continue until condition becomes true"},
         {"DO\n  INPUT x\nLOOP UNTIL x > 0", "DO WHILE lives > 0\n  YIELD\nLOOP"},
         {"LOOP", "EXIT DO", "WHILE", "FOR"}},
        {"SUB",
         "Control Flow",
         "SUB name([parameters])\n  statements\nEND SUB",
         "Defines a subroutine that can be called with CALL. Parameters default to BYREF (pass "
         "by reference).",
         {"name - Subroutine name",
          "parameters - Optional parameters (use BYVAL for "
          "pass-by-value)"},
         {"SUB PrintMessage(msg AS STRING)\n  PRINT msg\nEND SUB\n\nCALL PrintMessage(\"Hello\")",
          "SUB Bump(BYVAL n)\n  n = n + 1\nEND SUB"},
         {"END SUB", "CALL", "FUNCTION", "BYVAL", "BYREF"}},
        {"FUNCTION",
         "Control Flow",
         "FUNCTION name([parameters]) [AS datatype]\n  statements\n  name = return_value\nEND "
         "FUNCTION",
         "Defines a function that returns a value. Assign to function name to set return value.",
         {"name - Function name (also used as return variable)", "parameters - Optional parameters",
          "datatype - Return type (INTEGER, STRING, etc.)"},
         {"FUNCTION Add(a AS INTEGER, b AS INTEGER) AS INTEGER\n  Add = a + b\nEND FUNCTION\n\n"
          "result = Add(5, 3)"},
         {"END FUNCTION", "RETURN", "SUB"}},
        {"CALL",
         "Control Flow",
         "CALL subroutine_name([arguments])\nCALL TIMER sub() EVERY interval unit AS \"id\"\n"
         "CALL TIMER sub() AFTER interval unit AS \"id\"\nCALL THREAD sub() AS \"id\"",
         "Calls subroutines, schedules timers, or spawns threads.",
         {"subroutine_name - Name of SUB to call", "arguments - Values to pass to parameters",
          "interval - Numeric delay/interval value", "unit - MILLISECONDS, SECONDS, or MINUTES",
          "id - String identifier for managing timer/thread"},
         {"CALL PrintMessage(\"Hello\")", "CALL TIMER Tick() EVERY 100 MILLISECONDS AS \"tick\"",
          "CALL TIMER Boom() AFTER 2 SECONDS AS \"boom\"", "CALL THREAD Worker() AS \"worker\""},
         {"SUB", "STOP TIMER", "STOP THREAD"}},
        {"PRINT",
         "I/O",
         "PRINT [expression] [, expression ...] [;]",
         "Outputs text to the console. Comma separates with tab, semicolon suppresses newline.",
         {"expression - Value to print (string, number, or variable)"},
         {"PRINT \"Hello, World!\"", "PRINT \"Score: \"; score", "PRINT a, b, c"},
         {"INPUT", "GPRINT"}},
        {"INPUT",
         "I/O",
         "INPUT [\"prompt\",] variable\nINPUT [\"prompt\";] variable",
         "Reads input from the user into a variable.",
         {"prompt - Optional text to display before input",
          "variable - Variable to store the input"},
         {"INPUT \"Enter your name: \", name$", "INPUT \"Width, height\"; w, h"},
         {"PRINT", "INKEY$", "LINE INPUT"}},
        {"SCREEN",
         "Graphics",
         "SCREEN mode\nSCREEN width, height [, scaleX, scaleY] [, title$]",
         "Initializes graphics mode. Use classic QBASIC mode numbers or custom dimensions.",
         {"mode - Classic mode: 0, 1, 7, 8, 9, 12, 13, etc.", "width - Screen width in pixels",
          "height - Screen height in pixels", "scaleX, scaleY - Optional window scaling factors",
          "title$ - Optional window title"},
         {"SCREEN 13", "SCREEN 320, 200", "SCREEN 320, 200, 3, 3, \"My Game\""},
         {"CLS", "PSET", "LINE", "CIRCLE"}},
        {"CLS",
         "Graphics",
         "CLS [color]",
         "Clears the screen, optionally filling with a color.",
         {"color - Optional color index (0-255) or RGB value"},
         {"CLS", "CLS 1", "CLS 4"},
         {"SCREEN", "COLOR"}},
        {"PSET",
         "Graphics",
         "PSET (x, y) [, color]",
         "Sets a single pixel at the specified coordinates.",
         {"(x, y) - Coordinate of the pixel",
          "color - Optional color (uses current foreground if omitted)"},
         {"PSET (100, 100)", "PSET (10, 20), 14"},
         {"LINE", "CIRCLE"}},
        {"LINE",
         "Graphics",
         "LINE (x1, y1)-(x2, y2) [, color] [, B[F]]",
         "Draws a line or rectangle between two points.",
         {"(x1, y1) - Starting coordinate", "(x2, y2) - Ending coordinate",
          "color - Optional line/border color", "B - Draw box (rectangle outline)",
          "BF - Draw filled box (solid rectangle)"},
         {"LINE (0, 0)-(100, 100)", "LINE (10, 10)-(50, 50), 4, B",
          "LINE (10, 10)-(50, 50), 2, BF"},
         {"PSET", "CIRCLE", "PAINT"}},
        {"CIRCLE",
         "Graphics",
         "CIRCLE (x, y), radius [, color] [, fill]",
         "Draws a circle at the specified center point.",
         {"(x, y) - Center coordinate", "radius - Circle radius in pixels",
          "color - Optional outline color", "fill - Optional fill color (omit for outline only)"},
         {"CIRCLE (160, 100), 50", "CIRCLE (160, 100), 50, 14", "CIRCLE (160, 100), 50, 14, 4"},
         {"LINE", "PSET", "PAINT"}},
        {"LOADPNG",
         "Graphics",
         "LOADPNG filename$, name$\nLOADPNG filename$, name$ AS SPRITESHEET(width, height)",
         "Loads a PNG image into texture memory.",
         {"filename$ - Path to the PNG file", "name$ - Internal name to reference the texture",
          "width, height - Optional sprite frame dimensions for spritesheets"},
         {"LOADPNG \"player.png\", \"player\"",
          "LOADPNG \"hero.png\", \"hero\" AS SPRITESHEET(32, 32)"},
         {"PUTIMAGE", "LOADIMG", "NEWIMAGE"}},
        {"PUTIMAGE",
         "Graphics",
         "PUTIMAGE (x, y), name$ [, frame] [ALPHA a] [SCALE sx, sy] [SCALETO w, h] [ROTATE angle]",
         "Draws a loaded image at the specified position with optional modifiers.",
         {"(x, y) - Position to draw the image", "name$ - Name of the loaded texture",
          "frame - Optional frame number for spritesheets (0-based)",
          "ALPHA a - Transparency (0.0 = invisible, 1.0 = opaque)",
          "SCALE sx, sy - Scale factors (1.0 = original, 2.0 = double)",
          "SCALETO w, h - Scale to target pixel dimensions", "ROTATE angle - Rotation in degrees"},
         {"PUTIMAGE (100, 100), \"player\"", "PUTIMAGE (10, 10), \"hero\", 2",
          "PUTIMAGE (50, 50), \"ship\" ROTATE 45"},
         {"LOADPNG", "LOADIMG", "SET SPRITE"}},
        {"SET SPRITE",
         "Graphics",
         "SET SPRITE id, x, y, texture$ [, frame] [ALPHA a] [SCALE sx, sy] [SCALETO w, h] "
         "[ROTATE angle] [LAYER n] [ZORDER z]",
         "Configures a hardware sprite with position, texture, and optional modifiers.",
         {"id - Sprite ID (0-255)", "x, y - Position coordinates",
          "texture$ - Name of the loaded texture",
          "frame - Optional frame number for spritesheets (0-based)",
          "ALPHA a - Transparency (0.0 = invisible, 1.0 = opaque)",
          "SCALE sx, sy - Scale factors (1.0 = original, 2.0 = double)",
          "SCALETO w, h - Scale to target pixel dimensions", "ROTATE angle - Rotation in degrees",
          "LAYER n - Layer number for rendering order", "ZORDER z - Z-order within layer"},
         {"SET SPRITE 0, 100, 100, \"player\", 1", "SET SPRITE 1, 40, 40, \"coin\" SCALE 2, 2"},
         {"ENABLE SPRITE", "MOVE SPRITE", "HIDE SPRITE", "PUTIMAGE"}},
        {"ENABLE SPRITE",
         "Graphics",
         "ENABLE SPRITE id",
         "Enables a hardware sprite for rendering.",
         {"id - Sprite ID (0-255)"},
         {"ENABLE SPRITE 0"},
         {"DISABLE SPRITE", "SET SPRITE"}},
        {"DISABLE SPRITE",
         "Graphics",
         "DISABLE SPRITE id",
         "Disables a hardware sprite, removing it from rendering.",
         {"id - Sprite ID (0-255)"},
         {"DISABLE SPRITE 0"},
         {"ENABLE SPRITE", "SET SPRITE"}},
        {"MOVE SPRITE",
         "Graphics",
         "MOVE SPRITE id, x, y",
         "Moves a hardware sprite to a new position.",
         {"id - Sprite ID (0-255)", "x, y - New position coordinates"},
         {"MOVE SPRITE 0, playerX, playerY"},
         {"SET SPRITE", "HIDE SPRITE", "SHOW SPRITE"}},
        {"DATA",
         "Data",
         "DATA \"blockname\"\n  value1, value2, ...\nEND DATA",
         "Defines a named block of constant data for sequential reading.",
         {"blockname - String identifier for the data block",
          "values - Comma-separated numbers, strings, or expressions"},
         {"DATA \"colors\"\n  255, 0, 0\n  0, 255, 0\nEND DATA",
          "DATA \"names\"\n  \"Ann\", \"Bob\"\nEND DATA"},
         {"OPEN DATA", "READ", "RESTORE"}},
        {"OPEN DATA",
         "Data",
         "OPEN DATA \"blockname\" AS #filenumber",
         "Opens a named DATA block for sequential reading.",
         {"blockname - Name of the DATA block to open",
          "filenumber - File handle (1-255) for reading"},
         {"OPEN DATA \"colors\" AS #1\nREAD #1, r, g, b\nCLOSE #1"},
         {"DATA", "READ", "CLOSE"}},
        {"READ",
         "Data",
         "READ #filenumber, var1 [, var2, ...]",
         "Reads values from an open DATA block into variables.",
         {"filenumber - File handle from OPEN DATA",
          "var1, var2, ... - Variables to receive the data"},
         {"READ #1, name$, health, speed"},
         {"DATA", "OPEN DATA", "RESTORE", "EOF"}},
        {"ASTAR",
         "AI",
         "ASTAR(grid, start, end)",
         "A* pathfinding on a 2D grid. Returns array of coordinate waypoints.",
         {"grid - 2D array (0=walkable, non-zero=blocked)", "start - (x, y)", "end - (x, y)"},
         {"path = ASTAR(grid, (0, 0), (9, 9))\nFOR EACH wp IN path\n  PRINT wp.X, wp.Y\nNEXT"},
         {"RAYCAST", "NEIGHBORS", "DISTANCE"}},
        {"RAYCAST",
         "AI",
         "RAYCAST(grid, start, end)",
         "Line-of-sight check on a 2D grid. Returns 1 if clear, 0 if blocked.",
         {"grid - 2D array (0=clear, non-zero=blocked)", "start - (x, y)", "end - (x, y)"},
         {"IF RAYCAST(grid, playerPos, enemyPos) THEN PRINT \"Visible!\""},
         {"ASTAR", "DISTANCE"}},
        {"SEEK",
         "AI",
         "SEEK(pos, target, speed)",
         "Returns a velocity coordinate pointing toward target at the given speed.",
         {"pos - Current position (x, y)", "target - Target position (x, y)",
          "speed - Movement speed"},
         {"velocity = SEEK(enemyPos, playerPos, 3)"},
         {"FLEE", "WANDER", "DISTANCE"}},
        {"FLEE",
         "AI",
         "FLEE(pos, threat, speed)",
         "Returns a velocity coordinate pointing away from the threat at the given speed.",
         {"pos - Current position (x, y)", "threat - Position to flee from (x, y)",
          "speed - Movement speed"},
         {"velocity = FLEE(playerPos, enemyPos, 5)"},
         {"SEEK", "WANDER", "DISTANCE"}},
        {"WANDER",
         "AI",
         "WANDER(pos, angle, radius, distance)",
         "Returns a new position for gentle random wandering. Projects a circle ahead and picks "
         "a random point.",
         {"pos - Current position (x, y)", "angle - Heading in degrees",
          "radius - Wander circle radius", "distance - Circle projection distance"},
         {"newPos = WANDER(pos, heading, 10, 20)"},
         {"SEEK", "FLEE"}},
        {"DISTANCE",
         "AI",
         "DISTANCE(a, b)",
         "Returns the Euclidean distance between two coordinates.",
         {"a - First coordinate (x, y)", "b - Second coordinate (x, y)"},
         {"d = DISTANCE((0, 0), (3, 4))  ' Returns 5.0"},
         {"NEAREST", "SEEK"}},
        {"NEAREST",
         "AI",
         "NEAREST(pos, points)",
         "Returns the 0-based index of the nearest coordinate in the array. Returns -1 if empty.",
         {"pos - Reference coordinate (x, y)", "points - Array of coordinates"},
         {"idx = NEAREST(playerPos, enemies)"},
         {"DISTANCE", "CHOOSE"}},
        {"CHOOSE",
         "AI",
         "CHOOSE(array)",
         "Returns a random element from an array. Returns 0 if empty.",
         {"array - Array to pick from"},
         {"item = CHOOSE([\"sword\", \"shield\", \"potion\"])"},
         {"WEIGHTED"}},
        {"WEIGHTED",
         "AI",
         "WEIGHTED(values, weights)",
         "Weighted random pick. Higher weights = higher probability.",
         {"values - Array of items", "weights - Array of numeric weights"},
         {"drop = WEIGHTED([\"common\", \"rare\", \"epic\"], [80, 15, 5])"},
         {"CHOOSE"}},
        {"FLOODFILL",
         "AI",
         "FLOODFILL(grid, start, value)",
         "Flood fills connected cells matching value from start. Returns count of filled cells.",
         {"grid - 2D array", "start - (x, y)", "value - Cell value to match"},
         {"reachable = FLOODFILL(grid, (0, 0), 0)"},
         {"ASTAR", "NEIGHBORS"}},
        {"NEIGHBORS",
         "AI",
         "NEIGHBORS(grid, pos)",
         "Returns array of walkable neighbor coordinates (4-directional).",
         {"grid - 2D array (0=walkable)", "pos - Position to check (x, y)"},
         {"n = NEIGHBORS(grid, (5, 5))\nFOR EACH cell IN n\n  PRINT cell.X, cell.Y\nNEXT"},
         {"ASTAR", "FLOODFILL"}},
    };
}

using ReferenceMap = std::unordered_map<std::string_view, const KeywordDoc*>;

// Index from name to row, so that a lookup hashes the name instead of scanning the table. It owns
// neither text nor rows: the keys view the names and the values point into the vector held by
// keyword_reference(). This holds only while that vector is never changed or reallocated, which
// its const static guarantees.
const ReferenceMap& reference_map() {
    // The lambda runs once, on the first call; the language makes other threads arriving meanwhile
    // wait for it to finish. It calls keyword_reference() inside, so the vector is complete before
    // the map is. Statics are destroyed in reverse order of completion, so the map also goes first
    // and its pointers never outlive the rows.
    static const ReferenceMap map = [] {
        ReferenceMap out;
        // The loop variable must stay a reference: with a copy, &entry would be the address of a
        // loop local and every stored pointer would dangle. emplace keeps the first row for a name
        // and ignores later ones, so a duplicate would still appear in keyword_reference() but
        // could not be found by name.
        for (const KeywordDoc& entry : keyword_reference()) out.emplace(entry.name, &entry);
        // Returning the map by value leaves the pointers good, since they refer to the vector's
        // elements and not to anything inside the map.
        return out;
    }();
    return map;
}

// Appends a text and a line break.
void append_line(std::string& out, std::string_view text) {
    // Appends in place to the caller's string. The text may itself hold line breaks, as a
    // multi-line syntax does; they are kept, and just one more is added after the last line.
    out += text;
    out += '\n';
}

}  // namespace

// Hands out the one shared vector by reference, so callers may keep the reference or pointers to
// rows for the rest of the run without owning them. reference_map() relies on these addresses
// never changing.
const std::vector<KeywordDoc>& keyword_reference() {
    // Initialised on the first call, under the language's own guard for local statics, so no lock
    // is needed here. If building it throws, for example for lack of memory, the static stays
    // uninitialised and the next call tries again.
    static const std::vector<KeywordDoc> entries = make_reference();
    return entries;
}

// The returned pointer refers to a row of the shared table: the caller must not delete it and must
// test it before passing the row to format_keyword_help, which takes a reference. The match is on
// the whole text and nothing here trims it: "for each" finds FOR EACH, while "for  each" with two
// spaces or "for " with a trailing one finds nothing.
const KeywordDoc* keyword_help_entry(std::string_view keyword) {
    // Kept in a named string because the map's key type is a view: find() below looks at these
    // characters, so they must stay alive during the call. The view is not stored, so the string
    // may go when the function returns. The row's name views the table's literal, not this buffer.
    const std::string upper = unicode::to_upper(keyword);
    const ReferenceMap& map = reference_map();
    const auto found = map.find(upper);
    // The end() test must come first, as reading found->second for a missing keyword would be
    // undefined behaviour.
    return found == map.end() ? nullptr : found->second;
}

// Builds the text front to back in one string: a bold name with the description, the syntax in a
// code fence, then the parameter list and the example, each left out with its heading when the row
// has none. The category and the related keywords are not printed. Texts go in unescaped, so
// Markdown characters in a description or parameter take effect. The result ends with one line
// break whichever sections are present, provided the row's own texts do not end in one.
std::string format_keyword_help(const KeywordDoc& entry) {
    std::string out = "**";
    out += entry.name;
    // The escape is an em dash, encoded in the compiler's execution character set, so the output
    // is UTF-8 only when that set is. In UTF-8 it takes three bytes, which makes the string's size
    // larger than its count of characters.
    out += "** \u2014 ";
    out += entry.description;
    // The empty lines make the heading a paragraph of its own, apart from the description. The
    // opening fence ends with a line break so that the syntax starts on the next line; text on the
    // fence line itself would be read as a language name.
    out += "\n\n**How to write it:**\n\n```\n";
    // The syntax is written whole, with no line limit, unlike the example further down. The line
    // break added here puts the closing fence on its own line; without it the fence would not
    // close and the rest of the help would show as code.
    append_line(out, entry.syntax);
    out += "```\n";
    if (!entry.parameters.empty()) {
        // The leading line break leaves an empty line after the closing fence, and the double one
        // at the end separates the heading from the list.
        out += "\n**What it needs:**\n\n";
        for (std::string_view line : entry.parameters) {
            // Each parameter becomes one bullet, so its text has to stay on a single line: a line
            // break inside it would not start a new bullet.
            out += "- ";
            append_line(out, line);
        }
    }
    // This test also guards front() below, which is undefined on an empty vector.
    if (!entry.examples.empty()) {
        // The leading line break matters most after a parameter list: without an empty line,
        // Markdown would take this heading as a continuation of the last bullet.
        out += "\n**Try something like:**\n\n```\n";
        // Only the first example is shown, so the order in the table matters: of DIM's three, the
        // help prints "DIM name AS STRING". The view is a local copy that the loop shortens from
        // the front; the table's text is untouched.
        std::string_view example = entry.examples.front();
        // Prints at most four lines, then "..." if a fifth exists. The loop leaves through one of
        // its two breaks, and the bound must stay above the number tested below: raising that
        // number to 5 alone would let a long example stop after five lines with no "...".
        for (int shown = 0; shown < 5; ++shown) {
            const std::size_t end = example.find('\n');
            // Reached only when four lines are out and text remains, since the break below ends
            // shorter examples. DATA's first example has exactly four lines and appears whole.
            // SUB's has five, the fourth empty: its three SUB lines and the empty one are printed,
            // then "..." replaces the CALL line. The marker stands for one hidden line or many.
            if (shown == 4) {
                out += "...\n";
                break;
            }
            // On the last line end is npos, and substr then takes everything that is left, so a
            // line without a trailing line break needs no special case.
            append_line(out, example.substr(0, end));
            // Must come before the step below: npos + 1 wraps to 0, so remove_prefix would remove
            // nothing and the last line would be printed again.
            if (end == std::string_view::npos) break;
            // Skips the printed line and its line break. A break was found at end, so end + 1 is
            // at most the length of the view, as remove_prefix requires; if the break was the last
            // character, the view becomes empty and the next round prints an empty line.
            example.remove_prefix(end + 1);
        }
        // Both ways out of the loop have just written a line break, so the fence starts on its own
        // line and closes the block even when the example was cut.
        out += "```\n";
    }
    return out;
}

}  // namespace velto::error
