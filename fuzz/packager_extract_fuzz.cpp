// Fuzzes the extraction of player builds with archive bytes from nowhere: the first byte picks
// zip (then the hoisting of a single folder), gzip-compressed tar, or zip keeping its links (the
// macOS build); the rest is the archive.
// Whatever the archive holds, nothing may land outside the destination, and no link inside it
// may lead out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "veltopackager/extract/entry_path.hpp"
#include "veltopackager/extract/extract.hpp"

namespace {

namespace fs = std::filesystem;

// The scratch tree: root/archive and root/deep/er/dest, so that climbing entries aim at root.
struct Scratch {
    fs::path root;
    fs::path archive;
    fs::path destination;
};

const Scratch& scratch() {
    static const Scratch made = [] {
        std::string pattern = (fs::temp_directory_path() / "velto-extract-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        Scratch s{pattern, fs::path(pattern) / "archive", fs::path(pattern) / "deep/er/dest"};
        // Kept apart from `made`, which is gone by the time exit handlers run.
        static const auto* const leftover = new fs::path(pattern);
        std::atexit([] {
            std::error_code code;
            fs::remove_all(*leftover, code);
        });
        return s;
    }();
    return made;
}

void fail_unless(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "extract fuzz: %s\n", what);
        std::abort();
    }
}

// Everything below root must be the archive, the folders above the destination, or lie in it;
// links inside the destination must resolve inside it.
void check_confined(const Scratch& s) {
    const fs::path real_destination = fs::canonical(s.destination);
    std::error_code code;
    for (fs::recursive_directory_iterator it(s.root, code), end; it != end; it.increment(code)) {
        const fs::path& path = it->path();
        if (path == s.archive || path == s.root / "deep" || path == s.root / "deep/er") continue;
        fail_unless(velto::packager::is_within(path, s.destination), "an entry landed outside");
        if (it->is_symlink()) {
            const fs::path target = fs::weakly_canonical(path, code);
            fail_unless(!code && velto::packager::is_within(target, real_destination),
                        "a link leads outside");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Scratch& s = scratch();
    std::error_code code;
    fs::remove_all(s.root / "deep", code);
    fs::create_directories(s.destination);
    {
        std::ofstream out(s.archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    switch (data[0] % 3) {
        case 0:
            if (velto::packager::extract_zip(s.archive, s.destination))
                (void)velto::packager::hoist_single_directory(s.destination);
            break;
        case 1:
            (void)velto::packager::extract_tar_gz(s.archive, s.destination);
            break;
        default:
            (void)velto::packager::extract_zip_keeping_links(s.archive, s.destination);
    }
    check_confined(s);
    return 0;
}
