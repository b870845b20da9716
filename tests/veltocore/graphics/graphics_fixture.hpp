// Runs Velto BASIC source on an interpreter whose graphics channel ends in a ScriptedGraphicsHost,
// for the tests of the graphics statements. The input state is process-wide: it is cleared
// before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../eval/source_fixture.hpp"
#include "scripted_host.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core::testing {

namespace ev = gfxproto::event;

class GraphicsTest : public test::SourceTest {
  protected:
    GraphicsTest() {
        clear_input();
        channel = host.channel();
    }
    ~GraphicsTest() override { clear_input(); }

    static void clear_input() {
        reset_input_state();
        input_state().set_screen_size(0, 0);
    }

    // Runs the program and gives what it sent after the default screen (its CreateWindow and
    // palette file, if any, are left out).
    std::vector<gfxproto::GfxCommand> draw(std::string_view source) {
        run(source);
        std::vector<gfxproto::GfxCommand> out = host.commands();
        if (!out.empty() && std::holds_alternative<gfxproto::CreateWindow>(out.front()))
            out.erase(out.begin());
        return out;
    }

    // The commands of one kind that the program sent.
    template <typename Command>
    std::vector<Command> draw_of(std::string_view source) {
        std::vector<Command> out;
        for (const gfxproto::GfxCommand& command : draw(source))
            if (const auto* match = std::get_if<Command>(&command)) out.push_back(*match);
        return out;
    }

    // The kind names of what the program sent after the default screen.
    std::vector<std::string> kinds_of(std::string_view source) {
        std::vector<std::string> out;
        for (const gfxproto::GfxCommand& command : draw(source))
            out.emplace_back(command.kind_name());
        return out;
    }

    // The reports as "KEYWORD: message | hint".
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const ErrorReport& report : sink->reports())
            out.push_back(report.keyword.value_or("") + ": " + report.message +
                          (report.hint ? " | " + *report.hint : ""));
        return out;
    }

    ScriptedGraphicsHost host;
};

// Floats compared within a small tolerance (rotations go through sin and cos).
inline ::testing::AssertionResult near(float actual, float expected) {
    if (std::fabs(actual - expected) <= 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

}  // namespace velto::core::testing
