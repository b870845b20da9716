#include <gtest/gtest.h>

#include <mutex>

#include "temp_folder.hpp"
#include "veltocore/files/native_file_access.hpp"
#include "veltocore/files/sandbox_file_access.hpp"
#include "veltocore/files/vfs_client_file_access.hpp"
#include "veltocore/files/vfs_overlay_file_access.hpp"

namespace velto::core {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Each test gets a fresh overlay with two virtual files, one of them not valid text, above a
// folder holding one real file.
class VfsOverlayTest : public ::testing::Test {
  protected:
    VfsOverlayTest()
        : files_(VfsFileTable{{"splash.png", Bytes{0x89, 'P', 'N', 'G', 0xFF}},
                              {"note.txt", Bytes{'h', 'i'}}},
                 std::make_shared<SandboxFileAccess>(temp_.path())) {
        write_file(temp_ / "disk.txt", "on disk");
    }
    // Must stay declared before files_: members are built in declaration order, and the
    // constructor of files_ takes the path of this folder. Destruction runs the other way, so the
    // folder goes last.
    TempFolder temp_;
    VfsOverlayFileAccess files_;
};

TEST_F(VfsOverlayTest, VfsNamesComeFromTheTableForEveryRead) {
    EXPECT_EQ(*files_.read_bytes("vfs://splash.png"), (Bytes{0x89, 'P', 'N', 'G', 0xFF}));
    // The first three bytes encode to "iVBO". The last two, 47 FF, give the six-bit values 17, 63
    // and 60, hence "R/8" and one "=".
    EXPECT_EQ(*files_.read_base64("vfs://splash.png"), "iVBOR/8=");
    EXPECT_EQ(*files_.read_text("vfs://note.txt"), "hi");
    EXPECT_TRUE(files_.exists("vfs://note.txt"));
}

TEST_F(VfsOverlayTest, VfsFailuresHaveTheirOwnTexts) {
    // The first byte, 0x89, is a continuation byte and cannot start a character. Only the text
    // read depends on that; the same entry reads well as bytes and as Base64.
    EXPECT_EQ(files_.read_text("vfs://splash.png").error(),
              "Cannot read 'vfs://splash.png': stream did not contain valid UTF-8");
    // The rest of the name is taken exactly: no case folding, no path clean-up.
    for (const char* missing : {"vfs://Note.txt", "vfs://./note.txt", "vfs://"}) {
        // The message repeats the name as it was asked for, prefix included. The bare prefix is an
        // ordinary missing name here, not an error of its own kind.
        const std::string expected = std::string("Virtual file not found: ") + missing;
        EXPECT_EQ(files_.read_bytes(missing).error(), expected);
        EXPECT_EQ(files_.read_base64(missing).error(), expected);
        EXPECT_EQ(files_.read_text(missing).error(), expected);
        EXPECT_FALSE(files_.exists(missing));
    }
    auto written = files_.write_text("vfs://note.txt", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Cannot write to virtual file 'vfs://note.txt'");
    // Reading again shows that the refused write left the table entry as it was.
    EXPECT_EQ(*files_.read_text("vfs://note.txt"), "hi");
}

TEST_F(VfsOverlayTest, OtherPathsGoToTheInnerAccess) {
    EXPECT_EQ(*files_.read_text("disk.txt"), "on disk");
    // The table does hold note.txt, but without the prefix the question goes to the folder, which
    // has no such file.
    EXPECT_FALSE(files_.exists("note.txt"));
    ASSERT_TRUE(files_.write_text("saved.txt", "ok").ok());
    EXPECT_EQ(read_file(temp_ / "saved.txt"), "ok");
    // The inner sandbox refuses this path, and its error text comes through the overlay unchanged.
    EXPECT_EQ(files_.read_text("../x").error(), "Path traversal not allowed: ../x");
}

// Answers each request from a fixed reply and records what it was asked.
class RecordingService {
  public:
    explicit RecordingService(VfsResponse reply) : reply_(std::move(reply)) {}
    // The returned callback holds a pointer to this object, so the service must outlive every
    // access that uses it. The tests declare the service first for that reason.
    VfsRequestCallback callback() {
        return [this](const VfsRequest& request) {
            // One lock covers recording the request and copying the reply, so calls from several
            // threads would not disturb the list.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            return reply_;
        };
    }
    // Returns a copy made under the lock, so the caller can walk through it without holding the
    // mutex.
    std::vector<VfsRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    std::mutex mutex_;
    VfsResponse reply_;
    std::vector<VfsRequest> requests_;
};

// VfsDone is the reply that a write accepts, so only the write is checked for success. The results
// of the other operations are dropped, because this test is about the requests they send.
TEST(VfsClientFileAccess, EachOperationBecomesOneRequest) {
    RecordingService service(VfsDone{});
    VfsClientFileAccess files(service.callback());
    (void)files.read_text("a.txt");
    ASSERT_TRUE(files.write_text("b.txt", "body").ok());
    (void)files.exists("c");
    (void)files.read_base64("d.png");
    (void)files.read_bytes("e.wav");
    const auto requests = service.requests();
    // A fatal check, since the loop below uses the number of requests to index the table of five
    // expected rows.
    ASSERT_EQ(requests.size(), 5u);
    const std::tuple<VfsOperation, std::string, std::string> expected[] = {
        {VfsOperation::ReadText, "a.txt", ""},  {VfsOperation::WriteText, "b.txt", "body"},
        {VfsOperation::Exists, "c", ""},        {VfsOperation::ReadBase64, "d.png", ""},
        {VfsOperation::ReadBytes, "e.wav", ""},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].operation, std::get<0>(expected[i]));
        EXPECT_EQ(requests[i].path, std::get<1>(expected[i]));
        // Operations other than the write must leave the text empty; the write carries its content
        // there.
        EXPECT_EQ(requests[i].text, std::get<2>(expected[i]));
    }
}

