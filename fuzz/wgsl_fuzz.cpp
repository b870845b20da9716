// Shader sources come from downloaded games: parsing, validating, checking the layout and
// emitting GLSL must never crash or hang, whatever the bytes, and every failure must come back
// as an error value. Words: fuzz/wgsl_fuzz.dict (build/fuzz/bin/wgsl_fuzz
// -dict=fuzz/wgsl_fuzz.dict corpus/); for a head start, put WGSL files into corpus/, such as the
// renderer's built-in shaders of veltogfx/renderer/builtin_shaders.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "veltogfx/wgsl/wgsl.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace wgsl = velto::gfx::wgsl;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velto::Result<wgsl::Module> parsed = wgsl::parse({"fuzz", text});
    if (!parsed) return 0;
    const velto::Result<wgsl::CheckedModule> checked = wgsl::validate(std::move(parsed).value());
    if (!checked) return 0;
    (void)wgsl::check_layout(checked.value());
    const velto::gfx::gpu::TranslatedModule module = wgsl::emit_glsl(checked.value());
    if (module.entry_points.size() != checked->entry_points.size()) std::abort();
    return 0;
}
