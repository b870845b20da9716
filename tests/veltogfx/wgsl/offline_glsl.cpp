// Runs glslangValidator on the emitted GLSL.
#include "offline_glsl.hpp"

#include <unistd.h>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velto::gfx::wgsl::test_support {

namespace {

// `status` gets what pclose returns, 0 for a command that succeeded, or -1 if no pipe could be
// opened. popen reads only standard output, so 2>&1 adds the messages written to standard error.
std::string run(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return "cannot run: " + command;
    }
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    // Waits for the command to end; the pipe has been read to its end by then, so the command
    // can't block on a full pipe.
    status = pclose(pipe);
    return output;
}

}  // namespace

std::string offline_glsl_problems(const gpu::TranslatedModule& module) {
    // Together with the process id this gives each call its own directory, so tests running at the
    // same time don't overwrite each other's files.
    static std::atomic<int> counter{0};
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("velto_wgsl_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    std::string problems;
    std::string link_files;
    for (const auto& entry : module.entry_points) {
        const bool vertex = entry.stage == gpu::ShaderStage::vertex;
        // glslangValidator takes the shader stage from the file extension.
        const std::filesystem::path file = dir / (entry.name + (vertex ? ".vert" : ".frag"));
        // The stream is a temporary, closed at the end of this statement, so the text is on file
        // before the validator opens it.
        std::ofstream(file) << entry.glsl_source;
        int status = 0;
        const std::string output = run("glslangValidator " + file.string(), status);
        // A warning leaves the exit status at 0, so it has to be found in the output.
        const bool warned = output.find("WARNING") != std::string::npos;
        if (status != 0 || warned)
            problems += entry.name + ":\n" + output + "\n" + entry.glsl_source + "\n";
        if (entry.name == "vs_main" || entry.name == "fs_main") link_files += " " + file.string();
        const std::filesystem::path vulkan =
            dir / (entry.name + (vertex ? ".vulkan.vert" : ".vulkan.frag"));
        std::ofstream(vulkan) << entry.vulkan_source;
        const std::string spirv_output = run("glslangValidator -V --target-env vulkan1.1 -o " +
                                                 (dir / "out.spv").string() + " " + vulkan.string(),
                                             status);
        if (status != 0 || spirv_output.find("WARNING") != std::string::npos)
            problems +=
                entry.name + " (Vulkan):\n" + spirv_output + "\n" + entry.vulkan_source + "\n";
    }
    // Linking is tried only when everything compiled; otherwise it would fail for errors already
    // reported.
    if (problems.empty() && module.find_entry_point("vs_main") &&
        module.find_entry_point("fs_main")) {
        int status = 0;
        const std::string output = run("glslangValidator -l" + link_files, status);
        if (status != 0) problems += "link:\n" + output;
    }
    std::filesystem::remove_all(dir);
    return problems;
}

}  // namespace velto::gfx::wgsl::test_support
