// Libraries opened at run time: a present one yields its functions, a missing or broken one an
// error in the dynamic loader's words that names the file, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "veltobase/shared_library.hpp"

namespace velto {
namespace {

TEST(SharedLibrary, APresentLibraryGivesItsFunctionsAndNothingElse) {
    Result<SharedLibrary> libm = SharedLibrary::open("libm.so.6");
    ASSERT_TRUE(libm.ok()) << libm.error();
    double (*cube_root)(double) = nullptr;
    ASSERT_TRUE(libm->bind(cube_root, "cbrt"));
    EXPECT_DOUBLE_EQ(cube_root(27.0), 3.0);
    void (*missing)() = nullptr;
    EXPECT_FALSE(libm->bind(missing, "velto_no_such_function"));
    EXPECT_EQ(missing, nullptr);
}

TEST(SharedLibrary, AMissingOrBrokenLibraryIsAnErrorNamingTheFile) {
    const std::filesystem::path broken = std::filesystem::path(::testing::TempDir()) /
                                         ("libvelto_broken_" + std::to_string(getpid()) + ".so");
    std::ofstream(broken) << "not a shared library";
    for (const std::string file : {std::string("libvelto_not_there.so.1"), broken.string()}) {
        Result<SharedLibrary> opened = SharedLibrary::open(file);
        ASSERT_FALSE(opened.ok()) << file;
        EXPECT_NE(opened.error().find(file), std::string::npos) << opened.error();
    }
    std::filesystem::remove(broken);
}

}  // namespace
}  // namespace velto
