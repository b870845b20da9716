/*
 * Runs the sandbox against real folders and links on disk, with a file outside the game folder
 * that must stay unread and unchanged. Reads, existence checks and writes are tried with paths
 * that stay inside, climb out or pass through links. Refusals are mostly compared by their full
 * text, which separates a forbidden "..", a path that ends outside, and an error from the file
 * system. The last tests use two folders laid over each other, and then no folder at all.
 */
#include "veltocore/files/sandbox_file_access.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "temp_folder.hpp"
#include "veltocore/files/host_files.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// game/ is the sandbox; secret.txt lies beside it. Links: out_file -> ../secret.txt,
// out_dir -> .., in_link -> a.txt, dangling -> ../nowhere.txt.
class SandboxFixture {
  public:
    // The folders game/ and sub/ come into being with the first file written into them, so the
    // files have to precede the links.
    SandboxFixture() {
        write_file(game() / "a.txt", "hello");
        write_file(game() / "sub" / "b.txt", "bee");
        // 0xC3 starts a two-byte UTF-8 sequence whose second byte is missing, so this is valid as
        // bytes but not as text.
        write_file(game() / "bad.txt", "caf\xC3");
        write_file(temp_ / "secret.txt", "secret");
        // A relative link target counts from the folder that holds the link, so ".." here means
        // the folder around game/.
        fs::create_symlink("../secret.txt", game() / "out_file");
        fs::create_symlink("..", game() / "out_dir");
        fs::create_symlink("a.txt", game() / "in_link");
        fs::create_symlink("../nowhere.txt", game() / "dangling");
    }
    fs::path game() const { return temp_ / "game"; }
    fs::path outside() const { return temp_.path(); }
    SandboxFileAccess access() const { return SandboxFileAccess(game()); }

  private:
    TempFolder temp_;
};

// "{game}" and "{outside}" in a path stand for those folders.
std::string expand(std::string text, const SandboxFixture& f) {
    // The temporary folder is known only once a fixture exists, while the test parameters are
    // built before that; hence the placeholders.
    for (auto [key, value] :
         {std::pair{"{game}", f.game().string()}, std::pair{"{outside}", f.outside().string()}}) {
        // Each search starts again from the front, which ends only because the folder paths do not
        // contain the placeholder themselves.
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
            text.replace(at, std::string_view(key).size(), value);
        }
    }
    return text;
}

struct ReadCase {
    std::string path;
    // Placeholders are expanded here too, since error texts repeat the path as the caller gave it.
    std::string expected;  // the text, or the error text when `fails`
    bool fails;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase; otherwise a failure would print the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << "'" << c.path << "'";
}

class SandboxReadText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SandboxReadText, GivesTextOrItsError) {
    SandboxFixture fixture;
    auto files = fixture.access();
    const std::string path = expand(GetParam().path, fixture);
    auto text = files.read_text(path);
    // Stops on the wrong outcome and shows the text or error that came instead.
    ASSERT_EQ(text.ok(), !GetParam().fails) << (text.ok() ? *text : text.error());
    EXPECT_EQ(text.ok() ? *text : text.error(), expand(GetParam().expected, fixture));
}

// A ".." is refused wherever it stands, even in "sub/../a.txt", which would end inside, and with
// backslashes as well. Absolute paths are accepted if they lie in the game folder. Links are
// judged by where they lead: in_link is read, while out_file and dangling are refused, the latter
// although its target does not exist. A path with a drive letter counts as outside and not as
// missing. The empty path means the game folder itself, hence the directory error.
INSTANTIATE_TEST_SUITE_P(
    Paths, SandboxReadText,
    ::testing::Values(
        ReadCase{"a.txt", "hello", false}, ReadCase{"sub/b.txt", "bee", false},
        ReadCase{"sub\\b.txt", "bee", false}, ReadCase{"./sub//b.txt", "bee", false},
        ReadCase{"{game}/a.txt", "hello", false}, ReadCase{"in_link", "hello", false},
        ReadCase{"../secret.txt", "Path traversal not allowed: ../secret.txt", true},
        ReadCase{"sub/../a.txt", "Path traversal not allowed: sub/../a.txt", true},
        ReadCase{"..\\secret.txt", "Path traversal not allowed: ..\\secret.txt", true},
        ReadCase{"{outside}/secret.txt",
                 "Access denied: path '{outside}/secret.txt' is outside the game directory", true},
        ReadCase{"{game}/../secret.txt", "Path traversal not allowed: {game}/../secret.txt", true},
        ReadCase{"C:\\game\\a.txt",
                 "Access denied: path 'C:\\game\\a.txt' is outside the game directory", true},
        ReadCase{"out_file", "Access denied: path 'out_file' is outside the game directory", true},
        ReadCase{"out_dir/secret.txt",
                 "Access denied: path 'out_dir/secret.txt' is outside the game directory", true},
        ReadCase{"dangling", "Access denied: path 'dangling' is outside the game directory", true},
        ReadCase{"missing.txt", "Cannot read 'missing.txt': No such file or directory", true},
        ReadCase{"bad.txt", "Cannot read 'bad.txt': stream did not contain valid UTF-8", true},
        ReadCase{"sub", "Cannot read 'sub': Is a directory", true},
        ReadCase{"", "Cannot read '': Is a directory", true}));

