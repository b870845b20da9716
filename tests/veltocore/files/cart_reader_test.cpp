/*
 * Packs small games into carts in memory or in a temporary folder, opens them with CartReader and
 * compares what comes out. Opening decrypts and parses the manifest, so damage to the header or
 * manifest shows there; damage to a chunk or a false claim about a file shows when the entry is
 * read or extracted. The kDamage table runs both kinds through one parameterized test, and
 * with_manifest() makes the false claims by sealing an edited manifest again. The remaining tests
 * cover extraction (refused paths, links, threads) and what packing leaves out.
 */
#include "veltocore/files/cart_reader.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "cart_samples.hpp"
#include "veltocore/files/cart_crypto.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;
using namespace testing;

std::string as_text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(CartRoundTrip, PackedFolderComesBackByteForByte) {
    TempFolder temp;
    for (const auto& file : sample_game())
        write_file(temp / "game" / file.path, as_text(file.data));
    auto files = collect_cart_files(temp / "game");
    ASSERT_TRUE(files.ok()) << files.error();
    ASSERT_EQ(files->size(), 4u);
    const Bytes cart = sample_cart(*files);
    write_file(temp / "game.veltocart", as_text(cart));

    auto reader = CartReader::open(temp / "game.veltocart", test_key());
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(reader->manifest().game_name, "Sample Game");
    EXPECT_EQ(reader->manifest().game_id, "sample");
    EXPECT_EQ(reader->manifest().version, "1.0");
    ASSERT_TRUE(reader->extract_all(temp / "out").ok());

    const auto original = files_below(temp / "game");
    // Both sides are maps of path to content, so a missing, extra or altered file fails the
    // comparison.
    EXPECT_EQ(files_below(temp / "out"), original);
    for (const auto& [path, content] : original) {
        auto entry = reader->read_entry(path);
        ASSERT_TRUE(entry.ok()) << entry.error();
        EXPECT_EQ(as_text(*entry), content) << path;
    }
}

TEST(CartRoundTrip, CartsOfTheSameFilesDifferInSaltAndCiphertext) {
    const Bytes first = sample_cart();
    const Bytes second = sample_cart();
    // Equal input must not give equal bytes, so a test cannot compare a cart with a stored one; it
    // has to open it.
    EXPECT_NE(first, second);
    auto reader = CartReader::from_bytes(second, test_key());
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(as_text(*reader->read_entry("main.bas")), "PRINT \"hello\"\n");
}

TEST(CartReader, ReportsMissingFilesAndEntries) {
    TempFolder temp;
    const auto missing = temp / "none.veltocart";
    EXPECT_EQ(CartReader::open(missing, test_key()).error(),
              "Cannot read '" + missing.string() + "': No such file or directory");
    auto reader = CartReader::from_bytes(sample_cart(), test_key());
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader->read_entry("nope.txt").error(), "Entry not found in cart: nope.txt");
    // Entries are looked up by exact case, although the cart's own file extension ignores case.
    EXPECT_EQ(reader->read_entry("MAIN.BAS").error(), "Entry not found in cart: MAIN.BAS");
}

TEST(CartReader, OpensWithTheMasterKeyFromTheEnvironment) {
    TempFolder temp;
    write_file(temp / "g.veltocart", as_text(sample_cart()));
    ::setenv("VELTOCART_KEY", std::string(64, '7').c_str(), 1);
    // No key is passed, so open() takes the master key from the environment. The 64 sevens have to
    // spell the key sample_cart() seals with; once the variable is unset, the built-in key applies
    // and fails like any wrong key.
    EXPECT_TRUE(CartReader::open(temp / "g.veltocart").ok());
    ::unsetenv("VELTOCART_KEY");
    EXPECT_EQ(CartReader::open(temp / "g.veltocart").error(),
              "Cannot decrypt the cart manifest (wrong key or damaged file)");
}

