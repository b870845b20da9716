// What the Package tab reads from a cart, and the private folder the cart's icon goes to: made
// owner-only, refused when something else stands in its place, never written through a link.
#include "veltocore/launcher/cart_metadata.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../files/temp_folder.hpp"
#include "veltocore/files/cart_key.hpp"
#include "veltocore/files/cart_writer.hpp"

namespace velto::core::launcher {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The members are initialised in the order they are declared, and each needs the one before it:
// temp is built from root and folder from temp. A new fixture is made for each test, so nothing
// planted in one is seen by the next.
class CartMetadataTest : public ::testing::Test {
  protected:
    TempFolder root;
    fs::path temp = root / "tmp";
    fs::path folder = icon_folder(temp);

    // Only the parent is made. The icon folder itself is left out, so that a test can let the
    // reader make it or put something else in its place first.
    void SetUp() override { fs::create_directories(temp); }

    // Builds a real cart with one source file. Without a game name the field stays unset, and
    // without an icon the cart has no icon.png. If the build fails, the failure is recorded and an
    // empty file is written, so the path still exists.
    fs::path make_cart(const std::string& name, std::optional<std::string> game_name,
                       std::optional<std::string> icon) {
        std::vector<CartFile> files{{"main.velto", bytes("PRINT 1\n")}};
        if (icon) files.push_back({"icon.png", bytes(*icon)});
        CartInfo info;
        info.game_name = std::move(game_name);
        Result<Bytes> cart = build_cart(files, info, builtin_cart_key());
        EXPECT_TRUE(cart.ok());
        const fs::path path = root / name;
        write_file(path, cart.ok() ? std::string(cart->begin(), cart->end()) : "");
        return path;
    }
};

TEST_F(CartMetadataTest, IconFolderIsNamedForThisProcess) {
    // The process id in the name gives two launchers running at once separate folders.
    EXPECT_EQ(folder, temp / ("veltoplayer-pkg-icon-" + std::to_string(::getpid())));
}

TEST_F(CartMetadataTest, NameAsStoredAndIconInAnOwnerOnlyFolder) {
    const CartMetadata read =
        read_cart_metadata(make_cart("game.veltocart", "  Star Patrol ", "PNG-1"), temp);
    EXPECT_EQ(read.game_name, "  Star Patrol ");
    // This must stop the test on failure, since the next line dereferences the icon.
    ASSERT_EQ(read.icon, folder / "icon.png");
    EXPECT_EQ(read_file(*read.icon), "PNG-1");
    struct stat info {};
    // lstat looks at the entry itself. stat would follow a link and report the mode of its target
    // instead.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits before they are
    // compared.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A later pick writes over the same file.
    const CartMetadata again =
        read_cart_metadata(make_cart("other.VELTOCART", "Other", "PNG-2"), temp);
    // The second cart ends in .VELTOCART, so this also shows that the case of the extension does
    // not matter.
    EXPECT_EQ(again.icon, folder / "icon.png");
    EXPECT_EQ(read_file(folder / "icon.png"), "PNG-2");
}

TEST_F(CartMetadataTest, WhatCannotBeReadIsLeftOut) {
    write_file(root / "broken.veltocart", "not a cart at all");
    struct Case {
        const char* what;
        fs::path path;
        std::optional<std::string> name;
        bool icon;
    };
    // Name and icon are judged apart: a blank or absent name still leaves the icon. The .zip case
    // holds a complete cart with both, so its file name alone is what leaves them out.
    const Case cases[] = {
        {"blank name", make_cart("blank.veltocart", " \t ", "PNG"), std::nullopt, true},
        {"no name", make_cart("nameless.veltocart", std::nullopt, "PNG"), std::nullopt, true},
        {"no icon", make_cart("plain.veltocart", "Plain", std::nullopt), "Plain", false},
        {"damaged cart", root / "broken.veltocart", std::nullopt, false},
        {"missing cart", root / "missing.veltocart", std::nullopt, false},
        {"not a cart name", make_cart("game.zip", "Zipped", "PNG"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        const CartMetadata read = read_cart_metadata(c.path, temp);
        EXPECT_EQ(read.game_name, c.name) << c.what;
        EXPECT_EQ(read.icon.has_value(), c.icon) << c.what;
    }
}

TEST_F(CartMetadataTest, NoIconWhenTheFolderIsTakenByALinkOrAFile) {
    const fs::path cart = make_cart("game.veltocart", "Star Patrol", "PNG");
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);

    // The link stands at the folder's path before the reader runs and leads to a real, writable
    // directory, so following it would succeed and leave an icon.png there.
    fs::create_directory_symlink(elsewhere, folder);
    CartMetadata read = read_cart_metadata(cart, temp);
    EXPECT_EQ(read.game_name, "Star Patrol");
    EXPECT_FALSE(read.icon);
    EXPECT_FALSE(fs::exists(elsewhere / "icon.png")) << "written through the planted link";

    // This removes the link and not the directory behind it, which frees the path for a plain
    // file.
    fs::remove(folder);
    write_file(folder, "a file");
    EXPECT_FALSE(read_cart_metadata(cart, temp).icon);
    EXPECT_EQ(read_file(folder), "a file");
}

TEST_F(CartMetadataTest, NoIconThroughALinkPlantedAsTheIconFile) {
    const fs::path cart = make_cart("game.veltocart", "Star Patrol", "PNG");
    const fs::path victim = root / "victim.txt";
    write_file(victim, "keep me");
    // The folder is made by this user with mode 0700, as the reader would make it, so the link
    // inside is the only thing out of place.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    fs::create_symlink(victim, folder / "icon.png");
    EXPECT_FALSE(read_cart_metadata(cart, temp).icon);
    EXPECT_EQ(read_file(victim), "keep me");
}

TEST_F(CartMetadataTest, NoIconInAFolderOfAnotherUser) {
    // Giving a folder to another user needs root. Root can also write there whatever the
    // permission bits say, so the missing icon has to come from a check on the folder and not from
    // a failed write.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(read_cart_metadata(make_cart("game.veltocart", "Star", "PNG"), temp).icon);
    EXPECT_FALSE(fs::exists(folder / "icon.png"));
}

}  // namespace
}  // namespace velto::core::launcher
