// A table of source texts and the printed trees they must build.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

#include "tree_fixture.hpp"

namespace velto::ast::testing {

struct TreeCase {
    std::string_view source;
    std::string_view tree;
};

template <std::size_t N>
void expect_trees(const TreeCase (&cases)[N]) {
    for (const TreeCase& c : cases) EXPECT_EQ(built_one(c.source), c.tree) << c.source;
}

}  // namespace velto::ast::testing
