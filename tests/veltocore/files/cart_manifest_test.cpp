/*
 * Checks the JSON manifest of a cart, the rules for entry paths and cart file names, and how the
 * cart key is parsed and chosen. One manifest is written and parsed back; the others are JSON
 * texts that must be refused with an exact message. manifest_with() wraps a chunk list into a
 * one-file manifest, so that a case spells out just what it breaks. The last test changes
 * VELTOCART_KEY for the whole process and unsets it again at its end.
 */
#include "veltocore/files/cart_manifest.hpp"

#include <gtest/gtest.h>

#include "veltocore/files/cart_entry_path.hpp"
#include "veltocore/files/cart_key.hpp"
#include "veltocore/files/cart_reader.hpp"

namespace velto::core {
namespace {

const std::string kHash(64, 'a');

// One file entry of the given chunk list, as JSON.
std::string manifest_with(std::string_view chunks, std::string_view size = "10",
                          std::string_view hash = kHash) {
    return R"({"format": 1, "files": [{"path": "a.txt", "size": )" + std::string(size) +
           R"(, "sha256": ")" + std::string(hash) + R"(", "chunks": [)" + std::string(chunks) +
           "]}]}";
}

// Valid with the default size: rawSize 10 adds up to 10, and length 40 lies between the lengths 16
// and 9000 that are refused for 10 bytes. A case can then break one thing at a time.
const std::string kChunk = R"({"offset": 0, "length": 40, "rawSize": 10, "nonce": 1})";

TEST(CartManifest, WrittenManifestsReadBack) {
    VeltoCartManifest manifest;
    manifest.game_name = "Space \"Quest\" ✨";
    manifest.version = "2.1";
    // The size has to equal the sum of the chunks' raw sizes, here three times 1 MiB, or parsing
    // fails.
    FileEntry entry{"dir/a.txt", 3 * 1024 * 1024, {}, {}};
    entry.sha256[0] = 0xAB;
    for (std::uint64_t i = 0; i < 3; ++i) {
        // Offset, length and nonce differ from chunk to chunk, so mixed-up fields or chunks would
        // show: the last one has 2000, 902 and 3. Nonces start at 1 because 0 is the manifest's.
        entry.chunks.push_back({i * 1000, 900 + i, 1024 * 1024, i + 1});
    }
    manifest.files = {entry, FileEntry{"empty", 0, {}, {}}};

    auto parsed = parse_cart_manifest(write_cart_manifest(manifest));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->game_name, manifest.game_name);
    EXPECT_EQ(parsed->game_id, std::nullopt);
    EXPECT_EQ(parsed->version, "2.1");
    ASSERT_EQ(parsed->files.size(), 2u);
    const auto& back = parsed->files[0];
    EXPECT_EQ(back.path, "dir/a.txt");
    EXPECT_EQ(back.size, entry.size);
    EXPECT_EQ(back.sha256, entry.sha256);
    ASSERT_EQ(back.chunks.size(), 3u);
    EXPECT_EQ(back.chunks[2].offset, 2000u);
    EXPECT_EQ(back.chunks[2].length, 902u);
    EXPECT_EQ(back.chunks[2].raw_size, 1024u * 1024u);
    EXPECT_EQ(back.chunks[2].nonce, 3u);
    EXPECT_TRUE(parsed->files[1].chunks.empty());
}

TEST(CartManifest, RefusesWhatCouldNotHaveBeenWritten) {
    // Each pair is a JSON text and the message after the common prefix. Where rawSize is the
    // fault, the file's size is changed to match it (0 with 0, 1048577 with 1048577), so the sum
    // still holds and the chunk's own limit is what gets reported.
    const std::pair<std::string, std::string> cases[] = {
        {"not json", "not valid JSON"},
        {"[]", "not a JSON object"},
        {R"({"files": []})", "\"format\" must be 1"},
        {R"({"format": 2, "files": []})", "\"format\" must be 1"},
        {R"({"format": 1})", "\"files\" must be a list"},
        {R"({"format": 1, "gameName": 5, "files": []})", "\"gameName\" must be a text"},
        {R"({"format": 1, "files": [7]})", "file 0 must be an object"},
        {R"({"format": 1, "files": [{"size": 0}]})", "file 0 has no \"path\" text"},
        {manifest_with(kChunk, "-10"), "file 'a.txt': \"size\" must be a whole number"},
        {manifest_with(kChunk, "10", "ABC"), "file 'a.txt': \"sha256\" must be 64 hex digits"},
        {manifest_with(kChunk, "10", std::string(64, 'A')),
         "file 'a.txt': \"sha256\" must be 64 hex digits"},
        {manifest_with(kChunk, "11"), "file 'a.txt': its chunks do not add up to its size"},
        {manifest_with("5"), "file 'a.txt' chunk 0 must be an object"},
        {manifest_with(R"({"offset": 0, "length": 40, "rawSize": 10})"),
         "file 'a.txt' chunk 0: \"nonce\" must be a whole number"},
        {manifest_with(R"({"offset": 0, "length": 40, "rawSize": 0, "nonce": 1})", "0"),
         "file 'a.txt' chunk 0 holds 0 bytes (1 to 1 MiB)"},
        {manifest_with(R"({"offset": 0, "length": 40, "rawSize": 1048577, "nonce": 1})", "1048577"),
         "file 'a.txt' chunk 0 holds 1048577 bytes (1 to 1 MiB)"},
        {manifest_with(R"({"offset": 0, "length": 16, "rawSize": 10, "nonce": 1})"),
         "file 'a.txt' chunk 0 has an impossible length 16"},
        {manifest_with(R"({"offset": 0, "length": 9000, "rawSize": 10, "nonce": 1})"),
         "file 'a.txt' chunk 0 has an impossible length 9000"},
        {manifest_with(R"({"offset": 0, "length": 40, "rawSize": 10, "nonce": 0})"),
         "file 'a.txt' chunk 0 uses the manifest's nonce"},
        {std::string(17, '[') + std::string(17, ']'), "nested too deeply"},
    };
    for (const auto& [json, why] : cases) {
        auto parsed = parse_cart_manifest(json);
        ASSERT_FALSE(parsed.ok()) << json;
        EXPECT_EQ(parsed.error(), "Invalid cart manifest: " + why) << json;
    }
}

TEST(CartManifest, BoundsTheContentOfAllFilesTogether) {
    // 4097 entries of 1 MiB each: one MiB past the limit.
    std::string files;
    const std::string chunk = R"({"offset": 0, "length": 40, "rawSize": 1048576, "nonce": 1})";
    // 4096 entries would come to exactly 4 GiB. The sizes are just numbers in the JSON, so no
    // content of that size is needed.
    for (int i = 0; i < 4097; ++i) {
        if (i > 0) files += ",";
        files += R"({"path": "f", "size": 1048576, "sha256": ")" + kHash + R"(", "chunks": [)" +
                 chunk + "]}";
    }
    EXPECT_EQ(parse_cart_manifest(R"({"format": 1, "files": [)" + files + "]}").error(),
              "Invalid cart manifest: the files add up to more than 4 GiB");
}

TEST(CartPaths, WhichEntryPathsAreSafe) {
    // Dots are refused as a whole component, not as part of a name. A colon is refused as the
    // second character, where it reads as a drive: `ab:c` passes, `x:y` does not.
    for (const char* safe : {"main.bas", "a/b/c.png", "..hidden", "a..b/c", "ab:c", "sp ace"}) {
        EXPECT_TRUE(is_safe_cart_entry_path(safe)) << safe;
    }
    for (const std::string& unsafe : std::vector<std::string>{
             "", "/etc/passwd", "..", "../x", "a/..", "a/../b", "a\\b", "\\\\server\\share", "C:x",
             "x:y", "c:/x", "./a", "a/./b", "a//b", "a/", std::string("a\0b", 3)}) {
        EXPECT_FALSE(is_safe_cart_entry_path(unsafe)) << unsafe;
    }
    // Control characters, DEL included, become \x and two hex digits, so a printed path cannot
    // drive the terminal.
    EXPECT_EQ(printable_entry_path("a\x1b[2J\x7f/b"), "a\\x1b[2J\\x7f/b");
}

TEST(CartPaths, CartExtensionIgnoresAsciiCase) {
    // The extension must end the last component and follow at least one character of a name:
    // `.g.veltocart` is a cart, `.veltocart` and `dir.veltocart/game` are not.
    const std::pair<const char*, bool> cases[] = {
        {"game.veltocart", true},      {"dir/g.VELTOCART", true}, {"a.b.VeltoCart", true},
        {".g.veltocart", true},        {".veltocart", false},     {"game", false},
        {"game.veltocart.zip", false}, {"veltocart", false},      {"game.veltocar", false},
        {"dir.veltocart/game", false},
    };
    for (const auto& [path, cart] : cases) EXPECT_EQ(is_cart_path(path), cart) << path;
}

TEST(CartKey, ParsesSixtyFourHexDigitsOnly) {
    // 4 + 56 + 4 digits make 32 bytes, the last four digits being bytes 30 and 31. Upper case is
    // taken here, unlike in a manifest's sha256.
    const auto key = parse_cart_key("00ff" + std::string(56, '0') + "A1b2");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ((*key)[1], 0xFF);
    EXPECT_EQ((*key)[30], 0xA1);
    EXPECT_EQ((*key)[31], 0xB2);
    for (const std::string& bad : {std::string(63, '0'), std::string(65, '0'),
                                   std::string(63, '0') + "g", std::string(62, '0') + " 0"}) {
        EXPECT_FALSE(parse_cart_key(bad).has_value()) << bad;
    }
}

TEST(CartKey, TheEnvironmentReplacesTheBuiltInKeyAndAMalformedOneIsRefused) {
    ::unsetenv("VELTOCART_KEY");
    ASSERT_TRUE(cart_master_key().ok());
    // The variable has to be read on each call: a result kept from this one would fail the
    // comparison after the next setenv.
    EXPECT_EQ(*cart_master_key(), builtin_cart_key());
    ::setenv("VELTOCART_KEY", std::string(64, 'e').c_str(), 1);
    ASSERT_TRUE(cart_master_key().ok());
    EXPECT_EQ(*cart_master_key(), *parse_cart_key(std::string(64, 'e')));
    // A set variable that is not a key never falls back to the public key, an empty one included.
    for (const char* bad : {"xyz", "", "0123"}) {
        ::setenv("VELTOCART_KEY", bad, 1);
        const Result<CartKey> key = cart_master_key();
        ASSERT_FALSE(key.ok()) << bad;
        EXPECT_EQ(key.error(),
                  "VELTOCART_KEY is not 64 hexadecimal digits; set it to the key or unset it to "
                  "use the built-in key");
    }
    ::unsetenv("VELTOCART_KEY");
}

}  // namespace
}  // namespace velto::core
