/*
 * Checks that a Result carries either a value or an error and passes errors up, and that case
 * mapping follows full Unicode rules.
 */
#include <gtest/gtest.h>

#include "veltobase/result.hpp"
#include "veltobase/unicode_case.hpp"

namespace velto {
namespace {

Result<int> half(int n) {
    if (n % 2) return make_error("odd number");
    return n / 2;
}

Status quarter(int n, int& out) {
    auto h = half(n);
    // On an error this returns from quarter at once, so the dereference below it sees only a value
    // and out is written only when both halvings succeed.
    VELTO_TRY(h);
    auto q = half(*h);
    VELTO_TRY(q);
    out = *q;
    return ok_status();
}

TEST(Result, ValueOrErrorAndPropagation) {
    EXPECT_EQ(*half(8), 4);
    EXPECT_EQ(half(3).error(), "odd number");
    EXPECT_EQ(half(3).value_or(-1), -1);
    int out = 0;
    EXPECT_TRUE(quarter(8, out).ok());
    EXPECT_EQ(out, 2);
    // 6 halves to 3, and the second halving fails on the odd 3.
    auto failed = quarter(6, out);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "odd number");
}

TEST(UnicodeCase, FullMappingBeyondAscii) {
    // One letter becomes two here, so a result can have more characters than its input.
    EXPECT_EQ(unicode::to_upper("straße"), "STRASSE");
    EXPECT_EQ(unicode::to_upper("abc_1$"), "ABC_1$");
    EXPECT_EQ(unicode::to_lower("ÄGL"), "ägl");
    EXPECT_EQ(unicode::to_lower("DX12"), "dx12");
    EXPECT_EQ(unicode::to_lower("ΟΔΟΣ"), "οδος");  // root locale: final sigma handled by ICU
}

}  // namespace
}  // namespace velto
