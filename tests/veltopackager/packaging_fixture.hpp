// A whole packaging setting for one test: a builds server publishing manifests and player builds
// made in the test, a user's home with its config and cache folders, a work folder with carts,
// and ways to run packaging through the player or in this process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packager_test_support.hpp"
#include "veltocore/files/cart_key.hpp"
#include "veltocore/files/cart_writer.hpp"
#include "veltopackager/packager.hpp"

namespace velto::packager::testing {

// What a reporter was told, one line per call: "step: ...", "progress: N", "warn: ...",
// "done: ...".
class RecordingReporter final : public PackageReporter {
  public:
    void step(std::string_view text) override { lines.push_back("step: " + std::string(text)); }
    void progress(std::uint8_t percent) override {
        lines.push_back("progress: " + std::to_string(percent));
    }
    void warn(std::string_view text) override { lines.push_back("warn: " + std::string(text)); }
    void done(std::string_view text) override { lines.push_back("done: " + std::string(text)); }

    [[nodiscard]] std::vector<int> percents() const {
        std::vector<int> out;
        for (const std::string& line : lines)
            if (line.starts_with("progress: ")) out.push_back(std::stoi(line.substr(10)));
        return out;
    }
    [[nodiscard]] std::vector<std::string> without_progress() const {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (!line.starts_with("progress: ")) out.push_back(line);
        return out;
    }

    std::vector<std::string> lines;
};

class PackagingTest : public ::testing::Test {
  public:  // table cases set the scene through it
    TempFolder root;
    fs::path served = root / "served";
    fs::path home = root / "home";
    fs::path work = root / "work";
    fs::path outside = root / "outside";  // where hostile build entries aim
    BuildServer server{served};
    std::string version = "1.26.1";

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(work);
        fs::create_directories(outside);
        // A Windows build in one top-level folder, and a Linux build, each with an entry that
        // tries to climb out.
        make_archive(
            "zip", served / "builds/win.zip",
            {folder("VeltoPlayer-1.26.1/"), file("VeltoPlayer-1.26.1/veltoplayer.exe", "EXE"),
             file("VeltoPlayer-1.26.1/SDL2.dll", "DLL"),
             file("../../outside/zip-escape.txt", "x")});
        make_archive("zip", served / "builds/mac.zip", player_app_entries());
        make_archive("tar.gz", served / "builds/linux.tar.gz",
                     {file("veltoplayer", "ELF", 0755), file("lib/libSDL2-2.0.so.0", "SO", 0644),
                      symlink("lib/libSDL2.so", "libSDL2-2.0.so.0"),
                      file("../../outside/tar-escape", "x"), symlink("outlink", "../../outside")});
        publish("latest", manifest(version, standard_platforms()));
        publish(version, manifest(version, standard_platforms()));
        make_cart("game.veltocart", "Star Patrol");
    }

    // The player's own bundle as the macOS build holds it, SDL2.framework with its links.
    [[nodiscard]] static std::vector<ArchiveEntry> player_app_entries() {
        const std::string app = "VeltoPlayer.app/Contents/";
        const std::string sdl = app + "Frameworks/SDL2.framework/";
        return {
            folder("VeltoPlayer.app/"),
            file(app + "Info.plist", "the player's plist"),
            file(app + "MacOS/veltoplayer", "MACHO", 0755),
            file(app + "_CodeSignature/CodeResources", "the player's seal"),
            file(sdl + "Versions/A/SDL2", "SDL2", 0755),
            file(sdl + "Versions/A/Resources/Info.plist", "SDL2 plist"),
            symlink(sdl + "Versions/Current", "A"),
            symlink(sdl + "SDL2", "Versions/Current/SDL2"),
            symlink(sdl + "Resources", "Versions/Current/Resources"),
            file(app + "Frameworks/libavcodec.61.dylib", "AVCODEC", 0755),
            symlink(app + "Frameworks/libavcodec.dylib", "libavcodec.61.dylib"),
        };
    }

