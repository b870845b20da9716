// Debian's prebuilt Protocol Buffers library crashes under ThreadSanitizer as soon as map fields
// are reached through reflection (a plain program with one AddMessage on a map field shows it),
// so the wire-form tests that reach map fields skip themselves in ThreadSanitizer builds. The
// channel tests, which are what that build is for, still run.
#pragma once

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#define VELTO_SKIP_WIRE_TESTS_UNDER_TSAN() \
    GTEST_SKIP() << "the system protobuf library does not run under ThreadSanitizer"
#else
#define VELTO_SKIP_WIRE_TESTS_UNDER_TSAN() (void)0
#endif
