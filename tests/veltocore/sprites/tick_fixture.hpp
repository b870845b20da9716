// An interpreter whose runtime ticks a test runs one by one: PATTERN blocks and SUBs come from
// BASIC source, behaviours are defined on the sprite world directly, and every graphics command
// a tick sends is captured on the channel's host end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "../eval/source_fixture.hpp"
#include "veltocore/sprites/frame_tick.hpp"
#include "veltocore/sprites/pattern_advance.hpp"
#include "veltocore/sprites/pattern_runtime.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core::test {

namespace vv = gfxproto::variant_value;
namespace bcmd = gfxproto::behavior;

inline gfxproto::VariantValue fixed(double v) {
    return vv::Fixed{v};
}

class TickTest : public SourceTest {
  protected:
    TickTest() { with_graphics_channel(); }

    PatternRuntime& patterns() { return *in().shared().patterns; }
    SpriteWorld& world() { return *in().shared().sprites; }

    // Runs the source's statements; its PATTERN blocks are stored as the PATTERN statement
    // stores them.
    void load(std::string_view source) {
        programs.push_back(parse_program(source));
        for (const ast::Statement& statement : programs.back()->statements) {
            if (const auto* pattern = statement.kind.get_if<ast::PatternDef>())
                patterns().define_pattern(pattern_definition(*pattern));
            else
                execute_statement(statement, in());
        }
    }

    void sprite(std::uint16_t id, double x = 0, double y = 0) {
        world().create_sprite(id, x, y, "", std::nullopt);
        world().set_visible(id, true);
    }
    void behavior(const std::string& name, std::vector<gfxproto::BehaviorCmd> commands) {
        world().define_behavior(name, std::move(commands), {});
    }
    void moving(const std::string& name, double vx) {
        behavior(name, {bcmd::Velocity{fixed(vx), fixed(0)}});
    }
    void run_pattern(std::uint16_t id, std::string_view name) {
        patterns().set_sprite_pattern(id, name);
    }

    // One tick on the tick's own context; gives the commands it sent.
    std::vector<gfxproto::GfxCommand> tick(bool primary = true) {
        if (!context) context = in().fork_context();
        frame_tick(*context, primary);
        return drain();
    }
    // Several ticks; gives every command they sent.
    std::vector<gfxproto::GfxCommand> ticks(int count) {
        std::vector<gfxproto::GfxCommand> all;
        for (int i = 0; i < count; ++i)
            for (auto& command : tick()) all.push_back(std::move(command));
        return all;
    }

    template <typename Command>
    std::size_t count(const std::vector<gfxproto::GfxCommand>& commands) {
        return sent<Command>(commands).size();
    }
    std::uint64_t fired(std::string_view event) { return in().schedule().events.fire_count(event); }
    double x_of(std::uint16_t id) { return world().get_sprite(id)->x; }

    // Waits (without a deadline that a test asserts) until the global holds the text.
    bool eventually(std::string_view name, std::string_view text) {
        for (int i = 0; i < 5000; ++i) {
            if (global(name) == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::shared_ptr<Interpreter> context;
};

}  // namespace velto::core::test
