// The grammar generator refuses grammars that do not fit the rule list, with a message that
// names the file, the line and the fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Linux keeps /proc/self/exe as a link to the running binary, so the lookup does not depend on the
// working directory of the test run.
fs::path generator_path() {
    // The test binaries and the host tools share one output directory.
    return fs::read_symlink("/proc/self/exe").parent_path() / "velto_pegc";
}

// exit_code is the generator's own status, or -1 when it did not exit normally, for example when a
// signal ended it. The header text is empty when no header was written.
struct GeneratorRun {
    int exit_code;
    std::string diagnostics;
    std::string header;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each call builds a fresh directory, runs the generator once through the shell and reads the
// results back before deleting everything. The files reach the command line in vector order as
// 0.peg, 1.peg and so on, which is where the "0.peg:2" in the expected messages comes from.
GeneratorRun run_generator(const std::string& names, const std::vector<std::string>& grammar_files,
                           const std::string& flags = "") {
    const fs::path dir =
        fs::temp_directory_path() /
        ("velto_pegc_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The directory name depends on the test and not on the call, so every case of the refusal
    // table uses the same path. Clearing it first keeps leftovers of an interrupted run out of the
    // result.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the names are on disk before
    // the generator starts. The grammar files below rely on the same thing.
    std::ofstream(dir / "names.txt") << names;
    std::string command = generator_path().string() + " --names " + (dir / "names.txt").string() +
                          " --header " + (dir / "rule.hpp").string() + " --source " +
                          (dir / "rules.cpp").string() + " " + flags;
    for (std::size_t i = 0; i < grammar_files.size(); ++i) {
        const fs::path file = dir / (std::to_string(i) + ".peg");
        std::ofstream(file) << grammar_files[i];
        command += " " + file.string();
    }
    command += " 2> " + (dir / "stderr.txt").string();
    const int status = std::system(command.c_str());
    // Both files must be read here, before the directory is removed.
    GeneratorRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir / "stderr.txt"),
                     read_file(dir / "rule.hpp")};
    fs::remove_all(dir);
    return run;
}

const std::string kNames = "EOI\nword\nlist\n";

TEST(GrammarGenerator, AcceptsDefinitionsSpreadOverFilesLinesAndComments) {
    if (!fs::exists(generator_path())) GTEST_SKIP() << "velto_pegc not built beside the tests";
    const GeneratorRun run =
        run_generator(kNames, {"# end of input\nEOI normal := EOI\n",
                               "word atomic := ('a'..'z')+\n"
                               "list normal := word\n"
                               "# a comment between the lines of one definition\n"
                               "    ~ (\",\" ~ word)*\n"});
    EXPECT_EQ(run.exit_code, 0) << run.diagnostics;
    // The numbers follow the name list from zero, although the definitions come from two files.
    EXPECT_NE(run.header.find("EOI = 0,\n    word = 1,\n    list = 2,"), std::string::npos);
}

// The message is a fragment that must occur somewhere in the diagnostics, so the directory in
// front of a file name does not matter.
struct Refusal {
    std::vector<std::string> files;
    std::string flags;
    std::string message;
};

TEST(GrammarGenerator, RefusesGrammarsThatDoNotFitTheRuleList) {
    if (!fs::exists(generator_path())) GTEST_SKIP() << "velto_pegc not built beside the tests";
    const std::vector<Refusal> cases = {
        {{"EOI normal := EOI\nword normal := \"w\"\n"},
         "",
         "the grammar defines 2 rules, the name list has 3"},
        {{"EOI normal := EOI\nlist normal := word\nword normal := \"w\"\n"},
         "",
         "0.peg:2: rule 1 is 'list', the name list has 'word'"},
        {{"EOI normal := EOI\nword normal := \"w\"\nlist normal := wrod\n"},
         "",
         "0.peg:3: rule 'list' refers to 'wrod', which is not defined"},
        {{"EOI normal := EOI\nword quiet := \"w\"\nlist normal := word\n"},
         "",
         "0.peg:2: unknown rule kind 'quiet'"},
        {{"EOI normal := EOI\nword normal := \"w\nlist normal := word\n"},
         "",
         "0.peg:2: unterminated literal"},
        {{"EOI normal := EOI\nword normal := PLACEHOLDER\nlist normal := word\n"},
         "--no-placeholders",
         "0.peg:2: rule 'word' is still a placeholder"},
        {{"EOI normal := EOI\nword silent := PLACEHOLDER\nlist normal := word\n"},
         "",
         "0.peg:2: a placeholder rule must be normal"},
        {{"EOI normal := EOI\nword normal := ^w\nlist normal := word\n"},
         "",
         "0.peg:2: '^' must be followed by a quoted literal"},
    };
    for (const auto& c : cases) {
        const GeneratorRun run = run_generator(kNames, c.files, c.flags);
        // Exactly 1 is wanted, so a crash (-1) or a command the shell cannot find (127) does not
        // pass as a refusal.
        EXPECT_EQ(run.exit_code, 1) << c.message;
        EXPECT_NE(run.diagnostics.find(c.message), std::string::npos)
            << "wanted: " << c.message << "\ngot: " << run.diagnostics;
    }
}

}  // namespace
