// veltocart_pack: packs a game folder into a .veltocart with the cart master key
// (VELTOCART_KEY, else the player's built-in key).
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/files/cart_writer.hpp"
#include "veltocore/files/host_files.hpp"

namespace {

using namespace velto::core;

// Command-line tool that packs a folder into one cart file. The arguments fill a CartInfo, a
// compression level and two paths; then the files are collected, the key is fetched, the cart is
// built in memory and written out. Each step needs the result of the earlier ones and ends the
// program with code 1 on failure, so the output is not touched until the cart is complete. A wrong
// command line ends with code 2.
constexpr std::string_view kUsage =
    "Usage: veltocart_pack <folder> <output.veltocart> [--name <game name>] [--id <game id>]\n"
    "                      [--version <version>] [--level <1-19>]\n"
    "Packs every plain file below <folder>; symbolic links are left out. The key is\n"
    "VELTOCART_KEY (64 hexadecimal digits) when set, else the player's built-in key.\n";

// A string_view need not end in a null byte, so both texts are printed with an explicit length.
int usage(std::string_view problem) {
    std::fprintf(stderr, "Error: %.*s\n%.*s", int(problem.size()), problem.data(),
                 int(kUsage.size()), kUsage.data());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> positional;
    CartInfo info;
    // Used when --level is not given.
    int level = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Acts as soon as it is reached, so arguments after it are not examined, while a mistake
        // before it is reported first.
        if (arg == "-h" || arg == "--help") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
        if (arg == "--name" || arg == "--id" || arg == "--version" || arg == "--level") {
            if (i + 1 >= argc) return usage(std::string(arg) + " needs a value");
            // The next argument is taken even if it starts with dashes. When an option is
            // repeated, the last value stays.
            const std::string value = argv[++i];
            if (arg == "--name") info.game_name = value;
            if (arg == "--id") info.game_id = value;
            if (arg == "--version") info.version = value;
            if (arg == "--level") {
                auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), level);
                // from_chars stops at the first character that isn't part of the number, so the
                // end must be compared too: '3x' yields 3 but stops before the x and is refused.
                // '20' parses fully and fails on the range.
                if (ec != std::errc() || end != value.data() + value.size() || level < 1 ||
                    level > 19) {
                    return usage("--level takes a number from 1 to 19");
                }
            }
        } else if (arg.starts_with("--")) {
            return usage("unknown option " + std::string(arg));
        } else {
            positional.push_back(arg);
        }
    }
    // Checked after the loop, so options may stand before, between or after the two paths.
    if (positional.size() != 2) return usage("a folder and an output file are needed");

    auto files = collect_cart_files(std::string(positional[0]));
    if (!files.ok()) {
        std::fprintf(stderr, "Error: %s\n", files.error().c_str());
        return 1;
    }
    auto key = cart_master_key();
    if (!key.ok()) {
        std::fprintf(stderr, "Error: %s\n", key.error().c_str());
        return 1;
    }
    auto cart = build_cart(*files, info, *key, level);
    if (!cart.ok()) {
        std::fprintf(stderr, "Error: %s\n", cart.error().c_str());
        return 1;
    }
    const std::string output(positional[1]);
    // The view carries the cart's size, so zero bytes inside the binary data don't cut it short.
    auto written = write_host_text(
        output, output,
        std::string_view(reinterpret_cast<const char*>(cart->data()), cart->size()));
    if (!written.ok()) {
        std::fprintf(stderr, "Error: %s\n", written.error().c_str());
        return 1;
    }
    // Sums the sizes before packing, so the message lets the user compare them with the size of
    // the finished cart.
    std::uint64_t total = 0;
    for (const auto& file : *files) total += file.data.size();
    std::printf("Packed %zu files (%llu bytes) into %s (%zu bytes)\n", files->size(),
                static_cast<unsigned long long>(total), output.c_str(), cart->size());
    return 0;
}
