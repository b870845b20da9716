/*
 * Checks that equal content gets an equal key, whether it comes as raw bytes, as Base64 or inside
 * a data URL, and that the cache set and its JSON entries keep their form. Keys are lower-case
 * hexadecimal SHA-256 digests. Text is decoded before it is hashed, so the strict Base64 rules
 * also decide which texts get a key at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltocache/asset_cache.hpp"
#include "veltocache/base64.hpp"
#include "veltocache/cache_entry_json.hpp"
#include "veltocache/content_key.hpp"

namespace velto::cache {
namespace {

TEST(ContentKey, MatchesKnownSha256Digests) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    // The 56-byte text needs a second 64-byte block, since the padding byte and the 8-byte length
    // no longer fit in the first. The million letters run through many blocks.
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_key(c.bytes), c.digest);
}

TEST(ContentKey, OfBase64AndDataUrls) {
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct Case {
        const char* text;
        std::optional<std::string> key;
    };
    // With a comma, only the part from the first comma up to the next one is decoded. YWJj is the
    // Base64 form of abc, hence the shared key.
    const std::vector<Case> cases = {
        {"YWJj", abc},
        {"data:image/png;base64,YWJj", abc},
        {"data:image/png;base64,YWJj,ignored", abc},
        {"data:nocomma", std::nullopt},  // the whole text is not Base64
        {"YWJ", std::nullopt},
        {"YW Jj", std::nullopt},
        {"data:x,YW=j", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(content_key_of_data_url(c.text), c.key) << c.text;
    EXPECT_EQ(content_key_of_base64("YWJj"), abc);
    // This function does not strip a data URL header, so the colon and comma make the text
    // invalid.
    EXPECT_EQ(content_key_of_base64("data:x,YWJj"), std::nullopt);
}

TEST(Base64, StrictStandardAlphabetWithPadding) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // In Zg== the g is 32, binary 100000: its top two bits finish the byte and the other four are
    // zero. The h in Zh== is 33 and leaves a stray 1 bit, so it is refused.
    const std::vector<Case> cases = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"+/8=", "\xfb\xff"},
        {"Zg", std::nullopt},    // padding required
        {"Zg=a", std::nullopt},  // padding only at the end
        {"Z===", std::nullopt},
        {"Zh==", std::nullopt},    // unused bits must be zero
        {"Zm9v\n", std::nullopt},  // no white space
        {"-_8=", std::nullopt},    // not the URL alphabet
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text);
        if (!c.bytes) {
            EXPECT_FALSE(decoded.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes);
        // Encoding back gives the same text because strict decoding accepts just one spelling for
        // each byte string.
        EXPECT_EQ(base64_encode(*decoded), c.text);
    }
}

TEST(AssetCache, ReplaceAllSwapsTheWholeSet) {
    AssetCache cache;
    cache.insert("old");
    EXPECT_TRUE(cache.contains("old"));
    // The new set replaces the old one and is not merged into it, so "old" must be gone
    // afterwards.
    cache.replace_all({{"a", CacheEntry{"A", "texture", 1, 2}}, {"b", CacheEntry{}}});
    EXPECT_FALSE(cache.contains("old"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("b"));
    EXPECT_EQ(cache.size(), 2u);
    // Both calls must return the same object, not equal copies, hence the comparison of addresses.
    EXPECT_EQ(&AssetCache::process_wide(), &AssetCache::process_wide());
}

TEST(CacheEntry, JsonUsesTheWireKeys) {
    nlohmann::json json = CacheEntry{"HERO", "texture", 12, 34};
    // nlohmann::json keeps object keys sorted, so the dumped text is stable and does not follow
    // the order of the struct's members.
    EXPECT_EQ(json.dump(), R"({"cachedAt":34,"name":"HERO","size":12,"type":"texture"})");
    EXPECT_EQ(json.get<CacheEntry>(), (CacheEntry{"HERO", "texture", 12, 34}));
}

}  // namespace
}  // namespace velto::cache
