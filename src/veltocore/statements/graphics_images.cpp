// The image statements: LOADPNG / LOADIMG, ASIMAGE, NEWIMAGE, PUTIMAGE, GETIMAGE, SET IMAGE,
// TEXTTOIMAGE, TOSPRITESHEET and FREE IMAGE / FREE LAYER. The engine holds the pixels under the
// upper-cased image name; after a success each statement records the image where builtins and
// other statements look for it: the sprite world's size table, the bus's resource set and frame
// counts, and the innermost SCENE scope.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "veltobase/unicode_case.hpp"
#include "veltocache/base64.hpp"
#include "veltocache/content_key.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/files/host_files.hpp"
#include "veltocore/graphics/aseprite_reader.hpp"
#include "veltocore/graphics/png_image.hpp"
#include "veltocore/sprites/sprite_world.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

// Evaluates a name operand and upper-cases it, so "Hero" and "HERO" reach one texture, one size
// record and one target layer. The image statements here take their names through it; a lookup
// that skipped it would miss an image written in mixed case.
std::string image_name(const ast::Expr& operand, Interpreter& interpreter) {
    return unicode::to_upper(text_operand(operand, interpreter));
}

// The sprite world sits in the interpreter's shared state and is dereferenced unchecked, so it has
// to be set before an image statement runs.
SpriteWorld& sprites(Interpreter& interpreter) {
    return *interpreter.shared().sprites;
}

// Decides by the end of the file name alone and never looks at the contents; "HERO.ASE" matches
// because the test runs on a lower-cased copy.
bool is_aseprite(std::string_view file) {
    std::string lower(file);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.ends_with(".ase") || lower.ends_with(".aseprite");
}

// The image's target layer id; none (reported) once every id from 100 up is taken.
std::optional<std::uint8_t> target_layer(std::string_view name, std::string_view keyword,
                                         Interpreter& interpreter) {
    // A missing id is reported here under the caller's keyword, so callers only have to return.
    std::optional<std::uint8_t> id = interpreter.image_target_layer(name);
    if (!id)
        interpreter.report_runtime_error(
            keyword, "No image target layer left for \"" + std::string(name) + "\"",
            "At most 156 images can be drawn into (layer ids 100 to 255)");
    return id;
}

// The records of a sprite sheet LOADPNG loaded, in their order.
void record_sheet(Interpreter& interpreter, const std::string& name, std::uint32_t frame_width,
                  std::uint32_t frame_height, std::optional<std::uint64_t> frames) {
    // The size kept for a sheet is that of one frame, not of the whole picture. Both loaders call
    // this after the engine has accepted the sheet, so a refused load leaves none of these
    // records.
    sprites(interpreter).register_image_size(name, frame_width, frame_height);
    interpreter.graphics_bus().register_resource(name);
    interpreter.track_scene_image(name);
    // Without a count the bus's frame count for the name is not touched; this happens when a frame
    // side is 0 or the PNG's dimensions could not be parsed.
    if (frames)
        interpreter.graphics_bus().set_frame_count(name, static_cast<std::uint32_t>(*frames));
}

// Names the statement in the reports of both loaders, an Aseprite file's included.
constexpr std::string_view kLoadPng = "LOADPNG";

