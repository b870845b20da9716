// Where the builds server's address and the user's folders come from.
#include "veltopackager/settings.hpp"

#include <gtest/gtest.h>

#include <map>

#include "packager_test_support.hpp"

namespace velto::packager {
namespace {

using testing::TempFolder;
using testing::write_file;

// Tests load_packager_settings and user_cache_dir with a lookup backed by a map, so the real
// process environment plays no part. A name missing from the map gives nullopt and one mapped to
// "" gives an empty string, which lets the tests tell unset from empty. The settings files lie in
// a TempFolder and are written or replaced between calls, so each expectation depends on the
// writes before it.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
    // The closure owns the map, so the lookup stays valid after the caller's temporary is gone.
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto found = values.find(std::string(name));
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(Settings, TheVariableThenTheFileThenTheDefault) {
    TempFolder home;
    const std::string config = (home / "config").string();
    // Loads anew on each call, so a file written in between takes effect. An error becomes text,
    // so a failed load shows up in the comparison.
    auto base_url = [&](std::map<std::string, std::string> env) {
        auto settings = load_packager_settings(environment(std::move(env)));
        return settings.ok() ? settings->player_builds_base_url : "error: " + settings.error();
    };
    // No file exists yet, and that is not an error: the built-in address is used.
    EXPECT_EQ(base_url({{"XDG_CONFIG_HOME", config}}), "https://player-builds.example");
    write_file(home / "config/veltoplayer/settings.json",
               R"({"player_builds_base_url": "https://mine.test", "other": 1})");
    // The unknown key "other" is ignored.
    EXPECT_EQ(base_url({{"XDG_CONFIG_HOME", config}}), "https://mine.test");
    EXPECT_EQ(
        base_url({{"XDG_CONFIG_HOME", config}, {"VELTOPLAYER_BUILDS_URL", "http://127.0.0.1:9"}}),
        "http://127.0.0.1:9");
    // An empty variable counts as unset.
    EXPECT_EQ(base_url({{"XDG_CONFIG_HOME", config}, {"VELTOPLAYER_BUILDS_URL", ""}}),
              "https://mine.test");
    // Without XDG_CONFIG_HOME (or with a relative one) the home folder's .config is read.
    write_file(home / ".config/veltoplayer/settings.json",
               R"({"player_builds_base_url": "https://home.test"})");
    // This file lies in .config and the earlier one in config, so the address returned tells which
    // of the two was read.
    EXPECT_EQ(base_url({{"HOME", home.path().string()}}), "https://home.test");
    EXPECT_EQ(base_url({{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", "rel"}}),
              "https://home.test");
}

TEST(Settings, DocumentationPagesOfTheMacosReadme) {
    TempFolder home;
    const std::string config = (home / "config").string();
    auto pages = [&](std::map<std::string, std::string> env) {
        env["XDG_CONFIG_HOME"] = config;
        auto settings = load_packager_settings(environment(std::move(env)));
        // Joins both pages with a space, so one comparison checks them together and a change to
        // the wrong one is noticed.
        return settings.ok() ? settings->apple_notarization_url + " " + settings->rcodesign_docs_url
                             : "error: " + settings.error();
    };
    EXPECT_EQ(pages({}),
              "https://developer.apple.com/documentation/security/"
              "notarizing-macos-software-before-distribution "
              "https://gregoryszorc.com/docs/apple-codesign/stable/");
    write_file(
        home / "config/veltoplayer/settings.json",
        R"({"apple_notarization_url": "https://a.test", "rcodesign_docs_url": "https://r.test",
                   "player_builds_base_url": "https://b.test"})");
    EXPECT_EQ(pages({}), "https://a.test https://r.test");
    // Each variable wins over its key alone.
    EXPECT_EQ(pages({{"VELTOPLAYER_APPLE_NOTARIZATION_URL", "https://a.env"},
                     {"VELTOPLAYER_RCODESIGN_DOCS_URL", ""}}),
              "https://a.env https://r.test");
    EXPECT_EQ(pages({{"VELTOPLAYER_RCODESIGN_DOCS_URL", "https://r.env"}}),
              "https://a.test https://r.env");
    // Called directly because pages() does not return the builds address. Setting that variable
    // must leave the keys of the file in force for the other settings.
    auto with_builds_variable = load_packager_settings(
        environment({{"XDG_CONFIG_HOME", config}, {"VELTOPLAYER_BUILDS_URL", "https://b.env"}}));
    ASSERT_TRUE(with_builds_variable.ok());
    EXPECT_EQ(with_builds_variable->player_builds_base_url, "https://b.env");
    EXPECT_EQ(with_builds_variable->apple_notarization_url, "https://a.test");
    // One value of the wrong type fails the whole load; the default page is not used in its place.
    write_file(home / "config/veltoplayer/settings.json", R"({"rcodesign_docs_url": 1})");
    EXPECT_TRUE(pages({}).starts_with("error: json: ")) << pages({});
}

TEST(Settings, ABrokenFileIsAJsonError) {
    TempFolder home;
    // A null is an error and does not count as unset, and a repeated key is refused, so neither of
    // its two values wins.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[\"https://array.test\"]", "expected a JSON object"},
        {R"({"player_builds_base_url": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"player_builds_base_url": null})", "invalid type: null"},
        {R"({"player_builds_base_url": "a", "player_builds_base_url": "b"})", "duplicate field"},
        {"{", "at line 1"},
    };
    for (const auto& [json, fault] : cases) {
        write_file(home / "veltoplayer/settings.json", json);
        // Here the temporary folder itself is the config folder, so the file lies directly in its
        // veltoplayer folder.
        auto settings = load_packager_settings(environment({{"XDG_CONFIG_HOME", home.path()}}));
        ASSERT_FALSE(settings.ok()) << json;
        // The message begins with the file's path, so a user can see which file to mend.
        EXPECT_TRUE(
            settings.error().starts_with("json: " + (home / "veltoplayer/settings.json").string()))
            << settings.error();
        // Each fault is only a part of the message, so it is searched for and not compared whole.
        EXPECT_NE(settings.error().find(fault), std::string::npos) << settings.error();
    }
}

TEST(Settings, CacheFolder) {
    EXPECT_EQ(user_cache_dir(environment({{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}})), "/c");
    // A relative XDG_CACHE_HOME is ignored like an unset one: "c" leads to "/h/.cache", not to
    // "/h/c".
    EXPECT_EQ(user_cache_dir(environment({{"XDG_CACHE_HOME", "c"}, {"HOME", "/h"}})), "/h/.cache");
    EXPECT_EQ(user_cache_dir(environment({{"HOME", "/h"}})), "/h/.cache");
}

}  // namespace
}  // namespace velto::packager
