// SCENE ... END SCENE: what the block creates is removed and what it changed is put back.
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

// Stand-ins for the graphics statements that a scene undoes: a palette entry and a sprite.
Value set_palette_entry(Interpreter& in, std::vector<Value>&& args) {
    // The casts narrow without a check: an index above 255 wraps into 0 to 255. The colour is
    // packed with alpha in the top byte, then red, green and blue, so the 16711680 used below
    // (0xFF0000) is red 255 with alpha 0.
    in.graphics_bus().palette().set_color(static_cast<std::uint8_t>(args[0].to_i64()),
                                          static_cast<std::uint32_t>(args[1].to_i64()));
    return Value();
}

// Storing the sprite and telling the scene about it are separate steps: put_sprite fills the
// shared store, the two track calls note what a running scene has to undo. No image is loaded;
// only its name is noted, so id 7 gives "IMG7".
Value make_sprite(Interpreter& in, std::vector<Value>&& args) {
    SpriteRecord sprite;
    sprite.state.id = static_cast<std::uint16_t>(args[0].to_i64());
    sprite.tag = "made";
    in.shared().sprites->put_sprite(sprite);
    in.track_scene_sprite(sprite.state.id);
    in.track_scene_image("IMG" + std::to_string(sprite.state.id));
    return Value();
}

// The statements of a source text (the SCENE statement itself is built by hand below, since
// its tree builder comes with the graphics statements).
ast::Block statements(std::string_view source) {
    // Returned by value, so the caller owns the statements after the parsed program is gone.
    return parse_program(source)->statements;
}

// The name is wrapped as a text literal expression, and the empty braces leave the statement's
// remaining field at its default.
ast::Statement scene(std::string name, ast::Block body) {
    return ast::Statement{ast::Scene{ast::Expr(ast::String{std::move(name)}), std::move(body)}, {}};
}

// Keeps the order of the parts and of the statements in each, so definitions must come in an
// earlier part than the calls that need them.
ast::Block joined(std::vector<ast::Block> parts) {
    ast::Block out;
    for (ast::Block& part : parts)
        for (ast::Statement& statement : part) out.push_back(std::move(statement));
    return out;
}

class Scene : public SourceTest {
  protected:
    // The tree is stored in the fixture so that it outlives the run, because the tests go on using
    // the interpreter afterwards. A whole run goes through run_program_to_end, which the test with
    // timers uses; otherwise just the statements are executed.
    void run_tree(ast::Block block, bool whole_run) {
        programs.push_back(std::make_shared<const ast::Program>(ast::Program{std::move(block)}));
        if (whole_run)
            (void)run_program_to_end(*programs.back(), in());
        else
            execute_block(programs.back()->statements, in());
    }

    Scene() {
        with_graphics_channel();
        in().functions().insert(Callable::new_builtin("SETPAL", {"I", "C"}, set_palette_entry));
        in().functions().insert(Callable::new_builtin("MAKESPRITE", {"ID"}, make_sprite));
        in().graphics_bus().mark_screen_initialized();
        in().set_screen_size(640, 480);
    }
};