// Reads the file as base64 text and hands it to the engine either as one texture or, with frame
// sizes given, as a sheet. The engine call comes before the records, and its refusal ends the
// statement with a report.
void load_png(const ast::LoadImg& statement, const std::string& file, const std::string& name,
              Interpreter& interpreter) {
    Result<std::string> data = interpreter.file_access().read_base64(file);
    if (!data) {
        interpreter.report_runtime_error(kLoadPng, cannot_read_message(file, data.error()),
                                         "Check that the file path is correct and the file exists");
        return;
    }
    GraphicsBus& bus = interpreter.graphics_bus();
    if (!statement.spritesheet) {
        // The dimensions must be read before the next call, which moves the data away. A failed
        // parse is not reported yet: the engine gets its say first, and its error takes
        // precedence.
        const std::optional<PngDimensions> dims = png_dimensions(*data);
        if (Status loaded = bus.load_texture(name, std::move(*data)); !loaded) {
            interpreter.report_graphics_error(kLoadPng, loaded.error());
            return;
        }
        // From here the engine holds the texture, so it is registered and tied to the scene even
        // if its dimensions turn out to be unreadable. In that case no size and no frame count are
        // recorded.
        bus.register_resource(name);
        interpreter.track_scene_image(name);
        if (!dims) {
            interpreter.report_runtime_error(kLoadPng, "Cannot parse dimensions for '" + name + "'",
                                             "The file may not be a valid PNG image");
            return;
        }
        sprites(interpreter).register_image_size(name, dims->width, dims->height);
        // A plain picture counts as a sheet of one frame.
        bus.set_frame_count(name, 1);
        return;
    }
    // The frame size is evaluated only after the file has been read, so an unreadable file is
    // reported without running these operands.
    const std::uint32_t frame_width = unsigned_operand(statement.spritesheet->first, interpreter);
    const std::uint32_t frame_height = unsigned_operand(statement.spritesheet->second, interpreter);
    // Parsed ahead of the move in the call below, as for a plain picture. Here a failed parse is
    // not an error; it only leaves the frame count unset.
    const std::optional<PngDimensions> dims = png_dimensions(*data);
    if (Status loaded =
            bus.load_sprite_sheet(name, std::move(*data), frame_width, frame_height, std::nullopt);
        !loaded) {
        interpreter.report_graphics_error(kLoadPng, loaded.error());
        return;
    }
    std::optional<std::uint64_t> frames;
    // The zero tests guard the divisions. Only whole cells count: a 100 by 64 picture cut into 32
    // by 32 frames gives 3 * 2 = 6, and the 4 columns left over belong to no frame.
    if (dims && frame_width != 0 && frame_height != 0)
        frames = std::uint64_t{dims->width / frame_width} * (dims->height / frame_height);
    record_sheet(interpreter, name, frame_width, frame_height, frames);
}

// Turns the Aseprite file into a PNG sheet in memory and sends that to the engine, always as a
// sprite sheet, even when the statement gives no frame size. Reading, assembling and loading can
// each fail, and each failure is reported and ends the statement before anything is recorded.
void load_aseprite(const ast::LoadImg& statement, const std::string& file, const std::string& name,
                   Interpreter& interpreter) {
    Result<Bytes> bytes = interpreter.file_access().read_bytes(file);
    if (!bytes) {
        interpreter.report_runtime_error(kLoadPng,
                                         "Cannot read ASE file '" + file + "': " + bytes.error(),
                                         "Check that the file path is correct");
        return;
    }
    Result<AsepriteSheet> sheet = assemble_aseprite_sheet(*bytes);
    if (!sheet) {
        interpreter.report_runtime_error(kLoadPng,
                                         "Cannot load ASE file '" + file + "': " + sheet.error(),
                                         "Check that the ASE file is valid");
        return;
    }
    // The file's own frame size is the default; a size in the statement replaces both sides and
    // recuts the assembled sheet.
    std::uint32_t frame_width = sheet->frame_width;
    std::uint32_t frame_height = sheet->frame_height;
    if (statement.spritesheet) {
        frame_width = unsigned_operand(statement.spritesheet->first, interpreter);
        frame_height = unsigned_operand(statement.spritesheet->second, interpreter);
    }
    // The key is derived from the raw PNG bytes, not from their base64 form, and is made before
    // the call because the call consumes it. The PNG loader passes no key.
    std::string key = cache::content_key(sheet->png);
    if (Status loaded = interpreter.graphics_bus().load_sprite_sheet(
            name, cache::base64_encode(sheet->png), frame_width, frame_height, std::move(key));
        !loaded) {
        interpreter.report_graphics_error(kLoadPng, loaded.error());
        return;
    }
    std::optional<std::uint64_t> frames;
    // The file's frames are treated as one strip, so the multiplication has to come before the
    // division. Five frames of 24 by 32 recut to 16 by 16 give 120 / 16 = 7 columns and 32 / 16 =
    // 2 rows, 14 frames; dividing 24 by 16 first would give only 5 columns. The 64-bit operands
    // keep the product from wrapping.
    if (frame_width != 0 && frame_height != 0)
        frames = (std::uint64_t{sheet->frame_width} * sheet->frames / frame_width) *
                 (std::uint64_t{sheet->frame_height} / frame_height);
    record_sheet(interpreter, name, frame_width, frame_height, frames);
}

}  // namespace

