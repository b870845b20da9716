#include "veltocore/eval/state/variable_registry.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "veltocore/eval/state/interpreter_context.hpp"

namespace velto::core {
namespace {

class NoContext : public InterpreterContext {
  public:
    GraphicsBus& graphics_bus() override { std::abort(); }
    bool state_handler_current() override { return true; }
    double random_f64() override { return 0.25; }
    std::int32_t read_purchase_cursor() override { return -1; }
};

class RegistryTest : public ::testing::Test {
  protected:
    Value get(std::string_view name) { return registry.get(name, context); }
    std::string text(std::string_view name) { return get(name).display(); }

    VariableRegistry registry;
    NoContext context;
};

TEST_F(RegistryTest, TopLevelAssignmentsCreateGlobalsAndUnknownNamesReadZero) {
    EXPECT_TRUE(get("NEVER").is_integer_zero());
    EXPECT_TRUE(registry.set("SCORE", Value::from_int(5)));
    EXPECT_EQ(text("SCORE"), "5");
    EXPECT_EQ(registry.globals().size(), 1u);
    EXPECT_TRUE(registry.exists("SCORE"));
    EXPECT_FALSE(registry.exists("never"));
}

// make_local makes what a store of a name without a variable makes inside a routine, and
// nothing where the name has a variable or the store would make a global.
TEST_F(RegistryTest, MakeLocalMakesOnlyARoutinesNewLocal) {
    Symbol* fresh = registry.intern("FRESH");
    bool moved = false;
    EXPECT_EQ(registry.make_local(fresh, Value::from_int(1), moved), nullptr);  // the top level
    EXPECT_FALSE(registry.exists(fresh));
    registry.set("G", Value::from_int(7));
    registry.push_scope();
    EXPECT_EQ(registry.make_local(registry.intern("G"), Value::from_int(2), moved), nullptr);
    EXPECT_EQ(text("G"), "7");
    Value* made = registry.make_local(fresh, Value::from_int(3), moved);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, registry.local_storage(fresh));
    EXPECT_EQ(text("FRESH"), "3");
    EXPECT_EQ(registry.make_local(fresh, Value::from_int(4), moved), nullptr);  // has one now
    registry.drop_scope();
    EXPECT_FALSE(registry.exists(fresh));
}

// `moved` says exactly when storage found before has moved.
TEST_F(RegistryTest, MakeLocalSaysWhenTheLocalsMoved) {
    registry.push_scope();
    bool moved = false;
    const Value* first = registry.make_local(registry.intern("L0"), Value::from_int(0), moved);
    int moves = 0;
    for (int i = 1; i < 200; ++i) {
        ASSERT_NE(registry.make_local(registry.intern("L" + std::to_string(i)), Value::from_int(i),
                                      moved),
                  nullptr);
        const Value* now = registry.local_storage(registry.intern("L0"));
        EXPECT_EQ(moved, now != first) << i;
        moves += moved;
        first = now;
    }
    EXPECT_GT(moves, 0);
    registry.drop_scope();
}

TEST_F(RegistryTest, RoutineScopesAreDynamic) {
    registry.set("G", Value::from_int(1));
    registry.push_scope();  // a caller routine
    registry.set("CALLER_LOCAL", Value::from_int(10));
    registry.push_scope();  // a routine it calls
    // The callee sees and changes the caller's local instead of making its own.
    registry.set("CALLER_LOCAL", Value::from_int(11));
    registry.set("NEW_LOCAL", Value::from_int(3));
    EXPECT_EQ(registry.scope_depth(), 3u);
    (void)registry.pop_scope();
    EXPECT_EQ(text("CALLER_LOCAL"), "11");
    EXPECT_TRUE(get("NEW_LOCAL").is_integer_zero());
    EXPECT_FALSE(registry.exists("NEW_LOCAL"));
    (void)registry.pop_scope();
    EXPECT_FALSE(registry.exists("CALLER_LOCAL"));
    // The outermost scope is never popped.
    registry.declare_local("OUTER", Value::from_int(4));
    EXPECT_FALSE(registry.pop_scope().has_value());
    EXPECT_EQ(text("OUTER"), "4");
}

TEST_F(RegistryTest, EachScopeKeepsItsOwnBindingOfOneName) {
    registry.declare_local("X", Value::from_int(0));  // the outermost scope
    registry.push_scope();
    registry.declare_local("X", Value::from_int(1));
    registry.push_scope();
    registry.declare_local("Y", Value::from_int(9));
    EXPECT_EQ(text("X"), "1");
    registry.declare_local("X", Value::from_int(2));
    registry.declare_local("X", Value::from_int(3));  // replaces, in the same scope
    EXPECT_EQ(text("X"), "3");
    registry.assign_local("X", Value::from_int(4));  // the innermost binding
    EXPECT_EQ(text("X"), "4");
    (void)registry.pop_scope();
    EXPECT_EQ(text("X"), "1");
    EXPECT_TRUE(get("Y").is_integer_zero());
    registry.assign_local("Y", Value::from_int(5));  // no binding: a new local here
    registry.push_scope();
    EXPECT_EQ(text("Y"), "5");
    (void)registry.pop_scope();
    const std::optional<Scope> popped = registry.pop_scope();
    ASSERT_TRUE(popped.has_value());
    EXPECT_EQ(popped->size(), 2u);
    EXPECT_EQ(text("X"), "0");
    EXPECT_TRUE(get("Y").is_integer_zero());
}

// A write goes to the variable a read of the name finds: the innermost local holding it, then
// the global; only a name no scope holds writes an existing global or makes a new local.
TEST_F(RegistryTest, AWriteGoesWhereTheReadOfTheNameLooks) {
    registry.set("X", Value::from_int(1));
    registry.set("G", Value::from_int(7));
    registry.push_scope();
    registry.declare_local("X", Value::from_int(2));
    registry.set("X", Value::from_int(3));
    registry.set("G", Value::from_int(8));
    registry.set("NEW", Value::from_int(4));
    EXPECT_EQ(text("X"), "3");
    registry.push_scope();  // a callee sees and writes the caller's X
    registry.set("X", Value::from_int(5));
    (void)registry.pop_scope();
    EXPECT_EQ(text("X"), "5");
    (void)registry.pop_scope();
    EXPECT_EQ(text("X") + text("G") + text("NEW"), "180");
}

// The write-through of a BYREF parameter writes what the caller's read finds, never the call's
// own parameter of that name.
TEST_F(RegistryTest, CallerWritesSkipTheCallsOwnScope) {
    registry.set("Y", Value::from_int(1));
    registry.push_scope();
    registry.declare_local("Y", Value::from_int(2));  // the callee's parameter Y
    EXPECT_TRUE(registry.store_for_caller(registry.intern("Y"), Value::from_int(3)));
    EXPECT_EQ(text("Y"), "2");
    EXPECT_TRUE(registry.store_for_caller(registry.intern("FRESH"), Value::from_int(4)));
    (void)registry.pop_scope();
    EXPECT_EQ(text("Y") + text("FRESH"), "34");  // the caller is the top level: globals

    registry.push_scope();  // a caller routine with a local Z
    registry.declare_local("Z", Value::from_int(5));
    registry.push_scope();
    registry.declare_local("Z", Value::from_int(6));
    EXPECT_TRUE(registry.store_for_caller(registry.intern("Z"), Value::from_int(7)));
    EXPECT_EQ(text("Z"), "6");
    (void)registry.pop_scope();
    EXPECT_EQ(text("Z"), "7");
    (void)registry.pop_scope();
    registry.declare_const("K", Value::from_int(1));
    EXPECT_FALSE(registry.store_for_caller(registry.intern("K"), Value::from_int(2)));
}

TEST_F(RegistryTest, ConstantsRefuseAssignmentEverywhereButCanBeRedeclared) {
    registry.declare_const("LIMIT", Value::from_int(5));
    EXPECT_FALSE(registry.set("LIMIT", Value::from_int(9)));
    EXPECT_EQ(text("LIMIT"), "5");
    registry.declare_const("LIMIT", Value::from_int(6));
    EXPECT_EQ(text("LIMIT"), "6");

    registry.push_scope();
    registry.declare_const("LOCAL_CONST", Value::from_int(1));
    EXPECT_EQ(registry.globals().size(), 1u);  // a local of the routine's scope
    (void)registry.pop_scope();
    EXPECT_FALSE(registry.set("LOCAL_CONST", Value::from_int(2)));
    EXPECT_FALSE(registry.exists("LOCAL_CONST"));
}

TEST_F(RegistryTest, PseudoVariablesShadowVariables) {
    int calls = 0;
    registry.set("TIMER", Value::from_int(99));
    registry.register_pseudo_variable("timer", [&calls] { return Value::from_int(++calls); });
    registry.register_context_pseudo_variable(
        "Rnd", [](InterpreterContext& c) { return Value::from_float(c.random_f64()); });
    EXPECT_EQ(text("TIMER"), "1");
    EXPECT_EQ(text("TIMER"), "2");
    EXPECT_EQ(text("RND"), "0.25");
    EXPECT_TRUE(registry.has_pseudo_variable("Timer"));
    EXPECT_FALSE(registry.has_pseudo_variable("RND"));
    EXPECT_TRUE(registry.has_context_pseudo_variable("rnd"));
    EXPECT_EQ(registry.pseudo_variable_names(), std::vector<std::string>{"TIMER"});

    // The debugger look-up calls context-free getters only.
    EXPECT_EQ(registry.lookup_for_debugger("TIMER").display(), "3");
    EXPECT_TRUE(registry.lookup_for_debugger("RND").is_integer_zero());
    registry.set("RND", Value::from_int(7));
    EXPECT_EQ(registry.lookup_for_debugger("RND").display(), "7");
    EXPECT_TRUE(registry.lookup_for_debugger("UNKNOWN").is_integer_zero());
}

TEST_F(RegistryTest, ThreadsKeepTheirOwnLocalsAndShareGlobals) {
    enable_concurrency();
    registry.push_scope();
    registry.set("N", Value::from_int(1));
    std::thread other([&] {
        registry.push_scope();
        registry.set("N", Value::from_int(2));
        registry.set("FROM_THREAD_TOP", Value::from_int(0));  // depth 2: a local too
        EXPECT_EQ(registry.get("N", context).display(), "2");
        (void)registry.pop_scope();
        registry.set("SHARED", Value::from_int(8));  // depth 1 on that thread: a global
    });
    other.join();
    EXPECT_EQ(text("N"), "1");
    EXPECT_EQ(text("SHARED"), "8");
    EXPECT_FALSE(registry.exists("FROM_THREAD_TOP"));
    EXPECT_EQ(registry.thread_ids().size(), 2u);
    (void)registry.pop_scope();
}

TEST_F(RegistryTest, ListingsAndDump) {
    const std::string thread = "ThreadId(" + std::to_string(registry.ensure_thread_stack()) + ")";
    EXPECT_EQ(registry.dump(), "Thread " + thread + " (depth=1, vars=0)\n");

    registry.set("SCORE", Value::from_int(3));
    registry.push_scope();
    registry.declare_local("SCORE", Value::from_text("local"));
    registry.declare_local("M", Value::from_mutation(Mutation{{{1, 2}}, std::nullopt, false}));
    EXPECT_EQ(registry.dump(),
              "SHARED GLOBALS (1 vars):\n  SCORE = 3\n"
              "Thread " +
                  thread +
                  " (depth=2, vars=2)\n"
                  "  [Scope 1] SCORE = local\n  [Scope 1] M = Mutation[(1,2)]\n");
    const auto found = registry.find_variables("score");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].thread_id, 0u);
    EXPECT_EQ(found[1].scope_index, 1u);
    ASSERT_EQ(registry.visible_mutations().size(), 1u);
    EXPECT_EQ(registry.visible_mutations()[0].name, "M");
    EXPECT_FALSE(registry.thread_snapshot(0).has_value());
    EXPECT_TRUE(registry.thread_locals(0).empty());
    (void)registry.pop_scope();
}

}  // namespace
}  // namespace velto::core