// A damaged copy of the sample cart, and where the damage must be caught.
struct Damage {
    std::string name;
    // Takes the cart by value and returns the damaged copy, so each case starts from an intact
    // one.
    std::function<Bytes(Bytes)> damage;
    std::string error;
    // True if from_bytes() must fail; false if the cart must open and fail only when the entry is
    // read.
    bool caught_at_open;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// The sample cart with its manifest changed by `edit`, chunks untouched.
Bytes with_manifest(const Bytes& cart, const std::function<void(VeltoCartManifest&)>& edit) {
    auto reader = CartReader::from_bytes(cart, test_key());
    EXPECT_TRUE(reader.ok());
    VeltoCartManifest manifest = reader->manifest();
    edit(manifest);
    // Key and salt stay the same because the chunks are encrypted under a key derived from the
    // two. With a new salt no chunk would decrypt, and that error would hide the one the edit is
    // meant to cause.
    return seal_cart(manifest, *reader->read_chunk_area(), test_key(), reader->salt());
}

// Returns a reference into the manifest, so edits take effect there. A mistyped path throws
// instead of leaving a case without its damage.
FileEntry& entry_named(VeltoCartManifest& manifest, std::string_view path) {
    for (auto& entry : manifest.files) {
        if (entry.path == path) return entry;
    }
    throw std::logic_error("no such entry");
}

Bytes set_byte(Bytes cart, std::size_t at, std::uint8_t value) {
    cart.at(at) = value;
    return cart;
}

// The offset just past the encrypted manifest; a cart cut one byte before it has an incomplete
// manifest.
std::size_t manifest_end(const Bytes& cart) {
    return kCartHeaderSize + (*parse_cart_header(cart)).manifest_length;
}

// The cases poke fixed header offsets: version at 8, flags at 10, header length at 12, salt from
// 16, manifest length at 32 to 35, reserved bytes at 40. Those that cut or alter the end of the
// cart rely on the chunk of main.bas lying last, which is why their errors name it.
const Damage kDamage[] = {
    {"BadMagic", [](Bytes c) { return set_byte(c, 0, 'X'); }, "Not a VeltoCart file (bad magic)",
     true},
    {"EmptyFile", [](Bytes) { return Bytes{}; }, "Not a VeltoCart file (bad magic)", true},
    {"CutInHeader", [](Bytes c) { return Bytes(c.begin(), c.begin() + 20); },
     "Cart header is truncated", true},
    {"CutInManifest", [](Bytes c) { return Bytes(c.begin(), c.begin() + manifest_end(c) - 1); },
     "Cart manifest is truncated", true},
    {"CutInChunks", [](Bytes c) { return Bytes(c.begin(), c.end() - 1); },
     "Cart is truncated: chunk 0 of 'main.bas' lies past the end of the file", true},
    {"NewerVersion", [](Bytes c) { return set_byte(c, 8, 2); },
     "Unsupported VeltoCart format version 2", true},
    {"UnknownFlags", [](Bytes c) { return set_byte(c, 10, 1); }, "Unsupported VeltoCart flags 1",
     true},
    {"HeaderLength", [](Bytes c) { return set_byte(c, 12, 64); },
     "Invalid VeltoCart header length 64", true},
    {"ReservedBytes", [](Bytes c) { return set_byte(c, 40, 1); },
     "Invalid VeltoCart header (reserved bytes are not zero)", true},
    {"HugeManifest",
     [](Bytes c) {
         // Four bytes of 0xFF read as 4294967295. The error expected is about the length itself,
         // so it must be checked before the file is found too short for it.
         for (std::size_t at = 32; at < 36; ++at) c[at] = 0xFF;
         return c;
     },
     "Invalid cart manifest length 4294967295", true},
    {"AlteredSalt", [](Bytes c) { return set_byte(c, 16, c[16] ^ 1); },
     "Cannot decrypt the cart manifest (wrong key or damaged file)", true},
    {"AlteredManifest", [](Bytes c) { return set_byte(c, 60, c[60] ^ 1); },
     "Cannot decrypt the cart manifest (wrong key or damaged file)", true},
    {"InvalidManifest",
     [](Bytes c) {
         // The bad manifest is sealed correctly, so it decrypts and the failure comes from parsing
         // it.
         auto reader = CartReader::from_bytes(c, test_key());
         return seal_cart(std::string_view("{\"format\": 2}"), *reader->read_chunk_area(),
                          test_key(), reader->salt());
     },
     "Invalid cart manifest: \"format\" must be 1", true},
    {"AlteredChunk", [](Bytes c) { return set_byte(c, c.size() - 3, c[c.size() - 3] ^ 1); },
     "Cannot decrypt chunk 0 of 'main.bas'", false},
    {"SwappedNonce",
     [](Bytes c) {
         return with_manifest(c, [](auto& m) { entry_named(m, "main.bas").chunks[0].nonce = 1; });
     },
     "Cannot decrypt chunk 0 of 'main.bas'", false},
    {"SizeTooLarge",
     [](Bytes c) {
         return with_manifest(c, [](auto& m) {
             auto& entry = entry_named(m, "main.bas");
             // The file's size and its chunk's raw size move together; otherwise the manifest
             // would be refused at open for a wrong sum. main.bas holds 14 bytes, so 15 are
             // claimed here and the mismatch shows only after decompression.
             ++entry.size;
             ++entry.chunks[0].raw_size;
         });
     },
     "Size mismatch for 'main.bas'", false},
    {"SizeTooSmall",
     [](Bytes c) {
         return with_manifest(c, [](auto& m) {
             auto& entry = entry_named(m, "main.bas");
             --entry.size;
             --entry.chunks[0].raw_size;
         });
     },
     "Size mismatch for 'main.bas'", false},
    {"HashMismatch",
     [](Bytes c) {
         // Size and content still agree, so only the final comparison of the digest can notice
         // this.
         return with_manifest(c, [](auto& m) { entry_named(m, "main.bas").sha256[5] ^= 1; });
     },
     "SHA-256 mismatch for 'main.bas'", false},
    {"NotZstd",
     [](Bytes c) {
         // A well-sealed chunk whose content is no zstd frame.
         auto reader = CartReader::from_bytes(c, test_key());
         Bytes area = *reader->read_chunk_area();
         // seal() appends to the area, so its old size is where the new chunk starts and the
         // growth is its length.
         const std::uint64_t offset = area.size();
         cart_crypto::Gcm gcm(cart_crypto::derive_key(test_key(), reader->salt()));
         const std::string junk = "this is not compressed";
         gcm.seal(99, {},
                  std::span(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()), area);
         VeltoCartManifest manifest = reader->manifest();
         // Nonce 99 has to match the one used for sealing, and raw size 14 keeps the sum equal to
         // the file's size. The chunk thus passes decryption, and decompression is the first step
         // to fail.
         entry_named(manifest, "main.bas").chunks[0] = {offset, area.size() - offset, 14, 99};
         return seal_cart(manifest, area, test_key(), reader->salt());
     },
     "Cannot decompress 'main.bas': Unknown frame descriptor", false},
};

class CartDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(CartDamage, GivesItsOwnErrorAndWritesNothingOutside) {
    const Damage& d = GetParam();
    TempFolder temp;
    auto reader = CartReader::from_bytes(d.damage(sample_cart()), test_key());
    if (d.caught_at_open) {
        ASSERT_FALSE(reader.ok());
        EXPECT_EQ(reader.error(), d.error);
        return;
    }
    ASSERT_TRUE(reader.ok()) << reader.error();
    // Reading one entry and extracting the whole cart must report the same error for the same
    // damage.
    EXPECT_EQ(reader->read_entry("main.bas").error(), d.error);
    auto extracted = reader->extract_all(temp / "out");
    ASSERT_FALSE(extracted.ok());
    EXPECT_EQ(extracted.error(), d.error);
    // The entries before the damaged one are there; the damaged one and its part file are not.
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"out"}));
    EXPECT_EQ(names_in(temp / "out"), (std::set<std::string>{"assets", "deep", "empty.txt"}));
    // Undamaged entries still read.
    EXPECT_TRUE(reader->read_entry("assets/big.bin").ok());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CartDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return info.param.name; });

