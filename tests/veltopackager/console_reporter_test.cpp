// The package command's console lines: prefixes, streams, messages passed through unchanged.
#include "veltopackager/console_reporter.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace velto::packager {
namespace {

// Reads back through the handle that was written to. C requires a flush or a change of position
// between writing and reading one stream, and the rewind also starts the text at its first byte.
// Call it once the writing is over, as it moves the shared position.
std::string contents(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
    return text;
}

// Two temporary files, so a test can tell which stream a line went to. They vanish when closed.
// The struct owns both handles, and a copy would close them a second time.
struct Streams {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
};

TEST(ConsoleReporter, EachOperationWritesOneLineOnItsStream) {
    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*call)(ConsoleReporter&, std::string_view);
        std::string message;
        std::string out;
        std::string err;
    };
    auto step = [](ConsoleReporter& r, std::string_view t) { r.step(t); };
    auto warn = [](ConsoleReporter& r, std::string_view t) { r.warn(t); };
    auto done = [](ConsoleReporter& r, std::string_view t) { r.done(t); };
    // The word in the last case is split into two literals because a hex escape takes in all hex
    // digits that follow it, and "be" would be read as part of \x9C.
    const std::vector<Case> cases = {
        {step, "Packaging for linux", "\xC2\xBB Packaging for linux\n", ""},
        {done, "linux package ready", "\xE2\x9C\x93 linux package ready\n", ""},
        {warn, "skipped macos: not yet", "", "warning: skipped macos: not yet\n"},
        // Empty messages keep the prefix with its space.
        {step, "", "\xC2\xBB \n", ""},
        {warn, "", "", "warning: \n"},
        {done, "", "\xE2\x9C\x93 \n", ""},
        // Line feeds inside and at the end are kept; one more ends the line.
        {step, "one\ntwo", "\xC2\xBB one\ntwo\n", ""},
        {done, "ends\n", "\xE2\x9C\x93 ends\n\n", ""},
        // Text outside ASCII goes out as its UTF-8 bytes.
        {warn,
         "\xC3\x9C"
         "ber",
         "",
         "warning: \xC3\x9C"
         "ber\n"},
    };
    for (const Case& c : cases) {
        // Declared before the reporter, so the files are closed only after the reporter is gone. A
        // new pair for each case keeps earlier lines out of the comparison.
        Streams streams;
        ConsoleReporter reporter(streams.out, streams.err);
        c.call(reporter, c.message);
        EXPECT_EQ(contents(streams.out), c.out) << c.message;
        EXPECT_EQ(contents(streams.err), c.err) << c.message;
    }
}

TEST(ConsoleReporter, ProgressWritesNothing) {
    Streams streams;
    ConsoleReporter reporter(streams.out, streams.err);
    for (std::uint8_t percent : {0, 50, 100}) reporter.progress(percent);
    EXPECT_EQ(contents(streams.out), "");
    EXPECT_EQ(contents(streams.err), "");
}

TEST(ConsoleReporter, LinesOfConcurrentCallsNeverMix) {
    Streams streams;
    ConsoleReporter reporter(streams.out, streams.err);
    const std::string long_text(5000, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // All four threads share one reporter. The long text leaves more room for another
            // thread to cut in if a line were written in pieces.
            for (int i = 0; i < 50; ++i) reporter.step(long_text);
        });
    for (auto& thread : threads) thread.join();
    const std::string out = contents(streams.out);
    const std::string line = "\xC2\xBB " + long_text + "\n";
    // A line has 2 + 1 + 5000 + 1 = 5004 bytes, and 4 threads write 50 each. With the total known
    // to be exact, the loop can step from line to line and compare whole lines.
    ASSERT_EQ(out.size(), line.size() * 200);
    for (std::size_t at = 0; at < out.size(); at += line.size())
        ASSERT_EQ(out.compare(at, line.size(), line), 0) << "at " << at;
}

}  // namespace
}  // namespace velto::packager
