// BEGIN SCENE ... END SCENE: what the block creates is removed and what it changed is put back.
#include "../eval/source_fixture.hpp"

namespace velto::core::test {
namespace {

// Stand-ins for the graphics statements that a scene undoes: a palette entry and a sprite.
Value set_palette_entry(Interpreter& in, std::vector<Value>&& args) {
    // The casts keep the low 8 bits of the index and the low 32 bits of the colour, so index 256
    // from a script would change entry 0.
    in.graphics_bus().palette().set_color(static_cast<std::uint8_t>(args[0].to_i64()),
                                          static_cast<std::uint32_t>(args[1].to_i64()));
    return Value();
}

Value make_sprite(Interpreter& in, std::vector<Value>&& args) {
    // The id is narrowed to 16 bits once, so the sprite, its scene record and the image name all
    // use the same number.
    const auto id = static_cast<std::uint16_t>(args[0].to_i64());
    in.shared().sprites->create_sprite(id, 0, 0, "HERO", std::nullopt);
    // The sprite and the image are recorded separately. The sprite draws with HERO, so a
    // FreeTexture for IMG7 can only come from the image record.
    in.track_scene_sprite(id);
    in.track_scene_image("IMG" + std::to_string(id));
    return Value();
}

class Scene : public SourceTest {
  protected:
    Scene() {
        with_graphics_channel();
        // Both builtins must be registered before a script runs. The scripts call them as
        // expressions, X = SETPAL(...), and the empty result lands in X.
        in().functions().insert(Callable::new_builtin("SETPAL", {"I", "C"}, set_palette_entry));
        in().functions().insert(Callable::new_builtin("MAKESPRITE", {"ID"}, make_sprite));
        // The screen state is set up by hand because the scripts below contain no statement that
        // opens a screen.
        in().graphics_bus().mark_screen_initialized();
        in().drawing().set_screen_size(640, 480);
    }
};

TEST_F(Scene, UndoesWhatItsBlockSetUp) {
    // This sprite exists before the scene begins, so END SCENE has to leave it in place at 10, 20.
    in().shared().sprites->create_sprite(1, 10, 20, "KEPT", std::nullopt);
    // The colour is read before the run, so the test does not depend on what the default palette
    // holds.
    const std::uint32_t old_color = in().graphics_bus().palette().color(5);
    {
        // Each request made during the run gets a plain Ack. The braces end the answerer before
        // the checks start.
        RequestAnswerer answerer(*host, [](const gfxproto::GfxCommand&) {
            return gfxproto::GfxEvent(gfxproto::event::Ack{});
        });
        // 16711680 is 0xFF0000. Both counters are sampled right after END SCENE. The loop then
        // waits for three more outer ticks, which gives the inner timer the same time to show that
        // it is still running, and gives up after 1000 turns.
        run("OUTER = 0\nINNER = 0\n"
            "SUB OUTERTICK\n  OUTER = OUTER + 1\nEND SUB\n"
            "SUB INNERTICK\n  INNER = INNER + 1\nEND SUB\n"
            "SUB HANDLER\nEND SUB\n"
            "CALL TIMER OUTERTICK() EVERY 2 MILLISECONDS AS \"outer\"\n"
            "BEGIN SCENE \"level\"\n"
            "  X = SETPAL(5, 16711680)\n"
            "  X = MAKESPRITE(7)\n"
            "  CALL TIMER INNERTICK() EVERY 2 MILLISECONDS AS \"inner\"\n"
            "  CALL EVENT HANDLER() AS \"boom\"\n"
            "  PRINT \"moves the cursor\"\n"
            "  KEPT = 42\n"
            "END SCENE\n"
            "INNERAFTER = INNER\n"
            "OUTERAFTER = OUTER\n"
            "WAITED = 0\n"
            "WHILE OUTER < OUTERAFTER + 3 AND WAITED < 1000\n"
            "  DELAY 2\n"
            "  WAITED = WAITED + 1\n"
            "WEND\n");
    }
    EXPECT_TRUE(messages().empty());
    // Variables are not part of a scene; the timer started before it keeps running.
    EXPECT_EQ(global("KEPT"), "42");
    // This also proves that the loop ended because of the ticks: at the limit of 1000 turns, OUTER
    // could still be short of the three.
    EXPECT_GE(in().get_variable("OUTER").to_i64(), in().get_variable("OUTERAFTER").to_i64() + 3);
    // The timer started inside stopped at END SCENE (one run may have been under way).
    EXPECT_LE(in().get_variable("INNER").to_i64(), in().get_variable("INNERAFTER").to_i64() + 1);
    EXPECT_EQ(in().graphics_bus().palette().color(5), old_color);
    EXPECT_EQ(in().shared().sprites->sprite_count(), 1u);
    // Nothing is printed before the scene, so row 0 is the position to return to after the PRINT
    // inside it.
    EXPECT_EQ(in().drawing().text_state(0).cursor_y, 0);
    EXPECT_FALSE(in().schedule().events.get_handler("boom").has_value());

    const auto commands = drain();
    EXPECT_EQ(sent<gfxproto::SceneSnapshot>(commands).size(), 1u);
    EXPECT_EQ(sent<gfxproto::SceneRestore>(commands).size(), 1u);
    const auto disabled = sent<gfxproto::DisableSprite>(commands);
    // Only sprite 7 is switched off; sprite 1 belongs to the state before the scene.
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].id, 7);
    const auto freed = sent<gfxproto::FreeTexture>(commands);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0].name, "IMG7");
    // Only the changed palette entry goes back to the engine, as red, green, blue, alpha.
    const auto palette = sent<gfxproto::SetPalette>(commands);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette[0].index, 5);
    // A colour packs alpha in the top byte, then red, green and blue. 0xFF0000 would give r 255
    // and b 0 here, so the scene's own colour would be told apart from a different old one.
    EXPECT_EQ(palette[0].r, (old_color >> 16) & 0xff);
    EXPECT_EQ(palette[0].b, old_color & 0xff);
    EXPECT_EQ(palette[0].a, old_color >> 24);
    // Every sprite of the restored world is sent again.
    const auto resent = sent<gfxproto::SetSprite>(commands);
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].id, 1);
    EXPECT_EQ(resent[0].texture, "KEPT");
    EXPECT_EQ(std::pair(resent[0].x, resent[0].y), std::pair(10.0f, 20.0f));
    EXPECT_EQ(sent<gfxproto::EnableSprite>(commands).size(), 1u);
}