// Evaluates the file operand, then the name, and lets the file's extension choose the loader.
// Whatever does not end in .ase or .aseprite is treated as a PNG.
void execute(const ast::LoadImg& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string file = text_operand(statement.file, interpreter);
    const std::string name = image_name(statement.name, interpreter);
    if (is_aseprite(file))
        load_aseprite(statement, file, name, interpreter);
    else
        load_png(statement, file, name, interpreter);
}

// ---- ASIMAGE

namespace {

constexpr std::string_view kAsImage = "ASIMAGE";

// A width or height operand that must be positive: an Integer is judged before narrowing.
std::optional<std::uint32_t> positive_size(const ast::Expr& operand, Interpreter& interpreter) {
    const Value value = evaluate_expression(operand, interpreter);
    // Returning here means a negative Integer is refused without depending on what narrowing would
    // make of it.
    if (value.is_integer() && value.as_int() <= 0) return std::nullopt;
    const std::uint32_t size = narrow_unsigned(value);
    // Catches values of the other types that narrow to 0. A size that gets through is at least 1,
    // which ASIMAGE relies on when it divides by the width.
    if (size == 0) return std::nullopt;
    return size;
}

}  // namespace

// Reads and checks all the pixels before the first engine command, so a missing block, a bad
// colour or a short block creates no texture. Only then is the texture made, drawn pixel by pixel
// as a render target, and recorded.
void execute(const ast::AsImage& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string label = text_operand(statement.data_block_name, interpreter);
    const std::string name = image_name(statement.name, interpreter);
    // Both sizes are evaluated before either is judged, so a bad width does not keep the height
    // operand from running.
    const std::optional<std::uint32_t> width = positive_size(statement.width, interpreter);
    const std::optional<std::uint32_t> height = positive_size(statement.height, interpreter);
    if (!width || !height) {
        interpreter.report_runtime_error(kAsImage, "Dimensions must be positive");
        return;
    }
    // Multiplied in 64 bits: 70000 by 70000 is 4,900,000,000, more than 32 bits hold. The clamp to
    // SIZE_MAX below matters only where size_t is narrower than that.
    const std::uint64_t count = std::uint64_t{*width} * *height;
    // The pixels are read past the program's file handles, which stay as they are.
    Result<std::vector<Value>> values = interpreter.file_handles().data_block_values(
        label, static_cast<std::size_t>(std::min<std::uint64_t>(count, SIZE_MAX)));
    if (!values) {
        interpreter.report_runtime_error(kAsImage,
                                         "DATA block '" + label + "' not found: " + values.error(),
                                         "Ensure the DATA block is defined before using ASIMAGE");
        return;
    }
    // Sized by the values received, not by the count asked for, since a short block delivers
    // fewer.
    std::vector<std::int32_t> colors;
    colors.reserve(values->size());
    for (const Value& value : *values) {
        const auto color = static_cast<std::int32_t>(value.to_i64());
        if (color < -1 || color > 255) {
            interpreter.report_runtime_error(
                kAsImage,
                "Color index out of range: " + std::to_string(color) + " (must be -1 to 255)",
                "Color indices must be -1 (transparent) or 0-255");
            return;
        }
        colors.push_back(color);
    }
    // Tested after the colours, so a block that is both short and holds a bad index is reported
    // for the index.
    if (colors.size() < count) {
        interpreter.report_runtime_error(
            kAsImage, "Failed to read pixel data from '" + label + "': Read past end of DATA",
            "Ensure DATA block has enough values for width * height pixels");
        return;
    }
    // One id serves both the render target and the Pset commands below; it is obtained before the
    // texture is created, so running out of ids leaves no texture behind.
    const std::optional<std::uint8_t> id = target_layer(name, kAsImage, interpreter);
    if (!id) return;
    // The texture starts filled with -1, the transparent index, which is what allows the loop
    // below to skip such pixels.
    if (!send_state(interpreter, gfxproto::CreateTexture{name, *width, *height, -1}, kAsImage))
        return;
    // The texture has to be the render target before the first Pset, or the pixels would have no
    // image to land in.
    if (!send_state(interpreter, gfxproto::SetRenderTarget{name, *id}, kAsImage)) return;
    // Values run row by row from the top left. With a width of 8, k = 19 lands at x = 19 % 8 = 3
    // and y = 19 / 8 = 2. The result of each send is dropped, so one failed pixel does not stop
    // the rest.
    for (std::size_t k = 0; k < colors.size(); ++k) {
        if (colors[k] == -1) continue;
        (void)send_state(interpreter,
                         gfxproto::Pset{static_cast<std::int32_t>(k % *width),
                                        static_cast<std::int32_t>(k / *width), colors[k], *id},
                         kAsImage);
    }
    (void)send_state(interpreter, gfxproto::SetRenderTarget{}, kAsImage);
    // Reached after the render target has been released, so the image is recorded once its pixels
    // have been sent.
    sprites(interpreter).register_image_size(name, *width, *height);
    interpreter.graphics_bus().register_resource(name);
    interpreter.track_scene_image(name);
}

