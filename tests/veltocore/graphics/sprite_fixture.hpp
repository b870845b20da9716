// Sprite statements as programs on a scripted host and a real sprite world: what the world holds
// afterwards, the commands that reached the host, and the reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics_fixture.hpp"
#include "veltobase/debug_text.hpp"

namespace velto::core::testing {

class SpriteTest : public GraphicsTest {
  protected:
    SpriteWorld& world() { return *in().shared().sprites; }
    PatternRuntime& patterns() { return *in().shared().patterns; }

    // A networked run in the slot, on an in-memory multiplayer state.
    void networked(std::uint8_t slot) {
        net = std::make_shared<NetState>();
        InterpreterOptions options;
        options.system = sink;
        options.graphics_channel = channel;
        interpreter = Interpreter::create_networked(net, slot, std::move(options));
    }

    // The last SetSprite the program sent.
    gfxproto::SetSprite last_set_sprite(std::string_view source) {
        const std::vector<gfxproto::SetSprite> all = draw_of<gfxproto::SetSprite>(source);
        if (all.empty()) {
            ADD_FAILURE() << "no SetSprite for " << source;
            return {};
        }
        return all.back();
    }

    // Statements run one batch after another on the same interpreter, as a routine body does,
    // on a screen taken as made (the end of a whole run ends the interpreter, so `run` serves
    // once): the kind names of what the batch sent.
    std::vector<std::string> then(std::string_view source) {
        in().graphics_bus().mark_screen_initialized();
        host.forget();
        run_block(source);
        return host.kinds();
    }

    std::shared_ptr<NetState> net;
};

// Commands compared by their diagnostic text, so that a mismatch shows every field.
inline std::string text_of(const gfxproto::GfxCommand& command) {
    return debug_text(command);
}

}  // namespace velto::core::testing
