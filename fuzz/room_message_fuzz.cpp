// Arbitrary server messages as the room client's sync thread applies them: text as a room
// message, binary as a command frame with its reply. The first input byte picks which the rest
// is. (The WebSocket framing itself is the library's.)
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "veltocore/net/net_sync.hpp"

namespace {

// A fresh room per input: the event log only grows, so a shared one would fill the memory.
struct Room {
    velto::core::NetState net{[] {
        velto::core::NetConfig config = velto::core::NetConfig::make("remote", 4);
        config.player_fields = {{"score", velto::core::NetFieldType::Integer}};
        return config;
    }()};
    void apply(const velto::core::RemoteIncoming& item) {
        (void)velto::core::apply_remote_item(net, item, [](std::vector<std::uint8_t>) {});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    Room room;
    auto apply = [&room](const velto::core::RemoteIncoming& item) { room.apply(item); };
    if (data[0] % 2 == 0) {
        apply(velto::core::remote::Text{std::string(rest.begin(), rest.end())});
    } else if (auto item = velto::core::decode_remote_binary(rest)) {
        apply(*item);
    }
    return 0;
}
