// Bouncing sprites, from BASIC source through the runtime tick: a solid sprite with BBOUNCE in a
// solid enclosure goes back and forth between the walls, whichever behaviour moves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tick_fixture.hpp"

namespace velto::core::test {
namespace {

class SpriteBounce : public TickTest {};

TEST_F(SpriteBounce, ASpriteBouncesBetweenTheWallsOfItsEnclosure) {
    // The enclosure is 200 x 100 and the sprite a 32 x 32 box: it may stand at x from 0 to 168
    // and y from 0 to 68.
    struct Case {
        const char* what;
        std::string motion;
    };
    const Case cases[] = {
        {"velocity", "BVELOCITY 3, 2\n"},
        {"impulse", "BIMPULSE 3, 2\n"},
        {"velocity and impulse", "BVELOCITY 3, 0\nBIMPULSE 0, 2\n"},
        {"two velocities", "BVELOCITY 1, 2\nBVELOCITY 2, 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        interpreter.reset();
        context.reset();
        sink = std::make_shared<RecordingSystemSink>();
        in().graphics_bus().mark_screen_initialized();
        load("BEHAVIOR \"ball\"\n" + c.motion +
             "BBOUNCE 1, 1\nEND BEHAVIOR\n"
             "BOUNDARY ADD \"box\", (0, 0)-(200, 100) SOLID ENCLOSURE\n"
             "SET SPRITE 1, 50, 30, \"ball\" SOLID\nSET SPRITE 1 BEHAVIOR \"ball\"\n");
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        // A sprite may stand at a wall for the tick of its bounce and the one before (when it
        // just reached the wall); it never stays there longer.
        int stuck = 0;
        double x[2] = {-1, -2}, y[2] = {-1, -2};
        for (int i = 0; i < 400; ++i) {
            (void)tick();
            const SpriteRecord sprite = *world().get_sprite(1);
            if ((sprite.x == x[0] && x[0] == x[1]) || (sprite.y == y[0] && y[0] == y[1])) ++stuck;
            x[1] = x[0];
            x[0] = sprite.x;
            y[1] = y[0];
            y[0] = sprite.y;
            left = std::min(left, sprite.x);
            right = std::max(right, sprite.x);
            top = std::min(top, sprite.y);
            bottom = std::max(bottom, sprite.y);
        }
        EXPECT_EQ(stuck, 0);
        EXPECT_LE(left, 3.0);
        EXPECT_GE(right, 165.0);
        EXPECT_LE(top, 2.0);
        EXPECT_GE(bottom, 66.0);
        EXPECT_TRUE(messages().empty());
    }
}

}  // namespace
}  // namespace velto::core::test