// ---- NEWIMAGE, GETIMAGE, SET IMAGE

void execute(const ast::NewImage& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::uint32_t width = unsigned_operand(statement.width, interpreter);
    const std::uint32_t height = unsigned_operand(statement.height, interpreter);
    const std::optional<std::int32_t> color = palette_color_arg(
        evaluate_expression(statement.color, interpreter), "NEWIMAGE", interpreter);
    // An unusable colour ends the statement before the name is evaluated and before anything is
    // created.
    if (!color) return;
    const std::string name = image_name(statement.name, interpreter);
    if (!send_state(interpreter, gfxproto::CreateTexture{name, width, height, *color}, "NEWIMAGE"))
        return;
    // Tied to the scene as soon as the texture exists, ahead of the frame size operands, whose
    // evaluation comes later.
    interpreter.track_scene_image(name);
    // Without frames the recorded size is the whole picture's; with them it is one frame's, as for
    // a loaded sheet.
    if (!statement.spritesheet) {
        sprites(interpreter).register_image_size(name, width, height);
        return;
    }
    const std::uint32_t frame_width = unsigned_operand(statement.spritesheet->first, interpreter);
    const std::uint32_t frame_height = unsigned_operand(statement.spritesheet->second, interpreter);
    (void)send_state(interpreter, gfxproto::SetTextureFrameSize{name, frame_width, frame_height},
                     "NEWIMAGE SPRITESHEET");
    sprites(interpreter).register_image_size(name, frame_width, frame_height);
}

// Captures a rectangle of the current drawing layer into a named image. After SET IMAGE the
// current layer is an image's own, so the capture then reads from that image.
void execute(const ast::GetImage& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<GfxRect> rect = coordinate_range_arg(
        evaluate_expression(statement.region, interpreter), "GETIMAGE", interpreter);
    if (!rect) return;
    const std::string name = image_name(statement.name, interpreter);
    if (!send_state(interpreter,
                    gfxproto::GetImage{rect->x1, rect->y1, rect->x2, rect->y2, name,
                                       interpreter.drawing().current_layer()},
                    "GETIMAGE"))
        return;
    // The differences in 64 bits: opposite corners far apart still give their distance.
    const auto span = [](std::int32_t a, std::int32_t b) {
        const std::int64_t d = std::int64_t{b} - a;
        // Corners 10 and 41 give 31 in either order. The widest gap, from -2147483648 to
        // 2147483647, is 4294967295 and just fits the unsigned result.
        return static_cast<std::uint32_t>(d < 0 ? -d : d);
    };
    sprites(interpreter)
        .register_image_size(name, span(rect->x1, rect->x2), span(rect->y1, rect->y2));
    interpreter.graphics_bus().register_resource(name);
    // Capturing over a name that held a sheet also resets its frame count to 1.
    interpreter.graphics_bus().set_frame_count(name, 1);
}