TEST(CartDamage, WrongKeyIsCaughtAtOpen) {
    CartKey other = test_key();
    // One flipped bit in the last byte shows that the key counts to its end.
    other[31] ^= 1;
    EXPECT_EQ(CartReader::from_bytes(sample_cart(), other).error(),
              "Cannot decrypt the cart manifest (wrong key or damaged file)");
}

TEST(CartExtraction, SkipsUnsafeAndRepeatedPathsWithAWarning) {
    auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    // sample_cart() packs these paths as they are, so the checks under test are those of
    // extraction. Opening still succeeds: a bad path costs its own entry, not the cart.
    const std::vector<CartFile> files = {
        {"ok.txt", text("first")},
        {"../evil.txt", text("x")},
        {"/tmp/evil.txt", text("x")},
        {"C:evil.txt", text("x")},
        {"sub\\..\\..\\evil.txt", text("x")},
        {"sub/../../evil.txt", text("x")},
        {std::string("nul\0evil.txt", 12), text("x")},
        {"", text("x")},
        {"./dot.txt", text("x")},
        {"sub//double.txt", text("x")},
        {"trailing/", text("x")},
        {"ok.txt", text("second")},
        {"sub/kept.txt", text("kept")},
    };
    TempFolder temp;
    auto reader = CartReader::from_bytes(sample_cart(files), test_key());
    ASSERT_TRUE(reader.ok()) << reader.error();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(reader->extract_all(temp / "out").ok());
    const std::string log = ::testing::internal::GetCapturedStderr();

    const std::string skip = "[veltocart] Warning: Skipping entry with unsafe path: ";
    EXPECT_EQ(log, skip + "../evil.txt\n" + skip + "/tmp/evil.txt\n" + skip + "C:evil.txt\n" +
                       skip + "sub\\..\\..\\evil.txt\n" + skip + "sub/../../evil.txt\n" + skip +
                       "nul\\x00evil.txt\n" + skip + "\n" + skip + "./dot.txt\n" + skip +
                       "sub//double.txt\n" + skip + "trailing/\n" +
                       "[veltocart] Warning: Skipping duplicate entry: ok.txt\n");
    // Of two entries with the same path the first one wins; the second is not written over it.
    EXPECT_EQ(files_below(temp / "out"),
              (std::map<std::string, std::string>{{"ok.txt", "first"}, {"sub/kept.txt", "kept"}}));
    // An entry that climbed out with `..` would appear here, next to the output folder.
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"out"}));
}

