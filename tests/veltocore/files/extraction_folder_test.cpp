/*
 * Follows one extraction folder through its life: its name and place, its access rights, a change
 * of owner, and its removal at scope end, which must delete the tree without following a link out
 * of it.
 */
#include "veltocore/files/extraction_folder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_folder.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;

TEST(ExtractionFolder, IsPrivateNamedAndRemovedWithItsContent) {
    testing::TempFolder outside;
    testing::write_file(outside / "keep.txt", "kept");
    fs::path made;
    {
        auto folder = ExtractionFolder::create();
        ASSERT_TRUE(folder.ok()) << folder.error();
        made = folder->path();
        const std::string name = made.filename().string();
        ASSERT_EQ(name.size(), 10u);
        EXPECT_TRUE(name.starts_with(".tmp"));
        for (char c : name.substr(4)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
        EXPECT_EQ(made.parent_path(), fs::temp_directory_path());
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries; 0700 leaves group and
        // others no access.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        testing::write_file(made / "deep/file.txt", "x");
        // The link leads to a folder that must survive, so a removal that followed it would take
        // keep.txt along.
        fs::create_directory_symlink(outside.path(), made / "link");
        // Moving hands the folder on; the moved-from owner removes nothing.
        ExtractionFolder moved = std::move(*folder);
        EXPECT_TRUE(fs::exists(made));
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(testing::read_file(outside / "keep.txt"), "kept");
}

}  // namespace
}  // namespace velto::core
