// Drawing into textures, read back: clears, orientation, blending, uploads, uniform blocks and
// queue writes between draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gpu_fixture.hpp"

namespace velto::gfx::gpu::test {
namespace {

using Rgba = std::array<int, 4>;

// Pixels are tightly packed rows of four bytes, top row first, and width is that of the whole
// image. In an image 4 wide, texel 1, 2 starts at byte (2 * 4 + 1) * 4 = 36. Nothing is
// range-checked, so x and y must lie inside the image. Channels come back in stored order, which
// is blue first for a BGRA target.
Rgba pixel_at(const Pixels& pixels, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

class DrawingTest : public GpuTest {};
VELTO_ON_EACH_GPU_BACKEND(DrawingTest);

TEST_P(DrawingTest, ClearCoversTheWholeTarget) {
    const Texture target = make_target(4, 4);
    clear(target, {0, 0, 1, 1});
    const Pixels pixels = read_back(target, 4, 4);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel_at(pixels, 4, x, y), (Rgba{0, 0, 255, 255}));
    }
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// The slanted edge from (3, 0) to (-1, 2) passes through (1, 1), so the triangle fills the upper
// half of clip space right up to its corner. A flipped target would show red in rows 2 and 3
// instead of 0 and 1.
TEST_P(DrawingTest, ClipYUpIsTheTopRow) {
    const Texture target = make_target(4, 4);
    // A triangle covering clip y 0 to 1 over the whole width.
    draw_colored(target, {-1, 0, 3, 0, -1, 2}, {1, 0, 0, 1}, std::nullopt);
    const Pixels pixels = read_back(target, 4, 4);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const Rgba expected = y < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0};
            EXPECT_EQ(pixel_at(pixels, 4, x, y), expected) << "texel " << x << ", " << y;
        }
    }
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// Offsets are chosen so that counting from the bottom gives another answer. A viewport at y 1 with
// height 3 covers rows 1 to 3 from the top, but would cover rows 0 to 2 from the bottom. In the
// last case, viewport columns 1 to 3 and scissor columns 0 to 1 share only column 1.
TEST_P(DrawingTest, ViewportAndScissorRectanglesStartAtTheTopLeft) {
    struct Case {
        const char* name;
        std::array<float, 4> viewport;         // x, y, width, height
        std::array<std::uint32_t, 4> scissor;  // x, y, width, height
        std::array<std::uint32_t, 4> covered;  // the texels drawn: x, y, width, height
    };
    const Case cases[] = {
        {"viewport top left", {0, 0, 2, 2}, {0, 0, 4, 4}, {0, 0, 2, 2}},
        {"viewport bottom right", {2, 1, 2, 3}, {0, 0, 4, 4}, {2, 1, 2, 3}},
        {"scissor top row", {0, 0, 4, 4}, {0, 0, 4, 1}, {0, 0, 4, 1}},
        {"scissor inside the viewport", {1, 0, 3, 4}, {0, 2, 2, 2}, {1, 2, 1, 2}},
    };
    const RenderPipeline pipeline = colored_pipeline(std::nullopt);
    const BindGroup group = colored_group(uniform_buffer({1, 1, 1, 1}));
    // One triangle with corners at -1 and 3 contains the whole clip square, so only the viewport
    // and the scissor limit what gets drawn.
    const Buffer vertices = vertex_buffer({-1, -1, 3, -1, -1, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Texture target = make_target(4, 4);
        CommandEncoder encoder = device_->create_command_encoder();
        {
            // The enclosing block destroys the pass before finish() is called on its encoder. The
            // other tests that record a pass by hand keep the same order.
            RenderPass pass = encoder.begin_render_pass(
                {.label = "rects",
                 .color_attachment = {device_->create_view(target), LoadOp::clear}});
            pass.set_viewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3], 0, 1);
            pass.set_scissor_rect(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
            pass.set_pipeline(pipeline);
            pass.set_bind_group(0, group);
            pass.set_vertex_buffer(0, {vertices});
            pass.draw(3);
        }
        const CommandBuffer commands = encoder.finish();
        device_->queue().submit(std::span(&commands, 1));
        const Pixels pixels = read_back(target, 4, 4);
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                const bool inside = x >= c.covered[0] && x < c.covered[0] + c.covered[2] &&
                                    y >= c.covered[1] && y < c.covered[1] + c.covered[3];
                // Alpha alone tells drawn from cleared here, since the draw writes opaque white
                // and the clear leaves alpha at 0.
                EXPECT_EQ(pixel_at(pixels, 4, x, y)[3], inside ? 255 : 0)
                    << "texel " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

TEST_P(DrawingTest, FragmentPositionCountsRowsFromTheTop) {
    TranslatedModule module = colored_module();
    // The fragment source is replaced before the shader module is created from it. Red and green
    // carry the fragment's position divided by the target's size, and blue still reads the uniform
    // block that the bind group supplies.
    set_colored_fragment(module,
                         "void main() { frag = vec4(gl_FragCoord.x / 4.0, gl_FragCoord.y / 4.0, "
                         "u_color.color.b, 1.0); }\n");
    const ShaderModule shader = device_->create_shader_module("position", module);
    const RenderPipeline pipeline = device_->create_render_pipeline(
        {.label = "position",
         .layout = device_->create_pipeline_layout(
             {.label = "position", .bind_group_layouts = {colored_layout()}}),
         .vertex = {shader, "vs_main", {{8, {{VertexFormat::float32x2, 0, 0}}}}},
         .fragment = {shader, "fs_main", {{TextureFormat::rgba8unorm, std::nullopt}}}});
    const Texture target = make_target(4, 4);
    draw_once(target, pipeline, colored_group(uniform_buffer({0, 0, 0, 0})),
              vertex_buffer({-1, -1, 3, -1, -1, 3}), 3, LoadOp::clear);
    const Pixels pixels = read_back(target, 4, 4);
    // Texel centres at (x + 0.5, y + 0.5), row 0 at the top.
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const Rgba got = pixel_at(pixels, 4, x, y);
            // The centre of the first texel gives 0.5 / 4 * 255 = 31.875, hence the tolerance of
            // one step. If rows were counted from the bottom, green in the top row would be about
            // 223 instead.
            EXPECT_NEAR(got[0], (x + 0.5) / 4 * 255, 1) << "texel " << x << ", " << y;
            EXPECT_NEAR(got[1], (y + 0.5) / 4 * 255, 1) << "texel " << x << ", " << y;
        }
    }
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// Red at alpha 0.5 over nothing gives 0.5 in both red and alpha, and 127.5 may be stored as 127 or
// 128. Alpha near 128 also shows that source alpha is not multiplied by itself, which would give
// about 64.
TEST_P(DrawingTest, AlphaBlendingOverTransparentBlack) {
    const Texture target = make_target(2, 2);
    draw_colored(target, {-1, -1, 3, -1, -1, 3}, {1, 0, 0, 0.5f}, BlendState::alpha_blending());
    const Rgba got = pixel_at(read_back(target, 2, 2), 2, 1, 1);
    EXPECT_NEAR(got[0], 128, 1);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 0);
    EXPECT_NEAR(got[3], 128, 1);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// Without a blend state the source bytes must replace the target's, even where alpha is 0 and
// colour is not, as in the texel 250, 0, 1, 0. The target is first cleared to an opaque colour, so
// any mixing would show. Comparing the whole image also catches a flipped or shifted draw.
TEST_P(DrawingTest, ReplaceWritesTheSourceBytes) {
    const Texture target = make_target(2, 2);
    clear(target, {0.2, 0.4, 0.6, 1.0});
    const Pixels source{10, 20, 30, 40, 250, 0, 1, 0, 0, 0, 0, 255, 7, 7, 7, 7};
    draw_textured(target, make_texture(2, 2, source), std::nullopt);
    EXPECT_EQ(read_back(target, 2, 2), source);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

TEST_P(DrawingTest, WriteTextureHonoursPaddedRowsAndOrigins) {
    struct Case {
        const char* name;
        Origin3d origin;
        std::uint32_t width, height, bytes_per_row, data_offset;
    };
    // Each row reads width * 4 bytes and then skips to the next multiple of bytes_per_row. With 3
    // texels and 14 bytes per row, 12 bytes are used and 2 skipped, so the second row starts three
    // and a half texels into the data. This stride cannot be expressed as a row length in texels.
    const Case cases[] = {
        {"whole texture, rows of 16 bytes", {0, 0, 0}, 4, 3, 16, 0},
        {"sub-rectangle, rows padded to 24", {1, 1, 0}, 2, 2, 24, 0},
        {"rows not a whole number of texels", {0, 0, 0}, 3, 3, 14, 0},
        {"data offset", {2, 0, 0}, 2, 3, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Texture texture = make_texture(4, 3, Pixels(4 * 3 * 4, 0));
        // The filler 0xEE marks padding and the bytes before data_offset. Pattern values run from
        // 1 to at most 48, so neither the filler nor the zeroed background can be mistaken for
        // uploaded data.
        Pixels data(c.data_offset + std::size_t{c.bytes_per_row} * c.height, 0xEE);
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width * 4; ++x) {
                data[c.data_offset + y * c.bytes_per_row + x] =
                    static_cast<std::uint8_t>(1 + y * 16 + x);
            }
        }
        device_->queue().write_texture({texture, c.origin}, bytes_of(data),
                                       {c.data_offset, c.bytes_per_row, c.height},
                                       {c.width, c.height, 1});
        const Pixels pixels = read_back(texture, 4, 3);
        for (std::uint32_t y = 0; y < 3; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                const bool inside = x >= c.origin.x && x < c.origin.x + c.width &&
                                    y >= c.origin.y && y < c.origin.y + c.height;
                Rgba expected{0, 0, 0, 0};
                if (inside) {
                    // The expected value is rebuilt from the position inside the written
                    // rectangle. For the sub-rectangle at 1, 1, texel 2, 2 has rx 4 and ry 1, so
                    // its channels are 21, 22, 23 and 24. Texels outside the rectangle must keep
                    // their zeros.
                    const std::uint32_t rx = (x - c.origin.x) * 4;
                    const std::uint32_t ry = y - c.origin.y;
                    for (int k = 0; k < 4; ++k)
                        expected[k] = static_cast<int>(1 + ry * 16 + rx + k);
                }
                EXPECT_EQ(pixel_at(pixels, 4, x, y), expected) << "texel " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

TEST_P(DrawingTest, ShaderReadsParamsAtByte68OfTheUniformBlock) {
    const Texture target = make_target(2, 2);
    // The vector counts floats, not bytes, so the buffer holds 288 bytes and byte 68 is element
    // 17.
    std::vector<float> block(72, 0.0f);
    // 51 / 255 survives the trip through an 8-bit channel exactly, so red can be compared without
    // a tolerance. Reading the neighbouring float by mistake would give 255.
    block[68 / 4] = 51.0f / 255.0f;  // params[2].y
    block[64 / 4] = 1.0f;            // params[2].x, which must not be read
    const Buffer uniforms = uniform_buffer(block);
    // This layout makes binding 0 visible to the fragment stage only. The pipeline layout and the
    // bind group are both built from it, so the block reaches the shader through the same slot.
    const BindGroupLayout layout = device_->create_bind_group_layout(
        {.label = "shader_bgl",
         .entries = {{0, shader_stages::fragment, BindingType::uniform_buffer}}});
    const ShaderModule module = device_->create_shader_module("params", params_module());
    const RenderPipeline pipeline = device_->create_render_pipeline(
        {.label = "params_pipeline",
         .layout = device_->create_pipeline_layout(
             {.label = "params_layout", .bind_group_layouts = {layout}}),
         .vertex = {module, "vs_main", {{8, {{VertexFormat::float32x2, 0, 0}}}}},
         .fragment = {module, "fs_main", {{TextureFormat::rgba8unorm, std::nullopt}}}});
    const BindGroup group = device_->create_bind_group(
        {.label = "params_bg", .layout = layout, .entries = {{0, BufferBinding{uniforms}}}});
    const Buffer vertices = vertex_buffer({-1, -1, 3, -1, -1, 3});
    draw_once(target, pipeline, group, vertices, 3, LoadOp::clear);
    EXPECT_EQ(pixel_at(read_back(target, 2, 2), 2, 0, 0), (Rgba{51, 0, 0, 255}));
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

TEST_P(DrawingTest, EachDrawSeesTheVertexWriteBeforeIt) {
    const Texture target = make_target(4, 2);
    const RenderPipeline pipeline = colored_pipeline(std::nullopt);
    const BindGroup red = colored_group(uniform_buffer({1, 0, 0, 1}));
    const BindGroup green = colored_group(uniform_buffer({0, 1, 0, 1}));
    // Twelve floats are six two-float positions, the exact size of the left and right lists
    // written over them later.
    const Buffer vertices = vertex_buffer(std::vector<float>(12, 0.0f));
    // Two triangles each: the left and the right half.
    const std::vector<float> left{-1, 1, 0, 1, -1, -1, 0, 1, 0, -1, -1, -1};
    const std::vector<float> right{0, 1, 1, 1, 0, -1, 1, 1, 1, -1, 0, -1};
    CommandEncoder encoder = device_->create_command_encoder("two_writes");
    {
        RenderPass pass = encoder.begin_render_pass(
            {.label = "two_writes_pass",
             .color_attachment = {device_->create_view(target), LoadOp::clear}});
        pass.set_pipeline(pipeline);
        // The buffer is bound once and not again after the writes, so the second draw must pick up
        // the new contents through the existing binding.
        pass.set_vertex_buffer(0, {vertices});
        device_->queue().write_buffer(vertices, 0, bytes_of(left));
        pass.set_bind_group(0, red);
        pass.draw(6);
        // This write must not reach the draw already recorded. If both writes took effect before
        // either draw, both draws would cover the right half and the left would stay cleared.
        device_->queue().write_buffer(vertices, 0, bytes_of(right));
        pass.set_bind_group(0, green);
        pass.draw(6);
    }
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
    const Pixels pixels = read_back(target, 4, 2);
    // The two texels checked lie in opposite halves and different rows, one for each draw.
    EXPECT_EQ(pixel_at(pixels, 4, 0, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(pixels, 4, 3, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// What another encoder submits, and a texture written, while a pass is open come between the
// pass's draws: the draw after them still draws into the same target, over what came before.
TEST_P(DrawingTest, ASubmitAndAnUploadDuringAPassKeepItsDrawsInOrder) {
    const Texture target = make_target(4, 2);
    const Texture other = make_target(1, 1);
    const RenderPipeline pipeline = colored_pipeline(std::nullopt);
    const BindGroup red = colored_group(uniform_buffer({1, 0, 0, 1}));
    const BindGroup green = colored_group(uniform_buffer({0, 1, 0, 1}));
    const Buffer left = vertex_buffer({-1, 1, 0, 1, -1, -1, 0, 1, 0, -1, -1, -1});
    const Buffer right = vertex_buffer({0, 1, 1, 1, 0, -1, 1, 1, 1, -1, 0, -1});
    CommandEncoder encoder = device_->create_command_encoder("around");
    {
        // Clearing to opaque blue separates texels that were never drawn from red and green ones,
        // and also from a target that was never cleared.
        RenderPass pass = encoder.begin_render_pass(
            {.label = "around_pass",
             .color_attachment = {device_->create_view(target), LoadOp::clear, {0, 0, 1, 1}}});
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, red);
        pass.set_vertex_buffer(0, {left});
        pass.draw(6);
        // An encoder with nothing recorded is enough here, since what matters is that a submit
        // happens while the outer pass is still open.
        CommandEncoder between = device_->create_command_encoder("between");
        const CommandBuffer commands = between.finish();
        device_->queue().submit(std::span(&commands, 1));
        const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
        device_->queue().write_texture({other}, std::as_bytes(std::span(white)), {0, 4, 1},
                                       {1, 1, 1});
        pass.set_bind_group(0, green);
        pass.set_vertex_buffer(0, {right});
        pass.draw(6);
    }
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
    const Pixels pixels = read_back(target, 4, 2);
    // Red has to survive the interruption. If the pass were resumed with its clear repeated, the
    // left half would be blue again.
    EXPECT_EQ(pixel_at(pixels, 4, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(pixels, 4, 1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(pixels, 4, 3, 1), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(read_back(other, 1, 1), (Pixels{255, 255, 255, 255}));
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// An upload far larger than one write's worth of staging memory arrives whole.
TEST_P(DrawingTest, AnUploadOfSeveralMegabytesArrivesWhole) {
    constexpr std::uint32_t kWidth = 1024;
    constexpr std::uint32_t kHeight = 1536;  // 6 MiB
    Pixels pixels(std::size_t{kWidth} * kHeight * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i / 4 % 251);
    const Texture texture = make_texture(kWidth, kHeight, pixels);
    // The probes are the first texel, the right edge halfway down and the very last texel, with
    // expected values 0, 68 and 97. Reading single texels avoids a read-back of the full 6 MiB.
    for (const auto& [x, y] :
         {std::pair{0u, 0u}, {kWidth - 1, kHeight / 2}, {kWidth - 1, kHeight - 1}}) {
        const Pixels texel = read_back(texture, 1, 1, {x, y, 0});
        const auto expected = static_cast<std::uint8_t>((std::size_t{y} * kWidth + x) % 251);
        EXPECT_EQ(texel, (Pixels{expected, expected, expected, expected})) << x << ", " << y;
    }
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

TEST_P(DrawingTest, IndexedRangesDrawTheirOwnQuads) {
    const Texture target = make_target(4, 1);
    const RenderPipeline pipeline = colored_pipeline(std::nullopt);
    // Quads over x 0..1, 1..2, 2..3 and 3..4 of a 4 x 1 target; draw the second and the fourth
    // through first_index, the third through base_vertex.
    std::vector<float> vertices;
    // Each quad is half a clip unit wide, which is one texel of the target. Quad 1 spans x from
    // -0.5 to 0. Its corners are stored top left, top right, bottom left, bottom right, and the
    // indices below rely on that order.
    for (int q = 0; q < 4; ++q) {
        const float l = -1.0f + 0.5f * static_cast<float>(q);
        const float r = l + 0.5f;
        vertices.insert(vertices.end(), {l, 1, r, 1, l, -1, r, -1});
    }
    std::vector<std::uint16_t> indices;
    for (std::uint16_t q = 0; q < 4; ++q) {
        // Quad q owns vertices q * 4 to q * 4 + 3 and six indices from q * 6 on. Its two triangles
        // share the diagonal from top right to bottom left.
        const std::uint16_t n = q * 4;
        indices.insert(indices.end(),
                       {n, std::uint16_t(n + 2), std::uint16_t(n + 1), std::uint16_t(n + 1),
                        std::uint16_t(n + 2), std::uint16_t(n + 3)});
    }
    const Buffer vb = vertex_buffer(vertices);
    const Buffer ib = index_buffer(indices);
    CommandEncoder encoder = device_->create_command_encoder();
    {
        RenderPass pass = encoder.begin_render_pass(
            {.label = "ranges", .color_attachment = {device_->create_view(target), LoadOp::clear}});
        pass.set_pipeline(pipeline);
        pass.set_bind_group(0, colored_group(uniform_buffer({1, 1, 1, 1})));
        pass.set_vertex_buffer(0, {vb});
        pass.set_index_buffer({ib}, IndexFormat::uint16);
        // first_index counts indices, not bytes, so 6 selects the second quad and 18 the fourth.
        // In the third call, base_vertex 8 is added to indices 0 to 3, giving vertices 8 to 11.
        pass.draw_indexed(6, 1, 6);
        pass.draw_indexed(6, 1, 18);
        pass.draw_indexed(6, 1, 0, 8);  // the first quad's indices moved by two quads
    }
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
    const Pixels pixels = read_back(target, 4, 1);
    // An ignored base_vertex or first_index would fill this first texel, which no draw may touch.
    EXPECT_EQ(pixel_at(pixels, 4, 0, 0)[3], 0);
    EXPECT_EQ(pixel_at(pixels, 4, 1, 0)[3], 255);
    EXPECT_EQ(pixel_at(pixels, 4, 2, 0)[3], 255);
    EXPECT_EQ(pixel_at(pixels, 4, 3, 0)[3], 255);
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// The source bytes are multiples of 3 up to 189, all different, so a wrong texel or channel cannot
// match by chance. The copied block ends exactly at the far corner of both textures, which also
// tests the largest extent allowed from these origins.
TEST_P(DrawingTest, CopiesMoveExactBytesBetweenTextures) {
    Pixels source(4 * 4 * 4);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 3);
    const Texture from = make_texture(4, 4, source);
    const Texture to = make_target(3, 3);
    CommandEncoder encoder = device_->create_command_encoder("copy");
    encoder.copy_texture_to_texture({from, {1, 2, 0}}, {to, {0, 1, 0}}, {3, 2, 1});
    const CommandBuffer commands = encoder.finish();
    device_->queue().submit(std::span(&commands, 1));
    const Pixels copied = read_back(to, 3, 3);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            Rgba expected{0, 0, 0, 0};
            // This maps a target texel back to its source by undoing the target origin and adding
            // the source origin, so target 2, 2 comes from source 3, 3. Row 0 lies above the copy
            // and keeps the zeros of a new texture. The condition also keeps y - 1 from wrapping.
            if (y >= 1) expected = pixel_at(source, 4, x + 1, y - 1 + 2);
            EXPECT_EQ(pixel_at(copied, 3, x, y), expected) << "texel " << x << ", " << y;
        }
    }
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// The shader outputs red, and the read-back returns the bytes as stored, so 255 appears in the
// third position. The pipeline is created with the target's own format, not the RGBA one that the
// other pipelines write to.
TEST_P(DrawingTest, BgraTargetsHoldBlueFirstBytes) {
    const Texture target = make_target(2, 2, TextureFormat::bgra8unorm);
    const RenderPipeline pipeline = colored_pipeline(std::nullopt, TextureFormat::bgra8unorm);
    const BindGroup group = colored_group(uniform_buffer({1, 0, 0, 1}));
    const Buffer vertices = vertex_buffer({-1, -1, 3, -1, -1, 3});
    draw_once(target, pipeline, group, vertices, 3, LoadOp::clear);
    EXPECT_EQ(pixel_at(read_back(target, 2, 2), 2, 0, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

// Nothing is cleared, drawn or uploaded before the read-back, so the zeros must come from creating
// the texture. Other tests depend on this, such as the copy test, which expects zeros in the row
// it leaves alone.
TEST_P(DrawingTest, NewTexturesReadAsTransparentBlack) {
    const Pixels pixels = read_back(make_target(3, 2), 3, 2);
    EXPECT_EQ(pixels, Pixels(3 * 2 * 4, 0));
}

}  // namespace
}  // namespace velto::gfx::gpu::test

namespace velto::gfx::gpu::test {
namespace {

// An upload goes to its texture when that texture is still bound for uploads but a draw since
// has sampled another texture on another unit: the texture of a frame's single pixel writes,
// last bound when it was made, is written again after the frame's shapes were drawn.
TEST_P(DrawingTest, AWriteAfterADrawLandsInItsOwnTexture) {
    const Texture sampled = make_texture(2, 2, Pixels(2 * 2 * 4, 0));
    const Texture drawn = make_target(2, 2);
    const Texture written = make_target(2, 2);  // made last: still bound for uploads
    // This draw samples the other texture between the creation of the written texture and the
    // upload to it. Moving it after the upload would leave nothing to test.
    draw_textured(drawn, sampled, std::nullopt);
    const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    device_->queue().write_texture({written, {1, 0, 0}}, std::as_bytes(std::span(white)), {0, 4, 1},
                                   {1, 1, 1});
    EXPECT_EQ(pixel_at(read_back(written, 2, 2), 2, 1, 0), (Rgba{255, 255, 255, 255}));
    // Both textures are 2 x 2, so a write that landed in the sampled one would fit and raise no
    // error. Only checking that its contents are still zero reveals the mix-up.
    EXPECT_EQ(read_back(sampled, 2, 2), Pixels(2 * 2 * 4, 0));
    EXPECT_EQ(error_count(), 0u) << errors_text();
}

}  // namespace
}  // namespace velto::gfx::gpu::test
