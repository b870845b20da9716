// Tests that need a display skip without one, except on CI (CI=true), where they fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "veltogfx/window/window.hpp"

namespace velto::gfx::test {

inline bool on_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace velto::gfx::test

#define VELTO_REQUIRE_DISPLAY()                                              \
    do {                                                                     \
        if (!::velto::gfx::window::display_available()) {                    \
            if (::velto::gfx::test::on_ci()) {                               \
                FAIL() << "no display: GPU and window tests must run on CI"; \
            }                                                                \
            GTEST_SKIP() << "no display";                                    \
        }                                                                    \
    } while (0)
