/*
 * Runs Base64 encoding and UTF-8 validation over tables of byte strings and compares each result
 * with the expected one. The encoder is also called through base64_of, which accepts either bytes
 * or a read error. The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include "veltocache/base64.hpp"
#include "veltocore/files/file_access.hpp"
#include "veltobase/utf8.hpp"

namespace velto::core {
namespace {

// Input lengths cover each remainder modulo three: one spare byte ends in "==", two in "=", none
// without padding. The bytes FB FF split into the six-bit values 62, 63 and 60, which gives "+/8="
// and so covers both symbols of the alphabet.
TEST(Base64, EncodesTheStandardVectorsWithPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
        {std::string(60, '\0'), std::string(80, 'A')},
    };
    for (const auto& [plain, encoded] : cases) {
        const Bytes bytes(plain.begin(), plain.end());
        EXPECT_EQ(cache::base64_encode(bytes), encoded) << plain;
    }
}

// An error goes through with its text unchanged, so a caller can chain a read and the encoding
// without checking in between.
TEST(Base64, PassesReadErrorsOn) {
    EXPECT_EQ(cache::base64_of(Error{"Cannot read 'x': gone"}).error(), "Cannot read 'x': gone");
    EXPECT_EQ(*cache::base64_of(Bytes{'h', 'i'}), "aGk=");
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
    // Thirteen is eight plus five, so the bytes added to this run are met after a full block and a
    // partial one.
    const std::string ascii_run(13, 'a');  // longer than one eight-byte block
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii text", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", true},  // é € 🎮
        {"\xF4\x8F\xBF\xBF", true},                           // U+10FFFF
        {"\x80", false},                                      // lone continuation byte
        {"\xC0\x80", false},                                  // overlong NUL
        {"\xE0\x80\x80", false},                              // overlong
        {"\xED\xA0\x80", false},                              // surrogate
        {"\xF4\x90\x80\x80", false},                          // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x82", false},          // cut short
        {"\xE2\x28\xA1", false},      // bad continuation
        {ascii_run + "\xC3", false},  // cut after the fast path
        {ascii_run + "\xC3\xA9", true},
    };
    for (const auto& [text, valid] : cases) {
        // PrintToString escapes unprintable bytes, which keeps a failure message readable for
        // malformed input.
        EXPECT_EQ(is_valid_utf8(text), valid) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace velto::core
