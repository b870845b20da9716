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

// A table of functions is filled whole or not at all, and the error says which part was missing.
struct MathApi {
    double (*cbrt)(double) = nullptr;
    double (*velto_no_such_function)(double) = nullptr;
};

TEST(SharedLibraryApi, ATableIsFilledOrTheErrorNamesTheLibraryFileOrFunction) {
    const auto bind_cube_root = [](const SharedLibrary& library, MathApi& api) -> const char* {
        VELTO_BIND_LIBRARY_FUNCTION(cbrt)
        return nullptr;
    };
    Result<MathApi> filled = open_library_api<MathApi>("libm", "libm.so.6", bind_cube_root);
    ASSERT_TRUE(filled.ok()) << filled.error();
    EXPECT_DOUBLE_EQ(filled->cbrt(8.0), 2.0);

    Result<MathApi> lacking = open_library_api<MathApi>(
        "libm", "libm.so.6", [](const SharedLibrary& library, MathApi& api) -> const char* {
            VELTO_BIND_LIBRARY_FUNCTION(cbrt)
            VELTO_BIND_LIBRARY_FUNCTION(velto_no_such_function)
            return nullptr;
        });
    ASSERT_FALSE(lacking.ok());
    EXPECT_EQ(lacking.error(), "libm could not be loaded: libm.so.6 has no velto_no_such_function");

    Result<MathApi> absent =
        open_library_api<MathApi>("Velto", "libvelto_not_there.so.1", bind_cube_root);
    ASSERT_FALSE(absent.ok());
    EXPECT_TRUE(absent.error().starts_with("Velto could not be loaded: ")) << absent.error();
    EXPECT_NE(absent.error().find("libvelto_not_there.so.1"), std::string::npos) << absent.error();
}

}  // namespace
}  // namespace velto
