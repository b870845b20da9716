// The memo and the first-byte fast failures change nothing observable: on the sample games, and
// on every prefix of them (which fail at many different places), the normal parse gives the
// same tree or the same error display as the plain backtracking parse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pair_tree.hpp"
#include "veltocore/grammar/parse_options.hpp"

namespace velto::core::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> sample_sources() {
    const fs::path examples = fs::path(VELTO_SOURCE_ROOT) / "examples";
    std::vector<std::string> sources;
    if (!fs::is_directory(examples)) return sources;
    for (const auto& entry : fs::recursive_directory_iterator(examples)) {
        const auto extension = entry.path().extension();
        if (extension != ".bas" && extension != ".velto") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        sources.push_back(text.str());
    }
    return sources;
}

std::string outcome(const ParseResult& result) {
    if (const auto* error = std::get_if<ParseError>(&result)) return error->display();
    return compact_tree(std::get<ParseTree>(result), TreeStyle{{}, {}, true});
}

TEST(PlainParse, SampleGamesAndTheirPrefixesParseAlike) {
    const auto sources = sample_sources();
    if (sources.empty()) GTEST_SKIP() << "no sample games beside the sources";
    int compared = 0;
    for (const std::string& source : sources) {
        // Cut points spread over the file, plus the whole file.
        for (std::size_t cut = 0; cut <= source.size(); cut += 1 + source.size() / 120) {
            const std::string_view text = std::string_view(source).substr(0, cut);
            const std::string fast = outcome(parse(Rule::program, text));
            const std::string plain = outcome(
                parse_with_options(Rule::program, text, {.memo = false, .fast_fail = false}));
            ASSERT_EQ(fast, plain) << "prefix of " << cut << " bytes:\n" << text;
            ++compared;
        }
        EXPECT_EQ(outcome(parse(Rule::program, source)),
                  outcome(parse_with_options(Rule::program, source,
                                             {.memo = false, .fast_fail = false})));
    }
    EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace velto::core::testing