// Text and Base64 reads both take a string reply. The Base64 read returns that string as it came,
// "text" for "text", so encoding is the business of whoever answers the request.
TEST(VfsClientFileAccess, RepliesOfTheRightKindAreResults) {
    RecordingService text(std::string("text"));
    EXPECT_EQ(*VfsClientFileAccess(text.callback()).read_text("x"), "text");
    EXPECT_EQ(*VfsClientFileAccess(text.callback()).read_base64("x"), "text");
    RecordingService bytes(Bytes{1, 2});
    EXPECT_EQ(*VfsClientFileAccess(bytes.callback()).read_bytes("x"), (Bytes{1, 2}));
    RecordingService yes(true);
    EXPECT_TRUE(VfsClientFileAccess(yes.callback()).exists("x"));
}

TEST(VfsClientFileAccess, ErrorsPassUnchangedAndWrongKindsAreRefused) {
    RecordingService failing(Error{"Cannot read 'x': No such file or directory"});
    VfsClientFileAccess failed(failing.callback());
    EXPECT_EQ(failed.read_text("x").error(), "Cannot read 'x': No such file or directory");
    // Even a write returns the "Cannot read" text, which shows that the client does not reword an
    // error to suit the operation.
    EXPECT_EQ(failed.write_text("x", "t").error(), "Cannot read 'x': No such file or directory");
    // The existence check returns a plain bool, so an error can only appear as false.
    EXPECT_FALSE(failed.exists("x"));

    // Bytes are the wrong kind for the four operations tried on this client. A byte read would
    // accept them, so it is checked further down against a string reply.
    RecordingService wrong(Bytes{1});
    VfsClientFileAccess confused(wrong.callback());
    const std::string unexpected = "Unexpected reply to the file request for 'p'";
    EXPECT_EQ(confused.read_text("p").error(), unexpected);
    EXPECT_EQ(confused.read_base64("p").error(), unexpected);
    EXPECT_EQ(confused.write_text("p", "").error(), unexpected);
    EXPECT_FALSE(confused.exists("p"));
    RecordingService text(std::string("t"));
    EXPECT_EQ(VfsClientFileAccess(text.callback()).read_bytes("p").error(), unexpected);

    // With an empty callback the read must end in an error that names the path, not in an attempt
    // to call it.
    VfsClientFileAccess unwired{VfsRequestCallback{}};
    EXPECT_EQ(unwired.read_bytes("p").error(), "No file service to ask for 'p'");
}

TEST(NativeFileAccess, UsesHostPathsWithTheSharedTexts) {
    TempFolder temp;
    NativeFileAccess files;
    // Neither deep nor dir exists yet, so the write succeeds only if it creates the parent
    // folders.
    const std::string file = (temp / "deep/dir/n.txt").string();
    ASSERT_TRUE(files.write_text(file, "native").ok());
    EXPECT_EQ(*files.read_text(file), "native");
    EXPECT_EQ(*files.read_base64(file), "bmF0aXZl");
    EXPECT_TRUE(files.exists(file));
    // A folder counts as existing too, not just a regular file.
    EXPECT_TRUE(files.exists(temp.path().string()));
    EXPECT_TRUE(files.exists(temp.path().string() + "/deep/../deep"));  // not confined
    EXPECT_FALSE(files.exists(file + ".missing"));
    // The explicit length of 7 keeps the zero byte and the x after it in the string. Without it
    // the path would end at n.txt.
    EXPECT_FALSE(files.exists(std::string("n.txt\0x", 7)));
    // Past the 4 GiB read limit a file is refused before any memory is taken (sparse: no disk).
    const std::string huge = (temp / "huge.bin").string();
    testing::write_file(huge, "");
    // The size is 4294967297 bytes, one past the limit. The shift is done in uintmax_t because 4
    // shifted by 30 does not fit a 32-bit int.
    std::filesystem::resize_file(huge, (std::uintmax_t{4} << 30) + 1);
    EXPECT_EQ(files.read_bytes(huge).error(), "Cannot read '" + huge + "': File too large");
    const std::string missing = file + ".missing";
    EXPECT_EQ(files.read_bytes(missing).error(),
              "Cannot read '" + missing + "': No such file or directory");
}

}  // namespace
}  // namespace velto::core