TEST_F(Scene, NestedScenesUndoOnlyTheirOwnRecords) {
    run_block(
        "BEGIN SCENE \"outer\"\n"
        "  X = MAKESPRITE(1)\n"
        "  BEGIN SCENE \"inner\"\n"
        "    X = MAKESPRITE(2)\n"
        "  END SCENE\n"
        "  AFTERINNER = 1\n"
        "END SCENE\n");
    const auto disabled = sent<gfxproto::DisableSprite>(drain());
    ASSERT_EQ(disabled.size(), 2u);
    // The inner END SCENE removes sprite 2 first, then the outer one removes sprite 1, each
    // exactly once.
    EXPECT_EQ(disabled[0].id, 2);
    EXPECT_EQ(disabled[1].id, 1);
    // Execution carries on inside the outer block after the inner scene has ended.
    EXPECT_EQ(global("AFTERINNER"), "1");
}

TEST_F(Scene, StillEndsWhenItsBlockIsLeftEarly) {
    // EXIT SUB skips both MAKESPRITE(5) and the END SCENE line, so the scene has to be closed
    // while the sub is being left. Sprite 4 is made after that, outside any scene.
    run_block(
        "SUB INSIDE\n"
        "  BEGIN SCENE \"s\"\n"
        "    X = MAKESPRITE(3)\n"
        "    EXIT SUB\n"
        "    X = MAKESPRITE(5)\n"
        "  END SCENE\n"
        "END SUB\n"
        "CALL INSIDE()\n"
        "X = MAKESPRITE(4)\n");
    const auto commands = drain();
    const auto disabled = sent<gfxproto::DisableSprite>(commands);
    // Sprite 4 must not appear: a record made with no scene open is not undone.
    ASSERT_EQ(disabled.size(), 1u);
    EXPECT_EQ(disabled[0].id, 3);
    EXPECT_EQ(sent<gfxproto::SceneRestore>(commands).size(), 1u);
}

}  // namespace
}  // namespace velto::core::test
