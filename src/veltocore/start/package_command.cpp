// `veltoplayer package`: the packager's command, with the cart's own game name read here, where
// carts are understood.
#include "veltopackager/command/package_command.hpp"
#include "veltocore/files/cart_reader.hpp"
#include "veltocore/start/modes.hpp"

namespace velto::core {

namespace {

std::optional<std::string> cart_game_name(const std::string& cart) {
    if (!is_cart_path(cart)) return std::nullopt;
    Result<CartReader> reader = CartReader::open(cart);
    if (!reader) return std::nullopt;  // the command reports the missing name instead
    return reader->manifest().game_name;
}

}  // namespace

int run_package_command(const std::vector<std::string>& args) {
    return packager::run_package_command(args, cart_game_name);
}

}  // namespace velto::core
