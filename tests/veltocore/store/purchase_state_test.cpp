// The process-wide purchase state: empty before anything is stored, marks by exact id on the first
// match only, marks dropped with the list that held them, and logins.
#include <gtest/gtest.h>

#include "veltocore/store/purchase_state.hpp"

namespace velto::core {
namespace {

class PurchaseStateTest : public ::testing::Test {
  protected:
    void SetUp() override { PurchaseState::reset_for_test(); }
    void TearDown() override { PurchaseState::reset_for_test(); }
};

std::vector<bool> marks() {
    std::vector<bool> out;
    for (std::size_t i = 0; i < PurchaseState::product_count(); ++i)
        out.push_back(PurchaseState::product(i)->purchased);
    return out;
}

TEST_F(PurchaseStateTest, NothingStoredYet) {
    EXPECT_EQ(PurchaseState::product_count(), 0u);
    EXPECT_FALSE(PurchaseState::product(0).has_value());
    EXPECT_FALSE(PurchaseState::is_available());
    EXPECT_FALSE(PurchaseState::is_logged_in());
    EXPECT_FALSE(PurchaseState::user().has_value());
    PurchaseState::clear_login();
    EXPECT_FALSE(PurchaseState::is_logged_in());
    EXPECT_FALSE(PurchaseState::user().has_value());
}

struct MarkCase {
    std::string id;
    std::vector<bool> expected;
};

class MarkPurchased : public PurchaseStateTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkPurchased, MarksTheFirstExactMatchOnly) {
    PurchaseState::set_products(
        {{"gold", "", "", "", false}, {"Gems", "", "", "", false}, {"gold", "", "", "", false}});
    PurchaseState::mark_purchased(GetParam().id);
    EXPECT_EQ(marks(), GetParam().expected);
    EXPECT_FALSE(PurchaseState::product(3).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkPurchased,
                         ::testing::Values(MarkCase{"gold", {true, false, false}},
                                           MarkCase{"Gems", {false, true, false}},
                                           MarkCase{"gems", {false, false, false}},
                                           MarkCase{"GOLD", {false, false, false}},
                                           MarkCase{"", {false, false, false}},
                                           MarkCase{"gold ", {false, false, false}}));

TEST_F(PurchaseStateTest, NewListDropsOldMarks) {
    PurchaseState::set_products({{"a", "", "", "", false}, {"b", "", "", "", false}});
    PurchaseState::mark_purchased("a");
    PurchaseState::mark_purchased("a");  // the first match is marked already; nothing else moves
    EXPECT_EQ(marks(), (std::vector<bool>{true, false}));
    PurchaseState::set_products({{"a", "", "", "", false}, {"b", "", "", "", true}});
    EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
}

TEST_F(PurchaseStateTest, LoginKeepsAnEmptyUserApartFromNone) {
    PurchaseState::set_login(true, "");
    EXPECT_TRUE(PurchaseState::is_logged_in());
    EXPECT_EQ(PurchaseState::user(), std::optional<std::string>(""));
    PurchaseState::set_login(true, std::nullopt);
    EXPECT_FALSE(PurchaseState::user().has_value());
    PurchaseState::set_login(true, "ann");
    PurchaseState::clear_login();
    EXPECT_FALSE(PurchaseState::is_logged_in());
    EXPECT_FALSE(PurchaseState::user().has_value());
}

}  // namespace
}  // namespace velto::core