    // What a bundle holds once the player of player_app_entries() is placed and the cart copied.
    [[nodiscard]] static std::set<std::string> player_bundle_tree() {
        const std::string sdl = "Contents/Frameworks/SDL2.framework";
        return {"Contents",
                "Contents/Frameworks",
                sdl,
                sdl + "/Resources",
                sdl + "/SDL2",
                sdl + "/Versions",
                sdl + "/Versions/A",
                sdl + "/Versions/A/Resources",
                sdl + "/Versions/A/Resources/Info.plist",
                sdl + "/Versions/A/SDL2",
                sdl + "/Versions/Current",
                "Contents/Frameworks/libavcodec.61.dylib",
                "Contents/Frameworks/libavcodec.dylib",
                "Contents/Info.plist",
                "Contents/MacOS",
                "Contents/MacOS/launch.sh",
                "Contents/MacOS/veltoplayer",
                "Contents/Resources",
                "Contents/Resources/game.veltocart"};
    }

    [[nodiscard]] std::string standard_platforms() const {
        return R"({"windows-x64": {"zip": "builds/win.zip"},
                   "macos-universal": {"zip": "builds/mac.zip"},
                   "linux-x64": {"tar.gz": "builds/linux.tar.gz"}})";
    }

    [[nodiscard]] std::string manifest(std::string_view manifest_version,
                                       std::string_view platforms,
                                       std::string_view base = "") const {
        return "{\"version\": " + json_text(manifest_version) + ", \"channel\": \"stable\"" +
               ", \"base_url\": " + json_text(base.empty() ? server.url() : std::string(base)) +
               ", \"platforms\": " + std::string(platforms) + "}";
    }

    // The manifest of "latest" or of a version, below the server's root or a prefix of it.
    void publish(std::string_view which, const std::string& json, std::string_view prefix = "") {
        write_file(served / std::string(prefix) / "veltoplayer-versions" / std::string(which) /
                       "manifest.json",
                   json);
    }

    fs::path make_cart(const std::string& name, std::optional<std::string> game_name) {
        core::CartInfo info;
        info.game_name = std::move(game_name);
        const std::string main = "PRINT \"hi\"\n";
        auto cart = core::build_cart({{"main.velto", core::Bytes(main.begin(), main.end())}}, info,
                                     core::builtin_cart_key());
        EXPECT_TRUE(cart.ok()) << cart.error();
        const fs::path path = work / name;
        write_file(path, cart.ok() ? std::string(cart->begin(), cart->end()) : "");
        return path;
    }

    [[nodiscard]] fs::path cache_file(std::string_view cache_version, std::string_view platform,
                                      std::string_view name) const {
        return home / ".cache/veltoplayer/player-cache" / std::string(cache_version) /
               std::string(platform) / std::string(name);
    }

    // The player's `package` command in the work folder, as the user runs it.
    ProcessRun package(const std::vector<std::string>& args,
                       std::vector<std::pair<std::string, std::string>> env = {}) {
        ProcessOptions options;
        options.working_directory = work;
        options.env = {{"HOME", home.string()},
                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                       {"XDG_CACHE_HOME", (home / ".cache").string()},
                       {"VELTOPLAYER_BUILDS_URL", server.url()}};
        for (auto& [key, value] : env) {
            std::erase_if(options.env, [&key](const auto& set) { return set.first == key; });
            options.env.emplace_back(key, value);
        }
        std::vector<std::string> all{"package"};
        all.insert(all.end(), args.begin(), args.end());
        return run_process(VELTOPLAYER_BIN, all, options);
    }

    // This machine, or another platform's, with the test's folders and server.
    [[nodiscard]] PackagingHost host(Platform platform = Platform::Linux) const {
        PackagingHost made;
        made.platform = platform;
        made.http = make_http_client();
        made.builds_base_url = server.url();
        made.cache_dir = home / ".cache";
        made.executable_dir = root / "host-player";
        made.path_separator = platform == Platform::Windows ? '\\' : '/';
        return made;
    }

    [[nodiscard]] PackageOptions options(std::vector<Platform> platforms,
                                         std::shared_ptr<PackageReporter> reporter) const {
        PackageOptions made;
        made.cart = work / "game.veltocart";
        made.game_name = "Star Patrol";
        made.platforms = std::move(platforms);
        made.output_dir = work / "dist";
        made.reporter = std::move(reporter);
        return made;
    }
};

}  // namespace velto::packager::testing
