// Tests that need a display skip without one, except on CI (CI=true), where they fail. Each
// test process that needs one draws on a display of its own (private_display.hpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "private_display.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::test {

inline bool on_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Unsets an environment variable for its scope (DISPLAY, to run as without a display).
class UnsetEnv {
  public:
    explicit UnsetEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
        unsetenv(name);
    }
    ~UnsetEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
    }
    UnsetEnv(const UnsetEnv&) = delete;
    UnsetEnv& operator=(const UnsetEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace velto::gfx::test

#define VELTO_REQUIRE_DISPLAY()                                              \
    do {                                                                     \
        ::velto::gfx::test::PrivateDisplay::use();                           \
        if (!::velto::gfx::window::display_available()) {                    \
            if (::velto::gfx::test::on_ci()) {                               \
                FAIL() << "no display: GPU and window tests must run on CI"; \
            }                                                                \
            GTEST_SKIP() << "no display";                                    \
        }                                                                    \
    } while (0)
