// shaderc and the cache of compiled shaders.
#include "veltogfx/gpu/vulkan/shader_compiler.hpp"

#include <shaderc/shaderc.h>

#include <cstring>
#include <map>
#include <mutex>

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// A compiler and its options, made once; shaderc's compile call is thread-safe.
struct Compiler {
    shaderc_compiler_t compiler = nullptr;
    shaderc_compile_options_t options = nullptr;
};

// A failed start is kept like a good one, so later calls return the same error rather than trying
// again.
Result<const Compiler*> compiler() {
    static const Result<Compiler> made = []() -> Result<Compiler> {
        Compiler c;
        c.compiler = shaderc_compiler_initialize();
        c.options = shaderc_compile_options_initialize();
        if (c.compiler == nullptr || c.options == nullptr) {
            return make_error(std::string("The SPIR-V compiler shaderc could not start"));
        }
        shaderc_compile_options_set_target_env(c.options, shaderc_target_env_vulkan,
                                               shaderc_env_version_vulkan_1_3);
        // The driver optimises the SPIR-V itself; shaderc's passes would only cost time.
        shaderc_compile_options_set_optimization_level(c.options, shaderc_optimization_level_zero);
        return c;
    }();
    if (!made) return make_error(made.error());
    return &made.value();
}

struct Cache {
    std::mutex mutex;
    // The whole source text is part of the key: one changed character compiles anew, and the same
    // text for both stages makes two entries.
    std::map<std::pair<ShaderStage, std::string>, std::vector<std::uint32_t>> words;
};

Cache& cache() {
    static auto* instance = new Cache;  // never destroyed; compiled words live for the process
    return *instance;
}

}  // namespace

// Only successes are cached, so a source with errors is compiled again, and reports its messages
// again, at each request.
Result<std::vector<std::uint32_t>> compile_to_spirv(ShaderStage stage, const std::string& source) {
    {
        // Held for the lookup alone, so a slow compile does not block another thread's hit.
        std::lock_guard lock(cache().mutex);
        if (auto found = cache().words.find({stage, source}); found != cache().words.end()) {
            return found->second;
        }
    }
    Result<const Compiler*> made = compiler();
    if (!made) return make_error(made.error());
    const Compiler& c = **made;
    const bool vertex = stage == ShaderStage::vertex;
    shaderc_compilation_result_t result =
        shaderc_compile_into_spv(c.compiler, source.data(), source.size(),
                                 vertex ? shaderc_glsl_vertex_shader : shaderc_glsl_fragment_shader,
                                 vertex ? "vertex" : "fragment", "main", c.options);
    if (result == nullptr) return make_error(std::string("shaderc could not compile"));
    if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
        // Copied first, because the message belongs to the result and goes with its release.
        std::string message = shaderc_result_get_error_message(result);
        shaderc_result_release(result);
        return make_error(message);
    }
    const std::size_t length = shaderc_result_get_length(result);
    // The length is in bytes and SPIR-V is made of 32-bit words: 1024 bytes give 256 words.
    std::vector<std::uint32_t> words(length / 4);
    std::memcpy(words.data(), shaderc_result_get_bytes(result), words.size() * 4);
    shaderc_result_release(result);
    std::lock_guard lock(cache().mutex);
    // Two threads that missed on the same key can both get here; emplace() keeps the first entry,
    // and each thread returns its own words.
    cache().words.emplace(std::pair{stage, source}, words);
    return words;
}

}  // namespace velto::gfx::gpu::detail::vulkan
