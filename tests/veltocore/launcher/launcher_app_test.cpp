// The launcher's record and its tab rules without a window: defaults from the environment, what
// the fields show, drops and picks, when Package and Launch are possible, and what Launch sends.
#include "veltocore/launcher/launcher_app.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include <map>

#include "../files/temp_folder.hpp"

namespace velto::core::launcher {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// Stands in for the process environment, so the results don't depend on the machine running the
// tests. The map is moved into the returned function, which therefore owns its values and may
// outlive the caller's map. A name not in the map gives nullopt, which is different from a
// variable set to an empty string.
packager::EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// The default sender belongs to no channel, which is enough for tests that never press Launch.
LauncherApp new_app(std::map<std::string, std::string> env = {}) {
    return make_launcher_app(LaunchSender(), environment(std::move(env)));
}

TEST(LauncherAppDefaults, SigningIdentityIsTheVariableExactlyOrEmpty) {
    struct Case {
        std::optional<std::string> variable;
        std::string field;
    };
    // The spaces around the identity are kept, since the field shows the variable unchanged. Bytes
    // that are not UTF-8 empty the whole field, unlike the game field, where a bad byte is merely
    // replaced for display.
    const Case cases[] = {
        {std::nullopt, ""},
        {"  Developer ID Application: Jo (AB12CD34EF)  ",
         "  Developer ID Application: Jo (AB12CD34EF)  "},
        {"Developer \xFF\xFE", ""},  // not valid UTF-8
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> env;
        // An unset variable is left out of the map and not stored as empty, so the lookup returns
        // nullopt for it.
        if (c.variable) env["APPLE_SIGNING_IDENTITY"] = *c.variable;
        EXPECT_EQ(new_app(env).signing_identity, c.field) << c.variable.value_or("(unset)");
    }
}

TEST(LauncherAppDefaults, OutputFolderIsDownloadsThenHomeThenHere) {
    TempFolder root;
    const fs::path home = root / "home";
    write_file(home / ".config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    write_file(root / "other-config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n");
    write_file(root / "no-downloads/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    struct Case {
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    // $HOME inside the file is expanded, so the first case gives home/Fetched. XDG_CONFIG_HOME
    // replaces home/.config altogether: when its file names no download folder the answer is home,
    // and Fetched is not tried. Neither Fetched nor bare is ever created, so the folder does not
    // have to exist to be offered.
    const Case cases[] = {
        {{{"HOME", home.string()}}, home / "Fetched"},
        {{{"HOME", home.string()}, {"XDG_CONFIG_HOME", (root / "other-config").string()}},
         "/srv/downloads"},
        {{{"HOME", home.string()}, {"XDG_CONFIG_HOME", (root / "no-downloads").string()}}, home},
        {{{"HOME", (root / "bare").string()}}, root / "bare"},
    };
    for (const Case& c : cases) EXPECT_EQ(new_app(c.env).output_dir, c.expected);
}

TEST(LauncherAppDefaults, StartsOnThePlayTabWithWindowsTickedAndNothingChosen) {
    const LauncherApp app = new_app();
    EXPECT_EQ(app.tab, LauncherTab::Play);
    EXPECT_TRUE(app.target_windows && app.use_host_binary);
    EXPECT_FALSE(app.target_macos || app.target_linux || app.fullscreen);
    // Index 0 is the 640x480 preset, as the Launch test below shows.
    EXPECT_EQ(app.window_size_index, 0u);
    EXPECT_FALSE(app.game_path || app.cart || app.icon || app.header_texture);
    EXPECT_FALSE(app.status->running());
}

TEST(LauncherTexts, GameFieldShowsTheLastNameAndMarksFolders) {
    TempFolder root;
    fs::create_directories(root / "Space Game");
    write_file(root / "Space Game/main.velto", "PRINT 1\n");
    struct Case {
        std::optional<fs::path> game;
        std::string shown;
    };
    // The slash at the end comes from what is on disk, not from how the path is written: "Space
    // Game", "Space Game/" and "Space Game/." all show as "Space Game/". "/" and "games/.." have
    // no last name worth showing and appear whole. The bytes E2 80 A6 are the ellipsis in UTF-8,
    // and EF BF BD is the replacement character.
    const Case cases[] = {
        {std::nullopt, "(drop a game here, or browse\xE2\x80\xA6)"},
        {root / "Space Game", "Space Game/"},
        {(root / "Space Game").string() + "/", "Space Game/"},
        {(root / "Space Game").string() + "/.", "Space Game/"},
        {root / "Space Game/main.velto", "main.velto"},
        {root / "missing.veltocart", "missing.veltocart"},  // not checked, shown as a file
        {fs::path("/"), "/"},
        {fs::path("games/.."), "games/.."},
        {root / "caf\xE9.veltocart", "caf\xEF\xBF\xBD.veltocart"},  // Latin-1 byte replaced
    };
    for (const Case& c : cases)
        EXPECT_EQ(game_display_text(c.game), c.shown) << c.game.value_or("(none)");
}

TEST(LauncherTexts, CartAndIconFieldsShowFullPathsOrTheirPlaceholders) {
    EXPECT_EQ(cart_display_text(std::nullopt), "(drop a .veltocart here, or browse\xE2\x80\xA6)");
    // Unlike the game field, these two show the whole path.
    EXPECT_EQ(cart_display_text(fs::path("/home/jo/Space Game.veltocart")),
              "/home/jo/Space Game.veltocart");
    EXPECT_EQ(icon_display_text(std::nullopt), "(optional)");
    EXPECT_EQ(icon_display_text(fs::path("/tmp/x/icon.png")), "/tmp/x/icon.png");
}

TEST(CanPackage, NeedsACartANameThatIsNotBlankAPlatformAndNoJob) {
    struct Case {
        const char* what;
        bool cart;
        std::string name;
        bool windows, macos, linux;
        bool running;
        bool expected;
    };
    // Each failing row breaks one condition and meets the others, so a wrong result points at one
    // rule. E2 80 83 is the em space, which means that a blank name is judged by Unicode spaces
    // and not just ASCII ones.
    const Case cases[] = {
        {"complete", true, "Star Patrol", true, false, false, false, true},
        {"macOS alone", true, "Star Patrol", false, true, false, false, true},
        {"linux alone", true, "Star Patrol", false, false, true, false, true},
        {"no cart", false, "Star Patrol", true, false, false, false, false},
        {"empty name", true, "", true, false, false, false, false},
        {"name of spaces", true, "   ", true, false, false, false, false},
        {"name of Unicode spaces", true, "\xE2\x80\x83\t", true, false, false, false, false},
        {"no platform", true, "Star Patrol", false, false, false, false, false},
        {"job running", true, "Star Patrol", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // A new app starts with Windows ticked, so all three platforms are set from the row.
        // Otherwise "macOS alone" and "no platform" would still have Windows.
        LauncherApp app = new_app();
        if (c.cart) app.cart = "/carts/game.veltocart";
        app.game_name = c.name;
        app.target_windows = c.windows;
        app.target_macos = c.macos;
        app.target_linux = c.linux;
        EXPECT_EQ(can_package(app, c.running), c.expected) << c.what;
    }
}

TEST(ChooseCart, FillsNameAndIconOnlyWhereEmptyAndAlwaysTakesTheCart) {
    LauncherApp app = new_app();
    // The cart's metadata is passed in already read, so these paths need not exist.
    choose_cart(app, "/a.veltocart", {"First Game", fs::path("/tmp/i/icon.png")});
    EXPECT_EQ(app.cart, fs::path("/a.veltocart"));
    EXPECT_EQ(app.game_name, "First Game");
    EXPECT_EQ(app.icon, fs::path("/tmp/i/icon.png"));

    // A second cart keeps the name and icon already there.
    choose_cart(app, "/b.veltocart", {"Second Game", fs::path("/tmp/j/icon.png")});
    EXPECT_EQ(app.cart, fs::path("/b.veltocart"));
    EXPECT_EQ(app.game_name, "First Game");
    EXPECT_EQ(app.icon, fs::path("/tmp/i/icon.png"));

    // Emptied by the user, they are filled again; nothing read leaves them as they are.
    app.game_name.clear();
    app.icon.reset();
    // Empty metadata still changes the cart, but has nothing to put into the two empty fields.
    choose_cart(app, "/c.veltocart", {});
    EXPECT_EQ(app.game_name, "");
    EXPECT_FALSE(app.icon);
    // Name and icon are filled separately: this cart brings a name and no icon, so only the name
    // changes.
    choose_cart(app, "/d.veltocart", {"Third", std::nullopt});
    EXPECT_EQ(app.game_name, "Third");
    EXPECT_EQ(app.cart, fs::path("/d.veltocart"));
}

TEST(AcceptDrop, PlayTabTakesAnyPathAsTheGamePackageTabTakesItAsTheCart) {
    TempFolder root;
    fs::create_directories(root / "game");
    write_file(root / "notes.txt", "not a cart");

    LauncherApp app = new_app();
    // A new app is on the Play tab, so the drop becomes the game. The open tab alone decides where
    // a path goes.
    accept_drop(app, root / "game");
    EXPECT_EQ(app.game_path, root / "game");
    EXPECT_EQ(game_display_text(app.game_path), "game/");
    EXPECT_FALSE(app.cart);

    app.tab = LauncherTab::Package;
    // The drop is taken as the cart whatever its extension. Nothing can be read from a text file,
    // so the name and icon stay empty.
    accept_drop(app, root / "notes.txt");
    EXPECT_EQ(app.cart, root / "notes.txt");
    EXPECT_EQ(app.game_name, "");
    EXPECT_FALSE(app.icon);
    EXPECT_EQ(app.game_path, root / "game");  // the Play choice is kept
}

TEST(Launch, SendsThePresetSizeUnlessFullscreenAndClosesTheWindow) {
    struct Case {
        std::size_t preset;
        bool fullscreen;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    };
    // The first number is an index into the size presets. Fullscreen wins over the preset: index 3
    // gives 1280x720 in a window and no size at all in fullscreen.
    const Case cases[] = {
        {0, false, std::pair{640u, 480u}},
        {3, false, std::pair{1280u, 720u}},
        {5, false, std::pair{1920u, 1080u}},
        {3, true, std::nullopt},
    };
    for (const Case& c : cases) {
        // The channel is a local of the loop, so its receiver is still there when the request is
        // sent, and no request is carried over to the next case.
        LaunchChannel channel = make_launch_channel();
        LauncherApp app = make_launcher_app(channel.sender, environment({}));
        app.game_path = "/games/star";
        app.window_size_index = c.preset;
        app.fullscreen = c.fullscreen;
        press_launch(app);
        EXPECT_TRUE(app.launch_requested);
        std::optional<LaunchRequest> sent = channel.receiver.try_take();
        // Has to stop the test on failure, because the lines below dereference the request.
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->path, "/games/star");
        EXPECT_EQ(sent->window_size, c.size) << c.preset;
        EXPECT_EQ(sent->fullscreen, c.fullscreen);
        EXPECT_FALSE(channel.receiver.try_take()) << "one request per launch";
    }
}

TEST(Launch, WithoutAGameNothingHappensAndAGoneReceiverStillCloses) {
    LaunchChannel channel = make_launch_channel();
    LauncherApp app = make_launcher_app(channel.sender, environment({}));
    press_launch(app);
    // The flag stays false without a game, so the window remains open for the user to choose one.
    EXPECT_FALSE(app.launch_requested);
    EXPECT_FALSE(channel.receiver.try_take());

    // The optional allows the channel to be destroyed early. The app keeps its own copy of the
    // sender, whose receiver is then gone.
    std::optional<LaunchChannel> gone = make_launch_channel();
    LauncherApp orphan = make_launcher_app(gone->sender, environment({}));
    gone.reset();
    orphan.game_path = "/games/star";
    press_launch(orphan);
    // The request is lost, yet the window still closes: the flag does not depend on whether the
    // send succeeded.
    EXPECT_TRUE(orphan.launch_requested);
}

TEST(RelaunchArguments, GamePathMadeAbsoluteThenSizeOrFullscreen) {
    const fs::path here = fs::current_path();
    struct Case {
        LaunchRequest request;
        std::vector<std::string> args;
    };
    // The path always comes first. Size and fullscreen each add their own option, and a request
    // with neither gives the path alone. An absolute path starts with a slash, so it can't be
    // taken for an option.
    const Case cases[] = {
        {{"/games/star", std::pair{1280u, 720u}, false},
         {"/games/star", "--window-size", "1280x720"}},
        {{"/games/star", std::nullopt, true}, {"/games/star", "--fullscreen"}},
        {{"/games/star", std::nullopt, false}, {"/games/star"}},
        // Relative names that the child would read as an option or a subcommand.
        {{"--dap", std::pair{640u, 480u}, false},
         {(here / "--dap").string(), "--window-size", "640x480"}},
        {{"package", std::nullopt, true}, {(here / "package").string(), "--fullscreen"}},
    };
    for (const Case& c : cases) EXPECT_EQ(relaunch_arguments(c.request), c.args);
}

// File… may pick the game's source file: the child is given its folder, which it can run.
TEST(RelaunchArguments, ASourceFileLaunchesItsFolder) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("velto-launch-" + std::to_string(::getpid()));
    // This makes both levels at once and has to come before the loop, because ofstream creates
    // files but not the directories above them.
    fs::create_directories(folder / "sub");
    for (const char* name : {"main.bas", "MAIN.VELTO", "sub/main.velto", "game.veltocart"})
        std::ofstream(folder / name) << "x";
    struct Case {
        fs::path picked;
        fs::path launched;
    };
    // An existing .bas or .velto file is replaced by the folder that holds it, in either letter
    // case, so sub/main.velto gives sub and not the top folder. missing.bas has the right
    // extension but is not on disk, so its path is passed on unchanged, as are carts and folders.
    const Case cases[] = {
        {folder / "main.bas", folder},
        {folder / "MAIN.VELTO", folder},
        {folder / "sub" / "main.velto", folder / "sub"},
        {folder / "game.veltocart", folder / "game.veltocart"},  // a cart runs as it is
        {folder / "missing.bas", folder / "missing.bas"},        // the child reports it
        {folder / "sub", folder / "sub"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args =
            relaunch_arguments({c.picked.string(), std::nullopt, false});
        // front() on an empty vector is undefined, so the test stops here if no arguments came
        // back.
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(fs::path(args.front()), c.launched) << c.picked;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace velto::core::launcher