TEST(CartExtraction, NeverFollowsLinksPlantedInTheFolder) {
    auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    TempFolder temp;
    fs::create_directories(temp / "out");
    fs::create_directories(temp / "elsewhere");
    write_file(temp / "target.txt", "untouched");
    fs::create_symlink(temp / "target.txt", temp / "out/file.txt");
    fs::create_symlink(temp / "elsewhere", temp / "out/dir");

    // A link where a file goes is replaced, not written through.
    auto file_cart = CartReader::from_bytes(sample_cart({{"file.txt", text("new")}}), test_key());
    ASSERT_TRUE(file_cart->extract_all(temp / "out").ok());
    EXPECT_FALSE(fs::is_symlink(temp / "out/file.txt"));
    EXPECT_EQ(read_file(temp / "out/file.txt"), "new");
    EXPECT_EQ(read_file(temp / "target.txt"), "untouched");

    // A link where a folder goes stops the extraction.
    auto dir_cart = CartReader::from_bytes(sample_cart({{"dir/x.txt", text("x")}}), test_key());
    EXPECT_EQ(dir_cart->extract_all(temp / "out").error(),
              "Cannot write 'dir/x.txt': a file or link stands where a folder belongs");
    EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
}

TEST(CartExtraction, LargeCartsSpreadOverThreadsAndReportTheFirstFailureInOrder) {
    // Enough content for several extraction threads.
    std::vector<CartFile> files;
    for (int i = 0; i < 12; ++i) {
        Bytes data = sample_bytes(64 * 1024, i);
        // 3 << 19 is 1.5 MiB, more than the 1 MiB a chunk may hold, so each file needs at least
        // two chunks; the twelve come to 18 MiB.
        data.resize(3u << 19, static_cast<std::uint8_t>(i));
        // Names run from f10 to f21, so index 4 is f14 and index 9 is f19. Starting at 10 keeps
        // two digits, and sorting by name gives the same order as the list.
        files.push_back({"f" + std::to_string(10 + i) + ".bin", std::move(data)});
    }
    const Bytes cart = sample_cart(files);
    TempFolder temp;
    auto reader = CartReader::from_bytes(cart, test_key());
    ASSERT_TRUE(reader->extract_all(temp / "whole").ok());
    const auto extracted = files_below(temp / "whole");
    ASSERT_EQ(extracted.size(), files.size());
    for (const auto& file : files) EXPECT_EQ(extracted.at(file.path), as_text(file.data));

    // Two damaged entries: the error is the earlier one's, whatever thread meets which first.
    auto damaged = CartReader::from_bytes(with_manifest(cart,
                                                        [](auto& m) {
                                                            m.files[4].sha256[0] ^= 1;
                                                            m.files[9].sha256[0] ^= 1;
                                                        }),
                                          test_key());
    // Repeated because thread timing varies from run to run, while the reported error must not.
    for (int run = 0; run < 3; ++run) {
        const auto out = temp / ("damaged" + std::to_string(run));
        EXPECT_EQ(damaged->extract_all(out).error(), "SHA-256 mismatch for 'f14.bin'");
        const auto names = names_in(out);
        // The four entries before the failing one must be complete. Nothing is asserted about the
        // intact ones after it, since they depend on how far the other threads got.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(names.contains("f" + std::to_string(10 + i) + ".bin"));
        EXPECT_FALSE(names.contains("f14.bin"));
        EXPECT_FALSE(names.contains("f19.bin"));
        for (const auto& name : names) EXPECT_FALSE(name.ends_with(".part")) << name;
    }
}

TEST(CartExtraction, PackingLeavesLinksOut) {
    TempFolder temp;
    write_file(temp / "game/main.bas", "PRINT 1");
    write_file(temp / "secret.txt", "secret");
    fs::create_symlink(temp / "secret.txt", temp / "game/link.txt");
    // This link leads back to the folder that holds the game, so following it would walk in
    // circles as well as pack the file outside.
    fs::create_directory_symlink(temp.path(), temp / "game/up");
    ::testing::internal::CaptureStderr();
    auto files = collect_cart_files(temp / "game");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Links are left out with a warning; they do not make packing fail.
    ASSERT_TRUE(files.ok());
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ((*files)[0].path, "main.bas");
    EXPECT_NE(log.find("Leaving out what is not a plain file: link.txt\n"), std::string::npos);
    EXPECT_NE(log.find("Leaving out what is not a plain file: up\n"), std::string::npos);
}

}  // namespace
}  // namespace velto::core
