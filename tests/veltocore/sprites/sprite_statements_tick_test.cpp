// Sprite statements on a BASIC thread while the runtime tick thread steps the same sprites: the
// statements and the tick each take the sprite world's locks one call at a time, so the run
// ends cleanly with the world in one piece (and, under ThreadSanitizer, without a race).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tick_fixture.hpp"

namespace velto::core::test {
namespace {

class SpriteStatementsWhileTicking : public TickTest {};

TEST_F(SpriteStatementsWhileTicking, AThreadChangesSpritesTheTickMoves) {
    patterns().start_tick_thread(in().fork_context());
    std::atomic<bool> running{true};
    std::thread drainer([&] {
        while (running.load()) {
            (void)drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    programs.push_back(
        parse_program("BEHAVIOR \"drift\"\nBVELOCITY 1, 1\nBBLINK 2\nEND BEHAVIOR\n"
                      "PATTERN \"walk\"\nSHOW\nHIDE\nEND PATTERN\n"
                      "DONE = 0\n"
                      "SUB Mover()\n"
                      "  FOR i = 1 TO 300\n"
                      "    s = i MOD 10\n"
                      "    SET SPRITE s, i, i, \"hero\" ALPHA(0.5) SOLID\n"
                      "    MOVE SPRITE s, 5, 5\n"
                      "    SET SPRITE s BEHAVIOR \"drift\" LAYER 1\n"
                      "    EMITPARTICLE i, i, \"spark\", \"fx\", \"walk\", 3\n"
                      "    SET SPRITE s BEHAVIOR NONE\n"
                      "    SET SPRITE s PATTERN \"walk\"\n"
                      "    SPRITE s RESET\n"
                      "    HIDE SPRITE s\n"
                      "  NEXT\n"
                      "  DONE = 1\n"
                      "END SUB\n"
                      "CALL THREAD Mover() AS \"m\"\n"
                      "DO\n  YIELD\nLOOP UNTIL DONE = 1\nEND\n"));
    bool clean = false;
    {
        RequestAnswerer answerer(*host, [](const gfxproto::GfxCommand&) -> gfxproto::GfxEvent {
            return gfxproto::event::Ready{640u, 480u, false, std::nullopt};
        });
        clean = run_program_to_end(*programs.back(), in());
    }
    running = false;
    drainer.join();
    EXPECT_TRUE(clean);
    EXPECT_TRUE(messages().empty());
    for (std::uint16_t id = 0; id < 10; ++id) {
        const std::optional<SpriteRecord> sprite = world().get_sprite(id);
        ASSERT_TRUE(sprite) << id;
        EXPECT_TRUE(sprite->behavior_names.empty()) << id;
        EXPECT_EQ(sprite->image, "HERO") << id;
    }
}

}  // namespace
}  // namespace velto::core::test