TEST(SandboxFileAccess, BytesAndBase64ShareTheReadRulesAndErrors) {
    SandboxFixture fixture;
    // The explicit length keeps the zero byte, at which a plain C string would end.
    write_file(fixture.game() / "img.bin", std::string("\xFB\xFF\x00\x01", 4));
    auto files = fixture.access();

    auto bytes = files.read_bytes("img.bin");
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(*bytes, (Bytes{0xFB, 0xFF, 0x00, 0x01}));
    auto base64 = files.read_base64("img.bin");
    ASSERT_TRUE(base64.ok());
    // FB FF 00 gives "+/8A" and the single byte 01 gives "AQ==". The sample thus covers both
    // characters that differ in the URL alphabet, and the padding.
    EXPECT_EQ(*base64, "+/8AAQ==");
    // Bytes need not be UTF-8.
    EXPECT_TRUE(files.read_bytes("bad.txt").ok());

    // The error of read_text serves as the expected text, so the three calls cannot drift apart
    // for a forbidden "..", a link leading out or a missing file.
    for (const char* refused : {"../secret.txt", "out_file", "missing.txt"}) {
        const std::string expected = files.read_text(refused).error();
        EXPECT_EQ(files.read_bytes(refused).error(), expected) << refused;
        EXPECT_EQ(files.read_base64(refused).error(), expected) << refused;
    }
}

TEST(SandboxFileAccess, OnlyRegularFilesAreReadAndTextsNoLargerThanAStringValue) {
    // A FIFO is refused at once instead of waiting for a writer; a text file larger than a
    // String value can hold is refused from its size (sparse files: no disk, and a read
    // first would take gigabytes of memory).
    SandboxFixture fixture;
    ASSERT_EQ(::mkfifo((fixture.game() / "pipe").c_str(), 0600), 0);
    const auto sparse = [&](const char* name, std::uintmax_t size) {
        write_file(fixture.game() / name, "");
        fs::resize_file(fixture.game() / name, size);
    };
    // 3 << 30 is 3221225472, too large for a signed 32-bit int, so the number is widened before
    // the shift.
    sparse("huge.txt", std::uintmax_t{3} << 30);
    // The smallest size over the limit, which shows a comparison that is off by one.
    sparse("over.txt", kTextReadLimit + 1);
    auto files = fixture.access();
    struct Case {
        const char* path;
        std::string error;
    };
    for (const Case& c : {
             Case{"pipe", "Cannot read 'pipe': Not a regular file"},
             Case{"huge.txt", "Cannot read 'huge.txt': File too large"},
             Case{"over.txt", "Cannot read 'over.txt': File too large"},
         }) {
        EXPECT_EQ(files.read_text(c.path).error(), c.error);
        // The size refusals are checked for text alone, so the two large files are not requested
        // as bytes.
        if (std::string_view(c.path) == "pipe") {
            EXPECT_EQ(files.read_bytes(c.path).error(), c.error);
        }
    }
}

// The answer is a plain bool, so a path leading outside looks the same as a missing file, even
// when something exists there. Folders count as present, and so does the empty path, which is the
// game folder.
TEST(SandboxFileAccess, ExistsAnswersInsideOnlyAndNeverFails) {
    SandboxFixture fixture;
    auto files = fixture.access();
    for (const char* present : {"a.txt", "sub", "sub\\b.txt", "in_link", ""}) {
        EXPECT_TRUE(files.exists(present)) << present;
    }
    for (const std::string& absent :
         std::vector<std::string>{"missing.txt", "../secret.txt", "out_file", "out_dir/secret.txt",
                                  "dangling", (fixture.outside() / "secret.txt").string()}) {
        EXPECT_FALSE(files.exists(absent)) << absent;
    }
}

