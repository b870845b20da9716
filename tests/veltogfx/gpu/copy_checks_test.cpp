// Bounds and length checks of uploads and copies (no display needed).
#include "veltogfx/gpu/copy_checks.hpp"

#include <gtest/gtest.h>

namespace velto::gfx::gpu::detail {
namespace {

// An empty result from check_copy_rect means the rectangle is accepted. A zero-sized copy may
// start right on the far corner at 4, 4, while a second layer is refused. With x at UINT32_MAX and
// width 2, a 32-bit sum would wrap to 1 and look as if it fitted.
TEST(CopyRectCheck, RectanglesMustLieInTheTexture) {
    struct Case {
        Origin3d origin;
        Extent3d size;
        bool ok;
    };
    const Case cases[] = {
        {{0, 0, 0}, {4, 4, 1}, true},  {{3, 3, 0}, {1, 1, 1}, true},
        {{3, 0, 0}, {2, 1, 1}, false}, {{0, 4, 0}, {1, 1, 1}, false},
        {{4, 4, 0}, {0, 0, 1}, true},  {{0, 0, 1}, {1, 1, 1}, false},
        {{0, 0, 0}, {1, 1, 2}, false}, {{UINT32_MAX, 0, 0}, {2, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.origin.x) + "," + std::to_string(c.origin.y) + " " +
                     std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        EXPECT_EQ(!check_copy_rect(4, 4, c.origin, c.size).has_value(), c.ok);
    }
}

// The bytes required are bytes_per_row for every row but the last, plus the texels of the last row
// at 4 bytes each, without the offset. Two rows of two texels at 12 bytes per row need 12 + 8 =
// 20, so 19 bytes fail. With 24 bytes and an offset of 8, 16 are left, which is just enough for
// tight rows.
TEST(LinearLayoutCheck, DataMustHoldEveryRow) {
    struct Case {
        const char* name;
        std::uint64_t data_size;
        TexelCopyBufferLayout layout;
        Extent3d size;
        bool aligned;
        std::uint64_t required;  // 0 when the check must fail
    };
    const Case cases[] = {
        {"tight rows", 32, {0, 8, 2}, {2, 2, 1}, false, 16},
        {"last row needs only its texels", 20, {0, 12, 2}, {2, 2, 1}, false, 20},
        {"one byte short", 19, {0, 12, 2}, {2, 2, 1}, false, 0},
        {"offset counts", 24, {8, 8, 2}, {2, 2, 1}, false, 16},
        {"offset past the data", 4, {8, std::nullopt, std::nullopt}, {1, 1, 1}, false, 0},
        {"rows shorter than the copy", 64, {0, 4, 2}, {2, 2, 1}, false, 0},
        {"several rows need bytes_per_row",
         64,
         {0, std::nullopt, std::nullopt},
         {2, 2, 1},
         false,
         0},
        {"one row needs none", 8, {0, std::nullopt, std::nullopt}, {2, 1, 1}, false, 8},
        {"read-back rows must be aligned", 1024, {0, 16, 4}, {4, 4, 1}, true, 0},
        {"aligned read-back", 256 * 3 + 16, {0, 256, 4}, {4, 4, 1}, true, 256 * 3 + 16},
        {"rows_per_image below the height", 64, {0, 8, 1}, {2, 2, 1}, false, 0},
        {"misaligned offset", 64, {2, 8, 2}, {2, 2, 1}, false, 0},
        {"huge rows do not wrap", 64, {0, 0xFFFFFF00u, 2}, {2, 2, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = check_linear_layout(c.data_size, c.layout, c.size, c.aligned);
        if (c.required == 0) {
            EXPECT_FALSE(result.ok());
        } else {
            // A failed result holds no layout to read, so the test must stop here before the next
            // line dereferences it.
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(result->required_bytes, c.required);
        }
    }
}

}  // namespace
}  // namespace velto::gfx::gpu::detail
