// The shader statements: a SHADER block is checked and translated to WGSL and registered with
// the engine under its name (a mistake in it is the game's runtime error at its line);
// SET SPRITE SHADER puts a registered shader (with its parameters) on a sprite or takes it off.
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/shader/shader_translation.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/shader_arguments.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {

void execute(const ast::ShaderDef& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string name = evaluate_expression(statement.name, interpreter).display();
    ShaderTranslation translated = translate_shader_block(name, statement);
    if (const auto* problem = std::get_if<ShaderProblem>(&translated)) {
        // The game's own mistake, at its line of the block; nothing goes to the engine.
        interpreter.report_runtime_error_below(problem->line_offset, problem->column, "SHADER",
                                               problem->message, problem->hint);
        return;
    }
    if (Status created = interpreter.graphics_bus().create_shader(
            name, std::move(std::get<CompiledShader>(translated)));
        !created)
        interpreter.report_shader_create_error(name, created.error());
}

void apply_sprite_shader(const ast::SpriteShaderAction& action, std::uint16_t id,
                         std::string_view keyword, Interpreter& interpreter) {
    GraphicsBus& bus = interpreter.graphics_bus();
    const auto* set = std::get_if<ast::SpriteShaderAction::Set>(&action.node);
    if (!set) {
        if (Status cleared = bus.set_sprite_shader(id, std::nullopt); !cleared)
            interpreter.report_runtime_error(keyword, cleared.error());
        return;
    }
    const std::string name = evaluate_expression(set->shader_name, interpreter).display();
    ShaderArguments arguments = evaluate_shader_arguments(set->params, interpreter);
    interpreter.shared().sprites->set_shader(id, name);
    Status applied =
        bus.set_sprite_shader(id, name, std::move(arguments.numbers), std::move(arguments.images));
    if (applied) {
        interpreter.track_scene_sprite_shader(id);
    } else if (applied.error().find("not found") != std::string::npos) {
        interpreter.report_shader_not_found(keyword, name, {});
    } else {
        interpreter.report_runtime_error(keyword, applied.error());
    }
}

void execute(const ast::SetSpriteShader& statement, const ast::Statement&,
             Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "SET SPRITE SHADER";
    // This statement's own id rule: the operand's integer value, low 16 bits.
    const auto id =
        static_cast<std::uint16_t>(evaluate_expression(statement.sprite, interpreter).to_i64());
    // Checked like every other statement that changes a sprite.
    if (!check_sprite_owner(interpreter, id, kKeyword) ||
        !require_sprite(interpreter, id, kKeyword))
        return;
    apply_sprite_shader(statement.action, id, kKeyword, interpreter);
}

}  // namespace velto::core
