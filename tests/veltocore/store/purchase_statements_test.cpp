// The purchase statements and the PURCHASE object from BASIC source: the FOR PURCHASE cursor, each
// statement's event for each kind of host answer, and that a host's answer never marks a product
// owned or stores a login (only the store does).
#include <algorithm>
#include <functional>

#include "../eval/source_fixture.hpp"
#include "veltocore/store/purchase_state.hpp"

namespace velto::core::test {
namespace {

// The host end of the system channel as a statement sees it: every blocking request is kept and
// answered by the test's function.
class AnsweringSystem final : public system::SystemMessageChannel {
  public:
    using Answer = std::function<Result<SystemEvent>(const SystemCommand&)>;
    explicit AnsweringSystem(Answer answer) : answer_(std::move(answer)) {}

    Status send(SystemCommand) override { return ok_status(); }
    Result<SystemEvent> send_blocking(SystemCommand command) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(command);
        return answer_(requests_.back());
    }
    Result<std::optional<SystemEvent>> try_recv_event() override {
        return std::optional<SystemEvent>{};
    }
    Result<SystemEvent> recv_event() override { return make_error("no events"); }

    std::vector<SystemCommand> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<SystemCommand> requests_;
};

std::vector<PurchaseProduct> three_products() {
    return {{"gold", "Gold", "Shiny", "$1.99", false},
            {"gems", "Gems", "", "€0.05", true},
            {"gold", "Gold again", "", "$2.00", false}};
}

class PurchaseStatements : public SourceTest {
  protected:
    void SetUp() override { PurchaseState::reset_for_test(); }
    void TearDown() override { PurchaseState::reset_for_test(); }

    void answer_with(AnsweringSystem::Answer answer) {
        system = std::make_shared<AnsweringSystem>(std::move(answer));
        InterpreterOptions options;
        options.system = system;
        interpreter = Interpreter::create(std::move(options));
    }

    // Runs `statement` with handlers that keep each event's arguments, and waits (at most about
    // two seconds) until `events` of them have run. Handlers run on threads of their own, so each
    // writes a variable of its own ("gems" and "x" have theirs, every other id shares one).
    std::string events_of(const std::string& statement, int events) {
        run("P1$ = \"\"\nP2$ = \"\"\nP3$ = \"\"\nLI$ = \"\"\nLO$ = \"\"\n"
            "SUB ONPURCHASE(ID$, OK, MSG$)\n"
            "  L$ = \"purchase \" + ID$ + \"|\" + STR$(OK) + \"|\" + MSG$ + \";\"\n"
            "  IF ID$ = \"gems\" THEN\n    P2$ = L$\n  ELSEIF ID$ = \"x\" THEN\n    P3$ = L$\n"
            "  ELSE\n    P1$ = L$\n  END IF\nEND SUB\n"
            "SUB ONLOGIN(OK, WHO$, MSG$)\n"
            "  LI$ = \"login \" + STR$(OK) + \"|\" + WHO$ + \"|\" + MSG$ + \";\"\nEND SUB\n"
            "SUB ONLOGOUT(OK)\n  LO$ = \"logout \" + STR$(OK) + \";\"\nEND SUB\n"
            "CALL EVENT ONPURCHASE() AS \"purchase\"\nCALL EVENT ONLOGIN() AS \"login\"\n"
            "CALL EVENT ONLOGOUT() AS \"logout\"\n" +
            statement +
            "\nW = 0\nDO\n  N = 0\n  IF P1$ <> \"\" THEN N = N + 1\n"
            "  IF P2$ <> \"\" THEN N = N + 1\n  IF P3$ <> \"\" THEN N = N + 1\n"
            "  IF LI$ <> \"\" THEN N = N + 1\n  IF LO$ <> \"\" THEN N = N + 1\n"
            "  IF N >= " +
            std::to_string(events) +
            " OR W > 1000 THEN EXIT DO\n  DELAY 2\n  W = W + 1\nLOOP\n"
            "LOG$ = P1$ + P2$ + P3$ + LI$ + LO$\n");
        return global("LOG$");
    }

