// The layer and map statements: CREATE LAYER, CREATE MAP, SET LAYER (with its wrap, alpha and
// shader settings), SET SCROLL, SET CURSOR and RESET LAYERS. Layers live in the engine; the
// interpreter keeps the current drawing layer, the bus's scroll offsets and tile maps for the
// map builtins, and the SCENE scope's record of layers to destroy.
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/net/net_state.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/shader_arguments.hpp"

namespace velto::core {

namespace {

// Layer ids are one byte, so the operand is narrowed first to 32 bits and then to 8.
std::uint8_t layer_operand(const ast::Expr& operand, Interpreter& interpreter) {
    return static_cast<std::uint8_t>(narrow_unsigned(evaluate_expression(operand, interpreter)));
}

}  // namespace

void execute(const ast::CreateLayer& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::uint8_t id = layer_operand(statement.layer, interpreter);
    const std::uint32_t width = unsigned_operand(statement.width, interpreter);
    const std::uint32_t height = unsigned_operand(statement.height, interpreter);
    // Refused before the engine is asked, with a hint at the usual cause, a map size read before
    // the map exists.
    if (width == 0 || height == 0) {
        interpreter.report_runtime_error(
            "CREATE LAYER",
            "Layer " + std::to_string(id) + " dimensions cannot be zero (got " +
                std::to_string(width) + "x" + std::to_string(height) + ")",
            "If using MAPWIDTH/MAPHEIGHT, make sure CREATE MAP is called before CREATE LAYER");
        return;
    }
    if (!send_state(interpreter, gfxproto::CreateLayer{id, width, height}, "CREATE LAYER")) return;
    // Recorded only after a successful send, so the scene does not list a layer that was never
    // made.
    interpreter.track_scene_layer(id);
}

// CREATE MAP file [, map layers] AS LAYER render layers: a map range and a render range of the
// same length put tile layer start + i on render layer start + i.
void execute(const ast::CreateMap& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "CREATE MAP";
    const std::string file = text_operand(statement.file, interpreter);
    // A missing speed operand means 60.
    const float speed =
        statement.speed ? narrow_float(evaluate_expression(*statement.speed, interpreter)) : 60.0f;
    // Keeps a bound that was not written apart from one written as 0; a missing map start is
    // passed on to the bus as missing.
    const auto optional_unsigned =
        [&](const ast::OptExpr& operand) -> std::optional<std::uint32_t> {
        if (!operand) return std::nullopt;
        return unsigned_operand(*operand, interpreter);
    };
    const std::optional<std::uint32_t> map_start = optional_unsigned(statement.source_start);
    const std::optional<std::uint32_t> map_end = optional_unsigned(statement.source_end);
    const std::uint32_t render_start = unsigned_operand(statement.dest_start, interpreter);
    const std::optional<std::uint32_t> render_end = optional_unsigned(statement.dest_end);
    GraphicsBus& bus = interpreter.graphics_bus();

    // Makes one layer, reports its own failure and ties only a created layer to the scene. It
    // holds the locals by reference, so it must not outlive this call.
    const auto create = [&](std::optional<std::uint32_t> tile_layer, std::uint8_t layer) {
        if (Status made =
                bus.create_map(file, tile_layer, layer, speed, statement.wrap_x, statement.wrap_y);
            !made) {
            interpreter.report_graphics_error(kKeyword, made.error());
            return false;
        }
        interpreter.track_scene_layer(layer);
        return true;
    };

    // Unless the map range and the render end are all given, a single layer is made at the render
    // start.
    if (!(render_end && map_start && map_end)) {
        (void)create(map_start, static_cast<std::uint8_t>(render_start));
        return;
    }
    // Both ends count, so 2 TO 5 is 4 layers. The 64-bit arithmetic lets 5 TO 2 come out as -2
    // where unsigned 32-bit values would wrap to a huge count.
    const std::int64_t map_count = std::int64_t{*map_end} - *map_start + 1;
    const std::int64_t render_count = std::int64_t{*render_end} - render_start + 1;
    if (map_count != render_count) {
        interpreter.report_runtime_error(
            kKeyword,
            "Map layer range (" + std::to_string(*map_start) + " TO " + std::to_string(*map_end) +
                ") has " + std::to_string(map_count) + " layers but render layer range (" +
                std::to_string(render_start) + " TO " + std::to_string(*render_end) + ") has " +
                std::to_string(render_count),
            "Both ranges must have the same number of layers");
        return;
    }
    // A range ending before its start counts 0 or less and creates nothing.
    for (std::int64_t i = 0; i < map_count; ++i) {
        // With a map range from 3 and a render range from 10, i = 2 puts tile layer 5 on render
        // layer 12.
        const auto tile_layer = static_cast<std::uint32_t>(*map_start + i);
        const auto layer = static_cast<std::uint8_t>(render_start + i);
        // The first failure ends the statement; layers made before it stay and are already tied to
        // the scene.
        if (!create(tile_layer, layer)) return;
    }
}

// Besides changing the layer's settings, this makes it the layer later drawing goes to. The
// settings are sent first and the shader is applied after them.
void execute(const ast::SetLayer& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kShaderKeyword = "SET LAYER SHADER";
    const std::uint8_t id = layer_operand(statement.layer, interpreter);
    gfxproto::SetLayer command{id, std::nullopt, statement.wrap_x, statement.wrap_y};
    // Without an alpha operand the field stays empty in the command, which is distinct from an
    // alpha of 0.
    if (statement.alpha)
        command.alpha = narrow_float(evaluate_expression(*statement.alpha, interpreter));
    // Switched whether or not the command below succeeds, but after the alpha operand has been
    // evaluated.
    interpreter.drawing().set_current_layer(id);
    (void)send_state(interpreter, std::move(command), "SET LAYER");
    if (!statement.shader) return;

    GraphicsBus& bus = interpreter.graphics_bus();
    const auto* set = std::get_if<ast::LayerShaderAction::Set>(&statement.shader->node);
    // Any action other than Set removes the layer's shader.
    if (set == nullptr) {
        if (Status cleared = bus.set_layer_shader(id, std::nullopt); !cleared)
            interpreter.report_runtime_error(kShaderKeyword, cleared.error());
        return;
    }
    std::string shader = text_operand(set->shader_name, interpreter);
    ShaderArguments arguments = evaluate_shader_arguments(set->params, interpreter);
    if (Status applied = bus.set_layer_shader(id, shader, std::move(arguments.numbers),
                                              std::move(arguments.images));
        !applied) {
        // The case is told apart by the words "not found" in the bus's error text, so rewording
        // that message would change which report appears here.
        if (applied.error().find("not found") != std::string::npos)
            interpreter.report_shader_not_found(kShaderKeyword, shader, {});
        else
            interpreter.report_runtime_error(kShaderKeyword, applied.error());
        return;
    }
    // Reached only when a shader has been applied; clearing one returns earlier.
    interpreter.track_scene_layer_shader(id);
}

void execute(const ast::SetScroll& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<GfxPoint> offset =
        point_operand(statement.offset, "SET SCROLL", interpreter);
    if (!offset) return;
    const std::uint8_t layer = interpreter.drawing().current_layer();
    // Cached for the map builtins, which can then use the offset without asking the engine.
    interpreter.graphics_bus().cache_scroll(layer, offset->x, offset->y);
    // A player's scroll is stored only when there is a net state and this interpreter has a player
    // slot; otherwise the offset just goes to the cache and the engine.
    if (NetState* net = interpreter.net_state(); net != nullptr && interpreter.player_slot())
        net->set_player_scroll(*interpreter.player_slot(), layer, offset->x, offset->y);
    send_drawing(interpreter, gfxproto::SetScroll{offset->x, offset->y, layer});
}

// SET CURSOR image [, x, y]: the image name as written; SET CURSOR OFF gives no image, the
// system cursor.
void execute(const ast::SetCursor& statement, const ast::Statement&, Interpreter& interpreter) {
    // Operands that were not written leave the command's own defaults in place.
    gfxproto::SetCursor command;
    if (statement.image) command.texture = text_operand(*statement.image, interpreter);
    if (statement.hotspot_x)
        command.hotspot_x = narrow_signed(evaluate_expression(*statement.hotspot_x, interpreter));
    if (statement.hotspot_y)
        command.hotspot_y = narrow_signed(evaluate_expression(*statement.hotspot_y, interpreter));
    send_state(interpreter, std::move(command), "SET CURSOR");
}

void execute(const ast::ResetLayers&, const ast::Statement&, Interpreter& interpreter) {
    (void)send_state(interpreter, gfxproto::ResetLayers{}, "RESET LAYERS");
    // The current layer may be one of those just reset, so drawing returns to layer 0, the default
    // screen layer, even if the send failed.
    interpreter.drawing().set_current_layer(0);
}

}  // namespace velto::core
