// What the room's news does to the routines: CALL PLAYER SUBs on joins and leaves with the
// player's object, CALL HOST SUBs when this player becomes host (by the server's word or a
// local election that nothing overruled since), each event once.
#include "../eval/source_fixture.hpp"
#include "veltocore/net/net_state.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core::test {
namespace {

class RoomDispatch : public SourceTest {
  protected:
    RoomDispatch() {
        InterpreterOptions options;
        options.system = sink;
        interpreter = Interpreter::create_networked(net, 1, std::move(options));
        // The test serves the room's events itself: no thread of the run does.
        EXPECT_TRUE(net->begin_room_dispatch());
    }
    std::shared_ptr<NetState> net = std::make_shared<NetState>(NetConfig::make("remote", 4));
};

TEST_F(RoomDispatch, JoinLeaveAndHostCallTheRegisteredSubs) {
    run_block(
        "L$ = \"\"\n"
        "SUB SEEN(P)\n  L$ = L$ + STR$(P.SLOT) + \":\" + P.NAME$ + \":\" + STR$(P.JOINED) + \" "
        "\"\nEND SUB\n"
        "SUB TWICE(P)\n  L$ = L$ + \"+\"\nEND SUB\n"
        "SUB BOSS()\n  L$ = L$ + \"host \"\nEND SUB\n"
        "CALL PLAYER SEEN() AS \"a\"\nCALL PLAYER TWICE() AS \"b\"\nCALL HOST BOSS() AS \"h\"\n"
        "CALL PLAYER NOSUCH() AS \"c\"");
    net->add_player(1, "Me");
    net->add_player(2, "Ann");
    net->set_host(2);
    net->remove_player(2);  // the host leaves: slot 1 takes over
    net->remove_player(7);  // nobody there: no event
    dispatch_room_events(in());
    EXPECT_EQ(global("L$"), "1:Me:1 +2:Ann:1 +2:Ann:0 +host ");
    // An election the server overrules at once runs nothing; named again, the host runs once.
    net->set_host(2);
    net->set_host(1);
    net->set_host(3);
    net->set_host(1);
    dispatch_room_events(in());
    EXPECT_EQ(global("L$"), "1:Me:1 +2:Ann:1 +2:Ann:0 +host host ");
    net->set_host(3);
    dispatch_room_events(in());
    EXPECT_EQ(global("L$"), "1:Me:1 +2:Ann:1 +2:Ann:0 +host host ");
    net->set_host(1);  // overruled before it is served
    net->set_host(2);
    dispatch_room_events(in());
    EXPECT_EQ(global("L$"), "1:Me:1 +2:Ann:1 +2:Ann:0 +host host ");
    dispatch_room_events(in());  // nothing new
    EXPECT_EQ(global("L$"), "1:Me:1 +2:Ann:1 +2:Ann:0 +host host ");

    run_block("STOP PLAYER \"b\"\nSTOP HOST \"h\"");
    net->add_player(3, "Bo");
    net->set_host(3);
    net->remove_player(3);  // slot 1 becomes host again, with no host SUB left
    dispatch_room_events(in());
    EXPECT_EQ(global("L$"), "1:Me:1 +2:Ann:1 +2:Ann:0 +host host 3:Bo:1 3:Bo:0 ");
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace velto::core::test
