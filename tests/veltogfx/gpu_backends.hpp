// The GPU back ends that the display tests run on: every suite of the GPU layer, the renderer
// and the window runs once on OpenGL and once on Vulkan (VELTO_ON_EACH_GPU_BACKEND), with the
// same expectations unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "veltogfx/gpu/types.hpp"

namespace velto::gfx::gpu {

// For gtest's messages: "Gl", "Vulkan".
inline void PrintTo(Backend backend, std::ostream* out) {
    *out << debug_name(backend);
}

}  // namespace velto::gfx::gpu

namespace velto::gfx::test {

inline std::string backend_test_name(const ::testing::TestParamInfo<gpu::Backend>& info) {
    return std::string(gpu::debug_name(info.param));
}

// The `--gpu` name of a back end: "gl" or "vulkan".
inline std::string backend_choice(gpu::Backend backend) {
    return backend == gpu::Backend::vulkan ? "vulkan" : "gl";
}

}  // namespace velto::gfx::test

#define VELTO_ON_EACH_GPU_BACKEND(suite)                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                  \
        Backends, suite,                                                                       \
        ::testing::Values(::velto::gfx::gpu::Backend::gl, ::velto::gfx::gpu::Backend::vulkan), \
        ::velto::gfx::test::backend_test_name)
