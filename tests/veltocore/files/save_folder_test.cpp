// Where cart games keep their saves: a safe folder name from the cart's id or its contents, and
// the save folder laid over the cart's files.
#include "veltocore/files/save_folder.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "temp_folder.hpp"
#include "veltocore/files/sandbox_file_access.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

VeltoCartManifest with_id(std::optional<std::string> id) {
    VeltoCartManifest manifest;
    manifest.game_id = std::move(id);
    FileEntry main;
    main.path = "main.bas";
    main.sha256 = cart_crypto::sha256(std::vector<std::uint8_t>{'P'});
    manifest.files.push_back(main);
    return manifest;
}

TEST(SaveFolderName, AnIdInASafeFormOrTheDigestOfTheContents) {
    struct Case {
        std::optional<std::string> id;
        std::string pattern;  // of the whole name
    };
    const std::string digest = "digest-[0-9a-f]{64}";
    const std::vector<Case> cases = {
        {"com.example.game", "com\\.example\\.game"},
        {"My_Game-2", "My_Game-2"},
        // Whatever a file name cannot hold becomes "_", and a digest of the id keeps two ids
        // that read alike apart.
        {"com.example/score game", "com\\.example_score_game-[0-9a-f]{12}"},
        {"../../etc", "_\\._\\.\\._etc-[0-9a-f]{12}"},
        {"..", "_\\.-[0-9a-f]{12}"},
        {".hidden", "_hidden-[0-9a-f]{12}"},
        {std::string(100, 'a'), std::string(64, 'a') + "-[0-9a-f]{12}"},
        {"\xC3\xA9t\xC3\xA9", "__t__-[0-9a-f]{12}"},
        // Nothing usable: the contents name the folder.
        {std::nullopt, digest},
        {"", digest},
        {"///", digest},
    };
    for (const Case& c : cases) {
        const std::string name = save_folder_name(with_id(c.id));
        EXPECT_TRUE(std::regex_match(name, std::regex(c.pattern)))
            << (c.id ? *c.id : "(none)") << " -> " << name;
    }
    EXPECT_NE(save_folder_name(with_id("a/b")), save_folder_name(with_id("a_b")));
    EXPECT_NE(save_folder_name(with_id("a/b")), save_folder_name(with_id("a:b")));

    // The digest follows the files, not the order the manifest lists them in.
    VeltoCartManifest two = with_id(std::nullopt);
    FileEntry extra;
    extra.path = "level.txt";
    extra.sha256 = cart_crypto::sha256(std::vector<std::uint8_t>{'L'});
    two.files.push_back(extra);
    VeltoCartManifest swapped = two;
    std::swap(swapped.files[0], swapped.files[1]);
    EXPECT_EQ(save_folder_name(two), save_folder_name(swapped));
    EXPECT_NE(save_folder_name(two), save_folder_name(with_id(std::nullopt)));
}

TEST(SaveFolder, LaidOverTheCartReadsSavesFirstAndWritesOnlyThere) {
    TempFolder temp;
    write_file(temp / "cart/level.txt", "shipped level");
    write_file(temp / "cart/score.txt", "0");
    write_file(temp / "saves/score.txt", "42");
    write_file(temp / "secret.txt", "secret");
    const auto files = SandboxFileAccess::over_cart(temp / "saves", temp / "cart");

    EXPECT_EQ(*files->read_text("score.txt"), "42");
    EXPECT_EQ(*files->read_text("level.txt"), "shipped level");
    EXPECT_TRUE(files->exists("level.txt"));
    ASSERT_TRUE(files->write_text("level.txt", "my level").ok());
    ASSERT_TRUE(files->write_text("sub/new.txt", "new").ok());
    EXPECT_EQ(read_file(temp / "cart/level.txt"), "shipped level");
    EXPECT_EQ(read_file(temp / "saves/level.txt"), "my level");
    EXPECT_EQ(*files->read_text("level.txt"), "my level");
    EXPECT_EQ(read_file(temp / "saves/sub/new.txt"), "new");

    // Neither folder can be left.
    for (const char* escape : {"../secret.txt", "../cart/level.txt", "sub/../../x.txt"}) {
        EXPECT_FALSE(files->write_text(escape, "x").ok()) << escape;
        EXPECT_FALSE(files->read_text(escape).ok()) << escape;
    }
    EXPECT_EQ(read_file(temp / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(temp / "x.txt"));
}

TEST(SaveFolder, MadeInTheUsersDataFolderForTheUserAlone) {
    TempFolder temp;
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> kept =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    const Result<fs::path> folder = open_save_folder(with_id("com.example.game"));
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, temp / "data/veltoplayer/saves/com.example.game");
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // Once made, it is found again as it is.
    write_file(*folder / "kept.txt", "kept");
    ASSERT_TRUE(open_save_folder(with_id("com.example.game")).ok());
    EXPECT_EQ(read_file(*folder / "kept.txt"), "kept");
    // A link in its place is not followed.
    fs::create_symlink(temp / "elsewhere", temp / "data/veltoplayer/saves/linked");
    fs::create_directories(temp / "elsewhere");
    EXPECT_FALSE(open_save_folder(with_id("linked")).ok());
    if (kept)
        ::setenv("XDG_DATA_HOME", kept->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace velto::core