// Sends drawing into an image, or back to the saved layer when the name is empty. The
// interpreter's current layer and the engine's render target are switched together, as the drawing
// commands carry the layer id.
void execute(const ast::SetImage& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kSetImage = "SETIMAGE";
    const std::string name = image_name(statement.target, interpreter);
    DrawingState& drawing = interpreter.drawing();
    if (name.empty()) {
        // Undoes the switch made further down, using the layer saved there.
        drawing.set_current_layer(drawing.saved_layer());
        (void)send_state(interpreter, gfxproto::SetRenderTarget{}, kSetImage);
        return;
    }
    // Saved before the current layer is replaced; afterwards the value to return to would be lost.
    // If no id is left, the current layer stays as it was.
    drawing.save_current_layer();
    const std::optional<std::uint8_t> id = target_layer(name, kSetImage, interpreter);
    if (!id) return;
    drawing.set_current_layer(*id);
    (void)send_state(interpreter, gfxproto::SetRenderTarget{name, *id}, kSetImage);
}

// ---- PUTIMAGE

namespace {

constexpr std::string_view kPutImage = "PUTIMAGE";

// The first operand is evaluated into a local so that it runs before the second, which matters
// when the expressions have side effects.
gfxproto::Vec2F float_pair(const ast::ExprPair& pair, Interpreter& interpreter) {
    const float x = float_operand(pair.first, interpreter);
    return {x, float_operand(pair.second, interpreter)};
}

// The last index of a dimension of `size` cells (0 for an empty one), and the inclusive run of
// indices from `from` to `to` clamped to it. A negative bound counts as beyond every index.
struct IndexRun {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};
IndexRun clamped_run(std::uint64_t size, std::int32_t from, std::int32_t to) {
    // The empty case is split off because 0 - 1 would wrap to the largest unsigned value.
    const std::uint64_t end = size == 0 ? 0 : size - 1;
    // Widening by way of 64 signed bits turns -1 into a huge unsigned number, which the minimum
    // then cuts to the last index. For 10 cells, 2 to 20 becomes 2 to 9, and a bound of -1 becomes
    // 9.
    const auto wide = [](std::int32_t v) { return static_cast<std::uint64_t>(std::int64_t{v}); };
    return {std::min(end, wide(from)), std::min(end, wide(to))};
}

// The MAP modifier's tile rows: 1-based tile numbers in the array, 0 (or nothing) empty.
std::optional<std::vector<std::vector<std::int32_t>>> map_rows(
    const std::array<ast::Expr, 5>& operands, Interpreter& interpreter) {
    // Operand 0 is the array and the other four are x1, y1, x2, y2. The array's type is checked
    // before the bounds are evaluated.
    const Value array = evaluate_expression(operands[0], interpreter);
    if (!array.is_array()) {
        interpreter.report_runtime_error(
            kPutImage,
            "MAP argument must be a 2-D array of tile indices, got " +
                std::string(array.type_name()),
            "Pass an array variable: PUTIMAGE (x,y), \"tiles\" MAP map(), x1, y1, x2, y2");
        return std::nullopt;
    }
    std::int32_t bounds[4];
    for (int i = 0; i < 4; ++i)
        bounds[i] = narrow_signed(evaluate_expression(operands[i + 1], interpreter));
    const ArrayRef cells = array.as_array();
    const std::vector<std::uint64_t> dims = cells.dimensions();
    if (dims.size() < 2) {
        interpreter.report_runtime_error(kPutImage,
                                         "MAP array must be 2-dimensional (rows x cols), got " +
                                             std::to_string(dims.size()) + "-D",
                                         "Declare with two dimensions: DIM map%(rows, cols)");
        return std::nullopt;
    }
    // The array is indexed by row, then column, while the bounds come as x, then y. Rows therefore
    // use bounds 1 and 3, columns bounds 0 and 2.
    const IndexRun rows = clamped_run(dims[0], bounds[1], bounds[3]);
    const IndexRun columns = clamped_run(dims[1], bounds[0], bounds[2]);
    std::vector<std::vector<std::int32_t>> out;
    // Both ends are included. A run whose start still lies past its end after clamping, such as 5
    // to 2, is not reversed and yields no rows.
    for (std::uint64_t r = rows.first; r <= rows.last; ++r) {
        std::vector<std::int32_t>& row = out.emplace_back();
        for (std::uint64_t c = columns.first; c <= columns.last; ++c) {
            const std::int64_t at[2] = {static_cast<std::int64_t>(r), static_cast<std::int64_t>(c)};
            const std::optional<Value> cell = cells.get(at);
            const auto v = cell ? static_cast<std::int32_t>(cell->to_i64()) : 0;
            // Shifts 1-based tile numbers to 0-based ones, with -1 for an empty cell: 5 becomes 4,
            // while 0, negative values and cells the array does not return become -1.
            row.push_back(v > 0 ? v - 1 : -1);
        }
    }
    return out;
}

}  // namespace

