// The shader statements: a SHADER block is translated to WGSL and registered with the engine
// under its name; SET SPRITE SHADER puts a registered shader (with its parameters) on a sprite
// or takes it off.
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/shader/shader_compiler.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {

void execute(const ast::ShaderDef& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::string name = evaluate_expression(statement.name, interpreter).display();
    if (Status created = interpreter.graphics_bus().create_shader(
            name, compile_shader_block(name, statement.params, statement.statements));
        !created)
        interpreter.report_shader_create_error(name, created.error());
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
    GraphicsBus& bus = interpreter.graphics_bus();
    const auto* set = std::get_if<ast::SpriteShaderAction::Set>(&statement.action.node);
    if (!set) {
        if (Status cleared = bus.set_sprite_shader(id, std::nullopt); !cleared)
            interpreter.report_runtime_error(kKeyword, cleared.error());
        return;
    }
    const std::string name = evaluate_expression(set->shader_name, interpreter).display();
    gfxproto::FloatParams params;
    gfxproto::ImageParams images;
    for (const ast::ShaderParamValue& param : set->params) {
        const Value value = evaluate_expression(param.value, interpreter);
        if (value.is_string())
            images.insert_or_assign(param.name.text(), std::string(value.as_text()));
        else
            params.insert_or_assign(param.name.text(), static_cast<float>(value.to_f64()));
    }
    interpreter.shared().sprites->set_shader(id, name);
    Status applied = bus.set_sprite_shader(id, name, std::move(params), std::move(images));
    if (applied) {
        interpreter.track_scene_sprite_shader(id);
    } else if (applied.error().find("not found") != std::string::npos) {
        interpreter.report_shader_not_found(kKeyword, name, {});
    } else {
        interpreter.report_runtime_error(kKeyword, applied.error());
    }
}

}  // namespace velto::core