TEST(SandboxFileAccess, WriteCreatesMissingFoldersAndReplacesTheFile) {
    SandboxFixture fixture;
    auto files = fixture.access();
    // Both saves and slot1 are missing here, so more than one level has to be made.
    ASSERT_TRUE(files.write_text("saves/slot1/state.json", "{\"a\":1}").ok());
    EXPECT_EQ(read_file(fixture.game() / "saves/slot1/state.json"), "{\"a\":1}");
    ASSERT_TRUE(files.write_text("a.txt", "new").ok());
    EXPECT_EQ(read_file(fixture.game() / "a.txt"), "new");
    // Through a link that stays inside, the target is written.
    ASSERT_TRUE(files.write_text("in_link", "linked").ok());
    EXPECT_EQ(read_file(fixture.game() / "a.txt"), "linked");
}

TEST(SandboxFileAccess, RefusedWritesTouchNothingOutside) {
    SandboxFixture fixture;
    auto files = fixture.access();
    const struct {
        std::string path, error;
    } cases[] = {
        {"../escaped.txt", "Path traversal not allowed: ../escaped.txt"},
        {"out_dir/escaped.txt",
         "Access denied: path 'out_dir/escaped.txt' is outside the game directory"},
        {"out_file", "Access denied: path 'out_file' is outside the game directory"},
        {"dangling", "Access denied: path 'dangling' is outside the game directory"},
        {"sub", "Cannot write 'sub': Is a directory"},
        {"a.txt/x", "Cannot write 'a.txt/x': Not a directory"},
    };
    // The first four are stopped by the sandbox rules, the last two by the file system: sub is a
    // folder, and a.txt is a file that cannot hold an entry.
    for (const auto& c : cases) {
        auto written = files.write_text(c.path, "x");
        ASSERT_FALSE(written.ok()) << c.path;
        EXPECT_EQ(written.error(), c.error);
    }
    EXPECT_EQ(read_file(fixture.outside() / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(fixture.outside() / "escaped.txt"));
    // Opening a dangling link for writing would normally create its target, so the refusal has to
    // come before the open.
    EXPECT_FALSE(fs::exists(fixture.outside() / "nowhere.txt"));
}

TEST(SandboxFileAccess, MissingParentThatCannotBeMadeIsReported) {
    SandboxFixture fixture;
    auto files = fixture.access();
    // The folder deeper would have to be made below a.txt, which is a file. That fails one step
    // earlier than "a.txt/x", whose parent exists, and so gives a different message. Only its
    // fixed start is compared.
    auto written = files.write_text("a.txt/deeper/x.txt", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().starts_with("Cannot create directory for 'a.txt/deeper/x.txt': "))
        << written.error();
}

TEST(SandboxFileAccess, PrimaryWinsForReadsAndSecondaryTakesWrites) {
    TempFolder temp;
    write_file(temp / "primary/both.txt", "from primary");
    write_file(temp / "secondary/both.txt", "from secondary");
    write_file(temp / "secondary/only.txt", "only secondary");
    // The first folder is searched first and the second is the fallback for reads.
    SandboxFileAccess files(temp / "primary", temp / "secondary");

    EXPECT_EQ(*files.read_text("both.txt"), "from primary");
    EXPECT_EQ(*files.read_text("only.txt"), "only secondary");
    EXPECT_TRUE(files.exists("only.txt"));
    // With the file in neither folder, the error names the path as given and mentions neither
    // folder.
    EXPECT_EQ(files.read_text("none.txt").error(),
              "Cannot read 'none.txt': No such file or directory");
    EXPECT_EQ(files.read_text("../x").error(), "Path traversal not allowed: ../x");

    ASSERT_TRUE(files.write_text("saved.txt", "s").ok());
    EXPECT_TRUE(fs::exists(temp / "secondary/saved.txt"));
    EXPECT_FALSE(fs::exists(temp / "primary/saved.txt"));
    // Found through the fallback, because primary has no file of that name.
    EXPECT_EQ(*files.read_text("saved.txt"), "s");
}

// An object made without folders has nothing to confine paths to, so the absolute path that the
// read cases see refused is read here. Missing parent folders are still made on writing.
TEST(SandboxFileAccess, WithoutFoldersPathsAreUsedAsGiven) {
    SandboxFixture fixture;
    SandboxFileAccess files;
    const std::string secret = (fixture.outside() / "secret.txt").string();
    EXPECT_EQ(*files.read_text(secret), "secret");
    EXPECT_TRUE(files.exists(secret));
    ASSERT_TRUE(files.write_text((fixture.outside() / "new/n.txt").string(), "n").ok());
    EXPECT_EQ(read_file(fixture.outside() / "new/n.txt"), "n");
}

}  // namespace
}  // namespace velto::core
