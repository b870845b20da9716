// The graphics bus's CREATE MAP: the map file is read through the game's file access, parsed
// once, kept for the queries and sent to the engine with its tileset preloaded.
#include <charconv>

#include "veltobase/log.hpp"
#include "veltocore/graphics/graphics_bus.hpp"
#include "veltocore/graphics/tile_map_file.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core {

namespace {

constexpr std::string_view kTag = "[GraphicsBus]";

// The shortest text that reads back as the same float: 60 for 60, 0.5 for 0.5.
std::string float_text(float value) {
    char buffer[32];
    // The shortest form of a float fits well within 32 characters, so the error code is not looked
    // at. to_chars writes no terminating zero, hence the string built from two pointers.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Both slashes count on every platform, so a map written with backslashes resolves the same way
// everywhere.
bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// A rooted path stays as written; any other is taken from the map file's directory.
std::string resolve_tileset(std::string_view map_file, std::string_view tileset) {
    // `rest` serves only to test for a leading separator; the result is built from `tileset`, so
    // "C:/art/tiles.png" comes back with its drive.
    std::string_view rest = tileset;
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);  // a drive prefix
    if (!rest.empty() && is_separator(rest.front())) return std::string(tileset);
    // The separator is kept with the directory: "maps/level.json" and "tiles.png" give
    // "maps/tiles.png". A map file without a directory leaves the tileset's path as it is.
    const std::size_t slash = map_file.find_last_of("/\\");
    if (slash == std::string_view::npos) return std::string(tileset);
    return std::string(map_file.substr(0, slash + 1)) + std::string(tileset);
}

// Lays the rows of the first grid end to end: with rows of 10 tiles, column 3 of row 2 lands at
// index 23. Further grids are not sent, but stay in the stored map.
std::vector<std::int32_t> engine_tiles(const TileMapData& map) {
    // A map without tile layers still gives a full grid of zeros. The width is made a size_t
    // first, so the product is not formed in a narrower type.
    if (map.tile_grids.empty())
        return std::vector<std::int32_t>(std::size_t{map.width} * map.height, 0);
    std::vector<std::int32_t> tiles;
    for (const auto& row : map.tile_grids.front())
        tiles.insert(tiles.end(), row.begin(), row.end());
    return tiles;
}

}  // namespace

Status GraphicsBus::create_map(std::string_view file, std::optional<std::uint32_t> tile_layer,
                               std::uint8_t layer_id, float speed, bool wrap_x, bool wrap_y) {
    log::line(kTag, "create_map called: file=" + std::string(file) +
                        ", layer_id=" + std::to_string(layer_id) + ", speed=" + float_text(speed));
    Result<std::string> text =
        files_ ? files_->read_text(file) : Result<std::string>(make_error("no game files"));
    if (!text)
        return make_error("Failed to read map file '" + std::string(file) + "': " + text.error());
    std::vector<std::string> warnings;
    Result<TileMapData> parsed = read_tile_map(file, *text, tile_layer, &warnings);
    // A read or parse failure returns before anything is stored or sent, so a map already kept for
    // this layer stays.
    if (!parsed) return std::move(parsed).take_error();
    for (const std::string& warning : warnings) log::warning(kTag, warning);
    TileMapData map = std::move(*parsed);
    log::line(kTag, "Map loaded: " + std::to_string(map.width) + "x" + std::to_string(map.height) +
                        " tiles, " + std::to_string(map.tile_grids.size()) + " tile layers, " +
                        std::to_string(map.animations.size()) + " animations");

    if (map.tileset && !map.tileset->empty()) {
        // The file is read under the resolved path but uploaded under the name the map gives,
        // because the CreateTilemap command below carries that same name; the two must stay equal.
        const std::string resolved = resolve_tileset(file, *map.tileset);
        // files_ needs no test here: without it the read of the map file has already failed above.
        Result<std::string> data = files_->read_base64(resolved);
        if (!data) {
            log::warning(kTag, "Cannot read tileset '" + resolved + "': " + data.error());
        } else if (Status loaded = load_sprite_sheet(*map.tileset, std::move(*data), map.tile_width,
                                                     map.tile_height, std::nullopt);
                   !loaded) {
            log::warning(kTag,
                         "Failed to preload tileset '" + *map.tileset + "': " + loaded.error());
        }
    }

    // The command takes copies of the map's tiles and animations, since store_map below takes the
    // map itself.
    gfxproto::CreateTilemap command;
    command.layer_id = layer_id;
    command.width = map.width;
    command.height = map.height;
    command.tile_width = map.tile_width;
    command.tile_height = map.tile_height;
    command.tileset = map.tileset.value_or("");
    command.tiles = engine_tiles(map);
    for (const TileAnimation& animation : map.animations)
        command.animations.push_back(gfxproto::TileAnimation{
            animation.frames, static_cast<std::uint32_t>(animation.base_tile),
            animation.frame_time});
    command.speed_fps = speed;
    command.wrap_x = wrap_x;
    command.wrap_y = wrap_y;
    // Built now because the line is logged only after the map has been moved away.
    const std::string sending = "Sending CreateTilemap: layer_id=" + std::to_string(layer_id) +
                                ", " + std::to_string(map.width) + "x" +
                                std::to_string(map.height) + " tiles, " +
                                std::to_string(map.animations.size()) + " animations";
    // Kept before anything is sent: the queries answer even when a send fails.
    store_map(layer_id, std::move(map));

    // The layer is queued ahead of the tile map that refers to it, and when that fails the tile
    // map is not sent at all.
    if (Status created = send(gfxproto::CreateLayer{layer_id, input_state().screen_width(),
                                                    input_state().screen_height()});
        !created)
        return created;
    log::line(kTag, sending);
    return send(std::move(command));
}

}  // namespace velto::core