// Gathers the position, image, modifiers and layer into one command and sends it last, so an error
// on the way draws nothing.
void execute(const ast::PutImage& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<GfxPoint> at = point_operand(statement.position, kPutImage, interpreter);
    if (!at) return;
    gfxproto::PutImage command;
    command.texture = image_name(statement.image, interpreter);
    command.x = at->x;
    command.y = at->y;
    if (statement.frame) command.frame = unsigned_operand(*statement.frame, interpreter);
    // Checked against the sprite world's records, so an unknown name is reported here and no
    // command goes to the engine. The position, name and frame operands have run by then; the
    // modifiers have not.
    if (!sprites(interpreter).has_image(command.texture)) {
        interpreter.report_runtime_error(
            kPutImage, "image \"" + command.texture + "\" not found",
            "Create it with NEWIMAGE first, or check that the handle name matches what you used "
            "in NEWIMAGE / LOADIMG.");
        return;
    }
    // The modifiers object must be present even when the program wrote none; its members are then
    // tested one by one, and those absent keep the command's defaults.
    const ast::PutImageModifiers& modifiers = *statement.modifiers;
    if (modifiers.alpha) command.alpha = float_operand(*modifiers.alpha, interpreter);
    if (modifiers.scale) command.scale = float_pair(*modifiers.scale, interpreter);
    if (modifiers.scale_to) command.scale_to = float_pair(*modifiers.scale_to, interpreter);
    if (modifiers.rotate) {
        command.rotate = float_operand(modifiers.rotate->angle, interpreter);
        if (modifiers.rotate->pivot)
            command.rotate_origin = float_pair(*modifiers.rotate->pivot, interpreter);
    }
    if (modifiers.region) {
        std::int32_t v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = narrow_signed(evaluate_expression((*modifiers.region)[i], interpreter));
        command.region = gfxproto::RectI{v[0], v[1], v[2], v[3]};
    }
    command.flip_x = modifiers.flip_x;
    command.flip_y = modifiers.flip_y;
    // Taking the layer from the drawing state is what makes PUTIMAGE paint into an image after SET
    // IMAGE.
    command.layer = interpreter.drawing().current_layer();
    // Handled last so that it can override what was set above: the tile rows choose the cells, so
    // the frame and region are cleared, though their operands have already been evaluated.
    if (modifiers.map) {
        std::optional<std::vector<std::vector<std::int32_t>>> rows =
            map_rows(*modifiers.map, interpreter);
        if (!rows) return;
        command.map = std::move(*rows);
        command.frame.reset();
        command.region.reset();
    }
    send_drawing(interpreter, std::move(command));
}

// ---- TEXTTOIMAGE, TOSPRITESHEET

void execute(const ast::TextToImage& statement, const ast::Statement&, Interpreter& interpreter) {
    std::string text = text_operand(statement.text, interpreter);
    const std::string name = image_name(statement.name, interpreter);
    // A missing size operand means 32.
    const std::int32_t size =
        statement.size ? narrow_signed(evaluate_expression(*statement.size, interpreter)) : 32;
    std::optional<std::string> font;
    if (statement.font) font = text_operand(*statement.font, interpreter);
    GraphicsBus& bus = interpreter.graphics_bus();
    Result<ImageSize> made =
        bus.text_to_image(std::move(text), name, static_cast<std::uint32_t>(size), std::move(font));
    if (!made) {
        interpreter.report_graphics_error("TEXTTOIMAGE", made.error());
        return;
    }
    // The recorded size is the one the bus reports for the finished picture, since the text's
    // extent cannot be known from the operands.
    sprites(interpreter).register_image_size(name, made->width, made->height);
    bus.register_resource(name);
    bus.set_frame_count(name, 1);
}

