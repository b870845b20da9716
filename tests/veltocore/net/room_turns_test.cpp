// A remote run's contexts take turns at the run's variables as any run's do: the room's routines
// (served by a thread of their own until SCREEN starts the tick) never run beside the program's
// statements, and the network thread, which changes only the room's state, leaves the program its
// compiled forms and in-place stores.
#include <atomic>
#include <thread>

#include "../eval/source_fixture.hpp"
#include "veltocore/net/net_state.hpp"

namespace velto::core::test {
namespace {

using namespace std::chrono_literals;

NetConfig room_with_score() {
    NetConfig config = NetConfig::make("remote", 4);
    config.player_fields = {{"SCORE", NetFieldType::Integer}, {"TAG$", NetFieldType::Text}};
    return config;
}

class RoomTurns : public SourceTest {
  protected:
    RoomTurns() {
        InterpreterOptions options;
        options.system = sink;
        interpreter = Interpreter::create_networked(net, 1, std::move(options));
    }
    std::shared_ptr<NetState> net = std::make_shared<NetState>(room_with_score());
};

// The routine of each join adds to the global while the program adds to it too; an update lost
// between the two threads would show in the total.
TEST_F(RoomTurns, RoomRoutinesAndTheProgramAddToOneGlobalWithoutLoss) {
    net->add_player(1, "Me");
    net->add_player(2, "Ann");
    run("SUB SEEN(P)\n  STARTED = 1\n  FOR J = 1 TO 20000\n    TOTAL = TOTAL + 1\n  NEXT J\n"
        "  DONE = DONE + 1\nEND SUB\n"
        "TOTAL = 0\nDONE = 0\nSTARTED = 0\nCALL PLAYER SEEN() AS \"seen\"\n"
        "W = 0\nWHILE STARTED = 0 AND W < 5000\n  W = W + 1\n  DELAY 1\nWEND\n"
        "FOR I = 1 TO 20000\n  TOTAL = TOTAL + 1\nNEXT I\n"
        "W = 0\nWHILE DONE < 2 AND W < 5000\n  W = W + 1\n  DELAY 1\nWEND\n");
    for (const std::string& message : messages()) ADD_FAILURE() << message;
    EXPECT_EQ(global("DONE"), "2");
    EXPECT_EQ(global("TOTAL"), "60000");
}

// While the room changes (players joining, their data written as the network thread writes it)
// and its routines run, the run's mode word stays down for the program's thread.
TEST_F(RoomTurns, TheRoomsNewsLeavesTheModeWordDown) {
    programs.push_back(
        parse_program("SUB SEEN(P)\n  SEEN = SEEN + P.SCORE + LEN(P.TAG$)\nEND SUB\n"
                      "CALL PLAYER SEEN() AS \"seen\"\n"
                      "DO\n  N = N + 1\n  IF N MOD 10000 = 0 THEN DELAY 1\nLOOP\n"));
    in();
    auto started = ProgramThread::start(programs.back(), interpreter);
    ASSERT_TRUE(started.ok()) << started.error();
    std::unique_ptr<ProgramThread> run = std::move(*started);
    std::uint32_t seen = 0;
    for (int i = 0; i < 100; ++i) {
        const auto slot = static_cast<std::uint8_t>(2 + i % 3);
        if (i % 10 == 0) net->add_player(slot, "P" + std::to_string(i));
        (void)net->set_player_data(slot, "score", Value::from_int(i));
        (void)net->set_player_data(slot, "tag$", Value::from_text(std::string(i % 7, 'x')));
        seen |= in().shared().unusual.load() & (kUnusualRaised | kUnusualContexts);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(seen, 0u);
    run->request_stop();
    ASSERT_TRUE(run->join_for(5s));
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace velto::core::test
