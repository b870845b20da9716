// The dialogs' titles and filters as zenity receives them, and the dialog program run for real: a
// stand-in zenity on PATH answers with a pick, a cancel or nothing at all.
#include "veltocore/launcher/file_dialogs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../files/temp_folder.hpp"

namespace velto::core::launcher {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(ZenityArguments, EachDialogsTitleAndFiltersInOrder) {
    struct Case {
        const DialogRequest& request;
        std::vector<std::string> args;
    };
    // The vectors are compared whole, so the order of arguments counts as well: --directory comes
    // before the title, and filters keep the order they are offered in. Each filter is a label, a
    // bar and its patterns parted by spaces.
    const Case cases[] = {
        {game_file_dialog(),
         {"--file-selection", "--title=Select Game File", "--file-filter=VeltoCart | *.veltocart",
          "--file-filter=Velto BASIC | *.velto *.bas", "--file-filter=All Files | *"}},
        {game_folder_dialog(), {"--file-selection", "--directory", "--title=Select Game Folder"}},
        {cart_dialog(),
         {"--file-selection", "--title=Select a veltocart to package",
          "--file-filter=VeltoCart | *.veltocart"}},
        {output_dialog(), {"--file-selection", "--directory", "--title=Select output directory"}},
        {icon_dialog(), {"--file-selection", "--title=Select icon", "--file-filter=PNG | *.png"}},
    };
    for (const Case& c : cases) EXPECT_EQ(zenity_arguments(c.request), c.args);
}

class ZenityDialogsTest : public ::testing::Test {
  protected:
    TempFolder root;
    fs::path bin = root / "bin";

    // A zenity that records its arguments, one a line, and answers with `body`.
    void install_zenity(const std::string& body) {
        const fs::path script = bin / "zenity";
        // The redirection is on the whole loop, so the file is emptied once per run and then takes
        // every argument. "$@" in quotes keeps an argument with spaces, such as a filter, on one
        // line. The body comes last, which makes its exit status the script's own.
        write_file(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                               (root / "args").string() + "'\n" + body);
        ::chmod(script.c_str(), 0755);
    }

    std::unique_ptr<FileDialogs> dialogs() {
        // /nowhere comes first so that the search has to go on past a directory without zenity.
        const std::string path = "/nowhere:" + bin.string();
        // The path is captured by value because the lookup is handed to the dialogs, which outlive
        // this function's locals.
        return make_zenity_dialogs([path](std::string_view name) -> std::optional<std::string> {
            if (name == "PATH") return path;
            return std::nullopt;
        });
    }
};

TEST_F(ZenityDialogsTest, APickIsThePrintedPath) {
    // The path has a space that must survive, the newline added by echo must go, and the warning
    // on stderr must not end up in the pick.
    install_zenity("echo '/home/jo/My Games/space.veltocart'\necho warning >&2\nexit 0\n");
    auto shown = dialogs();
    ASSERT_TRUE(shown->available());
    EXPECT_EQ(shown->show(game_file_dialog()), fs::path("/home/jo/My Games/space.veltocart"));
    EXPECT_EQ(read_file(root / "args"),
              "--file-selection\n--title=Select Game File\n--file-filter=VeltoCart | "
              "*.veltocart\n--file-filter=Velto BASIC | *.velto *.bas\n--file-filter=All Files "
              "| *\n");
}

TEST_F(ZenityDialogsTest, CancelAndEmptyAnswersPickNothing) {
    // The answers are a cancel, a success that prints nothing, and a path printed by a script that
    // then kills itself. In the last one $$ is the script's own process id, and the printed path
    // is dropped because the program did not exit normally.
    const char* answers[] = {"exit 1\n", "exit 0\n", "echo /x\nkill -9 $$\n"};
    for (const char* answer : answers) {
        install_zenity(answer);
        EXPECT_FALSE(dialogs()->show(game_folder_dialog())) << answer;
    }
}

TEST_F(ZenityDialogsTest, WithoutZenityTheDialogsAreUnavailable) {
    fs::create_directories(bin);
    // A file of the right name is not enough for the dialogs to be available, since it must also
    // be executable.
    write_file(bin / "zenity", "#!/bin/sh\necho /not/executable\n");  // not executable
    auto shown = dialogs();
    EXPECT_FALSE(shown->available());
    // Asking anyway is allowed and gives no pick, the same answer as a cancel.
    EXPECT_FALSE(shown->show(cart_dialog()));
}

}  // namespace
}  // namespace velto::core::launcher