    std::shared_ptr<AnsweringSystem> system;
};

TEST_F(PurchaseStatements, ForPurchaseVisitsEachProductAndLeavesNoCurrentProduct) {
    PurchaseState::set_products(three_products());
    PurchaseState::set_available(true);
    run("OUT$ = \"\"\nBEFORE$ = PURCHASE.NAME\n"
        "FOR PURCHASE\n  OUT$ = OUT$ + PURCHASE.ID + \"=\" + PURCHASE.NAME + \"/\" + "
        "PURCHASE.PRICE + \"/\" + STR$(PURCHASE.PURCHASED) + \";\"\nNEXT PURCHASE\n"
        "AFTER$ = PURCHASE.NAME\nAV = PURCHASE.AVAILABLE\n");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(global("OUT$"), "gold=Gold/$1.99/0;gems=Gems/€0.05/1;gold=Gold again/$2.00/0;");
    EXPECT_EQ(global("BEFORE$") + "|" + global("AFTER$") + "|" + global("AV"), "||1");
    EXPECT_EQ(in().read_purchase_cursor(), -1);
}

struct LoopCase {
    std::string name;
    std::string body;      // the program around FOR PURCHASE
    std::string expected;  // OUT$ at the end
};

class PurchaseLoops : public PurchaseStatements, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(PurchaseLoops, CursorRules) {
    PurchaseState::set_products(three_products());
    run("OUT$ = \"\"\n" + GetParam().body);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(global("OUT$"), GetParam().expected);
    EXPECT_EQ(in().read_purchase_cursor(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseLoops,
    ::testing::Values(
        // The inner loop leaves the cursor at -1: the rest of the outer pass has no product.
        LoopCase{"Nested",
                 "FOR PURCHASE\n  OUT$ = OUT$ + PURCHASE.NAME + \"(\"\n  FOR PURCHASE\n"
                 "    OUT$ = OUT$ + PURCHASE.ID\n  NEXT PURCHASE\n"
                 "  OUT$ = OUT$ + \")\" + PURCHASE.NAME + \";\"\nNEXT PURCHASE\n",
                 "Gold(goldgemsgold);Gems(goldgemsgold);Gold again(goldgemsgold);"},
        LoopCase{"ExitEndsTheLoop",
                 "FOR PURCHASE\n  OUT$ = OUT$ + PURCHASE.ID\n  EXIT FOR\n  OUT$ = OUT$ + \"!\"\n"
                 "NEXT PURCHASE\nOUT$ = OUT$ + \"[\" + PURCHASE.ID + \"]\"\n",
                 "gold[]"},
        // An exit ends only the purchase loop, and the FOR after it runs normally.
        LoopCase{"ExitThenAnotherFor",
                 "FOR PURCHASE\n  EXIT FOR\nNEXT PURCHASE\nFOR I = 1 TO 3\n"
                 "  OUT$ = OUT$ + STR$(I)\nNEXT\n",
                 "123"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PurchaseStatements, EmptyStoreRunsTheBodyNever) {
    run("N = 0\nFOR PURCHASE\n  N = N + 1\nNEXT PURCHASE\nAV = PURCHASE.AVAILABLE\n"
        "U$ = PURCHASE.USER$ + \"|\" + STR$(PURCHASE.LOGGEDIN)\n");
    EXPECT_EQ(global("N") + " " + global("AV") + " " + global("U$"), "0 0 |0");
}

TEST_F(PurchaseStatements, StopFlagEndsTheLoop) {
    PurchaseState::set_products(three_products());
    run("N = 0\nFOR PURCHASE\n  N = N + 1\n  END\nNEXT PURCHASE\n");
    EXPECT_EQ(global("N"), "1");
    EXPECT_EQ(in().read_purchase_cursor(), -1);
}

struct AnswerCase {
    std::string name;
    std::string statement;
    std::function<Result<SystemEvent>(const SystemCommand&)> answer;
    int events;
    std::vector<std::string> expected;  // the handler lines, in any order
};

std::string event_of(const std::string& statement) {
    if (statement.find("LOGIN") != std::string::npos) return "login";
    if (statement.find("LOGOUT") != std::string::npos) return "logout";
    return "purchase";
}

class PurchaseAnswers : public PurchaseStatements,
                        public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PurchaseAnswers, RaiseTheirEvent) {
    PurchaseState::set_products(three_products());
    PurchaseState::set_login(true, "ann");
    answer_with(GetParam().answer);
    const std::string log = events_of(GetParam().statement, GetParam().events);
    std::vector<std::string> got;
    for (std::size_t start = 0, end; (end = log.find(';', start)) != std::string::npos;
         start = end + 1)
        got.push_back(log.substr(start, end - start));
    std::vector<std::string> expected = GetParam().expected;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(in().schedule().events.fire_count(event_of(GetParam().statement)),
              static_cast<std::size_t>(GetParam().events));
    // No answer of the host marks a product owned or stores a login.
    for (std::size_t i = 0; i < PurchaseState::product_count(); ++i)
        EXPECT_EQ(PurchaseState::product(i)->purchased, three_products()[i].purchased);
    if (GetParam().statement.find("LOGOUT") != std::string::npos) {
        EXPECT_FALSE(PurchaseState::is_logged_in());
        EXPECT_FALSE(PurchaseState::user().has_value());
    } else {
        EXPECT_TRUE(PurchaseState::is_logged_in());
        EXPECT_EQ(PurchaseState::user(), "ann");
    }
}

Result<SystemEvent> answer(SystemEvent event) {
    return event;
}
auto always(SystemEvent event) {
    return [event](const SystemCommand&) { return answer(event); };
}
auto channel_fails(std::string text) {
    return [text](const SystemCommand&) -> Result<SystemEvent> { return make_error(text); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseAnswers,
    ::testing::Values(
        // A numeric expression asks for the number as PRINT shows it.
        AnswerCase{"NewQueued",
                   "PURCHASE NEW 40 + 2",
                   [](const SystemCommand& command) {
                       return answer(system::PurchaseResult{
                           true, std::nullopt, std::get<system::Purchase>(command).product_id});
                   },
                   1,
                   {"purchase 42|1|"}},
        AnswerCase{"NewSucceededForGold",
                   "PURCHASE NEW \"gold\"",
                   always(system::PurchaseResult{true, std::nullopt, "gold"}),
                   1,
                   {"purchase gold|1|"}},
        AnswerCase{"NewRefused",
                   "PURCHASE NEW \"gold\"",
                   always(system::PurchaseResult{false, "In-app purchases not available", "gold"}),
                   1,
                   {"purchase gold|0|In-app purchases not available"}},
        AnswerCase{"NewError",
                   "PURCHASE NEW \"gold\"",
                   channel_fails("channel closed"),
                   1,
                   {"purchase gold|0|Purchase error: channel closed"}},
        AnswerCase{"NewOtherAnswer",
                   "PURCHASE NEW \"gold\"",
                   always(system::LogoutResult{true}),
                   1,
                   {"purchase gold|0|Unexpected response from system service"}},
        AnswerCase{"RestoreThree",
                   "PURCHASE RESTORE",
                   always(system::RestoreResult{true, std::nullopt, {"gold", "gems", "x"}}),
                   3,
                   {"purchase gold|1|", "purchase gems|1|", "purchase x|1|"}},
        AnswerCase{"RestoreNothing",
                   "PURCHASE RESTORE",
                   always(system::RestoreResult{true, std::nullopt, {}}),
                   0,
                   {}},
        AnswerCase{"RestoreFailedWithoutMessage",
                   "PURCHASE RESTORE",
                   always(system::RestoreResult{false, std::nullopt, {"gold"}}),
                   1,
                   {"purchase |0|Restore failed"}},
        AnswerCase{"RestoreFailedWithMessage",
                   "PURCHASE RESTORE",
                   always(system::RestoreResult{false, "Purchase restoration not available", {}}),
                   1,
                   {"purchase |0|Purchase restoration not available"}},
        AnswerCase{"RestoreError",
                   "PURCHASE RESTORE",
                   channel_fails("gone"),
                   1,
                   {"purchase |0|Restore error: gone"}},
        AnswerCase{"RestoreOtherAnswer",
                   "PURCHASE RESTORE",
                   always(system::LoginResult{true, std::nullopt, std::nullopt}),
                   1,
                   {"purchase |0|Unexpected response from system service"}},
        AnswerCase{"LoginQueued",
                   "PURCHASE LOGIN",
                   always(system::LoginResult{true, "bob", std::nullopt}),
                   1,
                   {"login 1|bob|"}},
        AnswerCase{"LoginCancelled",
                   "PURCHASE LOGIN",
                   always(system::LoginResult{false, std::nullopt, "Login cancelled"}),
                   1,
                   {"login 0||Login cancelled"}},
        AnswerCase{"LoginError",
                   "PURCHASE LOGIN",
                   channel_fails("gone"),
                   1,
                   {"login 0||Login error: gone"}},
        AnswerCase{"LoginOtherAnswer",
                   "PURCHASE LOGIN",
                   always(system::LogoutResult{true}),
                   1,
                   {"login 0||Unexpected response from system service"}},
        AnswerCase{
            "LogoutDone", "PURCHASE LOGOUT", always(system::LogoutResult{true}), 1, {"logout 1"}},
        AnswerCase{"LogoutFailed",
                   "PURCHASE LOGOUT",
                   always(system::LogoutResult{false}),
                   1,
                   {"logout 0"}},
        // A logout that could not be delivered still counts as done.
        AnswerCase{"LogoutError", "PURCHASE LOGOUT", channel_fails("gone"), 1, {"logout 1"}},
        AnswerCase{"LogoutOtherAnswer",
                   "PURCHASE LOGOUT",
                   always(system::PurchaseResult{true, std::nullopt, "gold"}),
                   1,
                   {"logout 0"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(PurchaseStatements, EachStatementSendsItsRequest) {
    answer_with(channel_fails("none"));
    run("PURCHASE NEW \"a b\"\nPURCHASE RESTORE\nPURCHASE LOGIN\nPURCHASE LOGOUT\n");
    const std::vector<SystemCommand> requests = system->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(std::get<system::Purchase>(requests[0]).product_id, "a b");
    EXPECT_TRUE(std::holds_alternative<system::RestorePurchases>(requests[1]));
    // BASIC sends no credentials: the host asks the user.
    EXPECT_FALSE(std::get<system::Login>(requests[2]).login.has_value());
    EXPECT_TRUE(std::holds_alternative<system::Logout>(requests[3]));
}

TEST_F(PurchaseStatements, TheObjectIsASnapshot) {
    PurchaseState::set_products(three_products());
    PurchaseState::set_login(true, std::nullopt);
    run("P = PURCHASE\nFOR PURCHASE\n  Q = PURCHASE\n  EXIT FOR\nNEXT PURCHASE\n"
        "Q.NAME = \"changed\"\nR$ = PURCHASE.USER$ + \"|\" + STR$(PURCHASE.LOGGEDIN) + \"|\" + "
        "P.NAME + \"|\" + Q.NAME\n");
    EXPECT_EQ(global("R$"), "|1||changed");
    EXPECT_EQ(PurchaseState::product(0)->name, "Gold");
}

}  // namespace
}  // namespace velto::core::test