TEST_F(Scene, UndoesWhatItsBlockSetUp) {
    // Put into the store directly, without the track calls, so no scene counts it as its own.
    SpriteRecord kept;
    kept.state.id = 1;
    kept.tag = "kept";
    in().shared().sprites->put_sprite(kept);
    // Read before the run, as the block overwrites entry 5.
    const std::uint32_t old_color = in().graphics_bus().palette().color(5);
    ast::Block body = statements(
        "X = SETPAL(5, 16711680)\n"
        "X = MAKESPRITE(7)\n"
        "CALL TIMER INNERTICK() EVERY 2 MILLISECONDS AS \"inner\"\n"
        "CALL EVENT HANDLER() AS \"boom\"\n"
        "PRINT \"moves the cursor\"\n"
        "KEPT = 42\n");
    ast::Block before = statements(
        "OUTER = 0\nINNER = 0\n"
        "SUB OUTERTICK\n  OUTER = OUTER + 1\nEND SUB\n"
        "SUB INNERTICK\n  INNER = INNER + 1\nEND SUB\n"
        "SUB HANDLER\nEND SUB\n"
        "CALL TIMER OUTERTICK() EVERY 2 MILLISECONDS AS \"outer\"\n");
    // Both counters are noted right after the scene, then the loop waits for three more outer
    // ticks. An inner timer still alive would tick at the same 2 ms pace and show up in INNER. The
    // limit of 1000 rounds makes a dead outer timer fail the test instead of hanging it.
    ast::Block after = statements(
        "INNERAFTER = INNER\n"
        "OUTERAFTER = OUTER\n"
        "WAITED = 0\n"
        "WHILE OUTER < OUTERAFTER + 3 AND WAITED < 1000\n  DELAY 2\n  WAITED = WAITED + 1\nWEND\n");
    ast::Block level;
    level.push_back(scene("level", std::move(body)));
    {
        // Every request gets the same Ack. The enclosing braces end the answerer before drain()
        // collects the commands.
        RequestAnswerer answerer(*host, [](const gfxproto::GfxCommand&) {
            return gfxproto::GfxEvent(gfxproto::event::Ack{});
        });
        run_tree(joined({std::move(before), std::move(level), std::move(after)}), true);
    }
    EXPECT_TRUE(messages().empty());
    // Variables are not part of a scene; the timer started before it keeps running.
    EXPECT_EQ(global("KEPT"), "42");
    EXPECT_GE(in().get_variable("OUTER").to_i64(), in().get_variable("OUTERAFTER").to_i64() + 3);
    // The timer started inside stopped at END SCENE (one run may have been under way).
    EXPECT_LE(in().get_variable("INNER").to_i64(), in().get_variable("INNERAFTER").to_i64() + 1);
    EXPECT_EQ(in().graphics_bus().palette().color(5), old_color);
    EXPECT_EQ(in().shared().sprites->clone_sprites().size(), 1u);
    EXPECT_EQ(in().text_state(0).cursor_y, 0);
    EXPECT_FALSE(in().shared().events->get_handler("boom").has_value());

    const auto commands = drain();
    EXPECT_EQ(sent<gfxproto::SceneSnapshot>(commands).size(), 1u);
    EXPECT_EQ(sent<gfxproto::SceneRestore>(commands).size(), 1u);
    const auto disabled = sent<gfxproto::DisableSprite>(commands);
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].id, 7);
    const auto freed = sent<gfxproto::FreeTexture>(commands);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0].name, "IMG7");
    // Only the changed palette entry goes back to the engine, as red, green, blue, alpha.
    const auto palette = sent<gfxproto::SetPalette>(commands);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette[0].index, 5);
    EXPECT_EQ(palette[0].r, (old_color >> 16) & 0xff);
    EXPECT_EQ(palette[0].b, old_color & 0xff);
    // The colour is unsigned and 32 bits wide, so the shift alone leaves the alpha byte.
    EXPECT_EQ(palette[0].a, old_color >> 24);
    // Every sprite of the restored world is sent again.
    const auto resent = sent<gfxproto::SetSprite>(commands);
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].id, 1);
    EXPECT_EQ(sent<gfxproto::EnableSprite>(commands).size(), 1u);
}

// The inner scene ends first, so sprite 2 is disabled before sprite 1. Exactly two commands means
// the outer scene does not disable sprite 2 a second time.
TEST_F(Scene, NestedScenesUndoOnlyTheirOwnRecords) {
    ast::Block inner;
    inner.push_back(scene("inner", statements("X = MAKESPRITE(2)")));
    ast::Block outer;
    outer.push_back(scene("outer", joined({statements("X = MAKESPRITE(1)"), std::move(inner),
                                           statements("AFTERINNER = 1")})));
    run_tree(std::move(outer), false);
    const auto disabled = sent<gfxproto::DisableSprite>(drain());
    ASSERT_EQ(disabled.size(), 2u);
    EXPECT_EQ(disabled[0].id, 2);
    EXPECT_EQ(disabled[1].id, 1);
    EXPECT_EQ(global("AFTERINNER"), "1");
}

// EXIT SUB leaves the scene after sprite 3 is made, so sprite 5 never exists. Sprite 4 is made
// once the SUB has returned; if the scene were still open or its records lingered, more than one
// sprite could be disabled.
TEST_F(Scene, StillEndsWhenItsBlockIsLeftEarly) {
    ast::Block body;
    body.push_back(scene("s", statements("X = MAKESPRITE(3)\nEXIT SUB\nX = MAKESPRITE(5)")));
    ast::Block program = statements("X = 0");
    // The SUB is built by hand because its body holds a scene node, which statements() is not used
    // to produce here.
    program.push_back(ast::Statement{ast::SubDef{ast::Name("INSIDE"), {}, std::move(body)}, {}});
    run_tree(joined({std::move(program), statements("CALL INSIDE()\nX = MAKESPRITE(4)")}), false);
    const auto commands = drain();
    const auto disabled = sent<gfxproto::DisableSprite>(commands);
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].id, 3);
    EXPECT_EQ(sent<gfxproto::SceneRestore>(commands).size(), 1u);
}

}  // namespace
}  // namespace velto::core::test