void execute(const ast::ToSpriteSheet& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "TOSPRITESHEET";
    std::string output = image_name(statement.output, interpreter);
    std::vector<std::string> sources;
    sources.reserve(statement.sources.size());
    for (const ast::Expr& source : statement.sources)
        sources.push_back(image_name(source, interpreter));
    // Counted after the names have been evaluated, so the source expressions run even when there
    // are too few of them.
    if (sources.size() < 2) {
        interpreter.report_runtime_error(kKeyword, "At least 2 source images are required",
                                         "Usage: TOSPRITESHEET outputName, image1, image2 [, ...]");
        return;
    }
    GraphicsBus& bus = interpreter.graphics_bus();
    // The count and the first name are copied here because the next call moves the list away.
    const auto frames = static_cast<std::uint32_t>(sources.size());
    const std::string first = sources.front();
    Result<ImageSize> made = bus.to_sprite_sheet(output, std::move(sources));
    if (!made) {
        interpreter.report_graphics_error(kKeyword, made.error());
        return;
    }
    // One frame per source, side by side, each as large as the first source.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> cell;
    // Four sources giving a 128 by 32 sheet make cells of 32 by 32. If the reported size cannot
    // hold one column per frame, the first source's recorded size is used, and if there is none,
    // no size is recorded.
    if (made->width >= frames && made->height > 0)
        cell.emplace(made->width / frames, made->height);
    else
        cell = sprites(interpreter).image_size(first);
    if (cell) sprites(interpreter).register_image_size(output, cell->first, cell->second);
    bus.register_resource(output);
    bus.set_frame_count(output, frames);
    interpreter.track_scene_image(output);
}

// ---- FREE

namespace {

// The sprites go first, from the world and then from the engine; a failed DisableSprite is
// dropped, the sprite being gone from the world already.
void disable_sprites(const std::vector<std::uint16_t>& ids, Interpreter& interpreter) {
    for (const std::uint16_t id : ids) {
        sprites(interpreter).remove_sprite(id);
        (void)interpreter.graphics_bus().send(gfxproto::DisableSprite{id});
    }
}

// Takes the image apart from its users inward: the sprites showing it, the bus's records, the size
// record, and last the engine's texture. By the time the texture is freed, no sprite in the world
// still refers to the name.
void free_image(const ast::Free& statement, Interpreter& interpreter) {
    const std::string name = image_name(statement.target, interpreter);
    disable_sprites(sprites(interpreter).sprites_using_image(name), interpreter);
    interpreter.graphics_bus().forget_image(name);
    sprites(interpreter).remove_image(name);
    (void)send_state(interpreter, gfxproto::FreeTexture{name}, "FREE IMAGE");
}

void free_layer(const ast::Free& statement, Interpreter& interpreter) {
    const Value value = evaluate_expression(statement.target, interpreter);
    const auto id = static_cast<std::uint8_t>(narrow_unsigned(value));
    // Tested after the cut to 8 bits, so an operand that only becomes 0 through the cut is refused
    // as well.
    if (id == 0) {
        interpreter.report_runtime_error("FREE LAYER", "Cannot free layer 0 (default screen layer)",
                                         "Use FREE LAYER with layer IDs 1 or higher");
        return;
    }
    // As with images, the sprites on the layer are removed before the layer itself.
    disable_sprites(sprites(interpreter).sprites_on_layer(id), interpreter);
    (void)send_state(interpreter, gfxproto::FreeLayer{id}, "FREE LAYER");
}

}  // namespace

// Only dispatches on the kind; sounds are handed to their own handler. Without a default case,
// compilers that check enum switches can point out a kind added later.
void execute(const ast::Free& free, const ast::Statement&, Interpreter& interpreter) {
    switch (free.kind) {
        case ast::FreeKind::Wav:
        case ast::FreeKind::Mp3:
            execute_free_sound(free, interpreter);
            return;
        case ast::FreeKind::Layer:
            free_layer(free, interpreter);
            return;
        case ast::FreeKind::Image:
            free_image(free, interpreter);
            return;
    }
}

}  // namespace velto::core
