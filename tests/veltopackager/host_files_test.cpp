// Copying the running player's own files by their name patterns.
#include "veltopackager/host_files.hpp"

#include <gtest/gtest.h>

#include "packager_test_support.hpp"

namespace velto::packager {
namespace {

using testing::TempFolder;
using testing::tree_of;
using testing::write_file;
namespace fs = std::filesystem;

// Both name lists run over one and the same folder, and each result is compared as a complete set,
// so a file copied by mistake fails the test just as a missing one does. sdl2.dll in lower case is
// expected in neither set, which pins the match as case-sensitive.
TEST(HostFiles, CopiesTheFilesOfTheNameList) {
    TempFolder temp;
    const fs::path player = temp / "player";
    // Each file holds its own name as content, so reading SDL2.dll back later shows that the copy
    // came from the right source.
    for (const char* name : {"veltoplayer.exe", "SDL2.dll", "SDL2_mixer.dll", "avcodec-61.dll",
                             "avformat-61.dll", "avutil-59.dll", "avdevice-61.dll", "swscale-8.dll",
                             "swresample-5.dll", "java.exe", "sdl2.dll", "notes.txt", "veltoplayer",
                             "libveltoplayer_engines.so", "libSDL2-2.0.so.0", "libavcodec.so.59"})
        write_file(player / name, name);
    fs::create_directories(player / "avatars");  // a folder of a matching name is not copied
    // swlink.dll begins and ends like swscale-8.dll, which is copied, so being a link is what
    // keeps it out.
    fs::create_symlink(player / "SDL2.dll", player / "swlink.dll");  // nor is a link

    // Nothing has created the target folder before this call, so the function has to make it.
    ASSERT_TRUE(find_host_player_files(player, temp / "win", HostNameList::Windows).ok());
    EXPECT_EQ(tree_of(temp / "win"),
              (std::set<std::string>{"veltoplayer.exe", "SDL2.dll", "SDL2_mixer.dll",
                                     "avcodec-61.dll", "avformat-61.dll", "avutil-59.dll",
                                     "avdevice-61.dll", "swscale-8.dll", "swresample-5.dll",
                                     "java.exe", "libavcodec.so.59"}));
    EXPECT_EQ(testing::read_file(temp / "win/SDL2.dll"), "SDL2.dll");

    ASSERT_TRUE(find_host_player_files(player, temp / "unix", HostNameList::Unix).ok());
    EXPECT_EQ(tree_of(temp / "unix"),
              (std::set<std::string>{"veltoplayer", "veltoplayer.exe", "libveltoplayer_engines.so",
                                     "libSDL2-2.0.so.0", "libavcodec.so.59"}));
}

TEST(HostFiles, Failures) {
    TempFolder temp;
    // The folder can be read but holds nothing that matches, which must give another error than
    // the folder that does not exist, tried last.
    write_file(temp / "player/readme.md", "");
    auto none = find_host_player_files(temp / "player", temp / "out", HostNameList::Windows);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "no VeltoPlayer files found next to " + (temp / "player").string());
    auto lost = find_host_player_files(std::nullopt, temp / "out", HostNameList::Windows);
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error(), "could not locate current executable directory");
    auto unreadable = find_host_player_files(temp / "nowhere", temp / "out", HostNameList::Unix);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_TRUE(unreadable.error().starts_with("io: ")) << unreadable.error();
}

}  // namespace
}  // namespace velto::packager
