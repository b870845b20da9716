/*
 * Copies the custom player and host fields of a program's first VELTONET block into a fresh room
 * configuration, translating each declared type with net_field_type.
 */
#include "veltocore/net/room_config.hpp"

namespace velto::core {

NetConfig remote_room_config(const ast::Program& program, std::uint8_t max_players) {
    NetConfig config = NetConfig::make("remote", max_players);
    for (const ast::Statement& statement : program.statements) {
        const auto* block = statement.kind.get_if<ast::Veltonet>();
        if (block == nullptr) continue;
        for (const ast::VeltonetField& field : block->player_data)
            config.player_fields.emplace_back(field.name, net_field_type(field.type));
        for (const ast::VeltonetField& field : block->host_data)
            config.host_fields.emplace_back(field.name, net_field_type(field.type));
        // Later blocks add nothing; without any block both lists stay as NetConfig::make left
        // them.
        break;
    }
    return config;
}

}  // namespace velto::core
