/*
 * Turns a JSON map into tile grids, one merged metadata grid and a list of animations, accepting
 * several key names and cell layouts. The text is parsed first, then the sizes are read and
 * checked against the limits before any grid is built. Layers are then sorted into tile and
 * metadata layers by pointers into the parsed document, which must stay alive and unchanged until
 * their cells are copied. Broken JSON, an excessive size or a bad layer index is an error, while
 * most wrongly typed fields fall back to a default.
 */
#include "veltocore/graphics/tile_map_file.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace velto::core {

namespace {

using Json = nlohmann::json;
using TileRows = std::vector<std::vector<std::int32_t>>;
using MetaRows = std::vector<std::vector<std::string>>;

// Null both for a missing key and for a value that is not an object, so callers can look into any
// element without checking its type. The pointer is into `object`.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A non-negative JSON integer by its low 32 bits.
std::optional<std::uint32_t> unsigned_field(const Json* value) {
    // The parser stores whole numbers from 0 up as unsigned, so -5, 16.0 and "16" are all refused.
    // 4294967297 passes and becomes 1.
    if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
}

// The first key when present (of the right type or not), else the second.
std::uint32_t size_field(const Json& root, const char* key, const char* alternative,
                         std::uint32_t otherwise) {
    // A first key of the wrong type still hides the second: with "mapWidth": "10" and "width": 20
    // the result is `otherwise`, not 20.
    const Json* value = member(root, key);
    if (value == nullptr) value = member(root, alternative);
    return unsigned_field(value).value_or(otherwise);
}

// A JSON integer as a signed 32-bit number (its low 32 bits); anything else is 0.
std::int32_t signed_cell(const Json& value) {
    // Checked first because is_number_integer is true for unsigned numbers as well.
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        // 4294967295 gives -1, while a number that does not fit a signed 64-bit integer gives 0.
        return n >= (std::uint64_t{1} << 63) ? 0 : static_cast<std::int32_t>(n);
    }
    if (value.is_number_integer()) return static_cast<std::int32_t>(value.get<std::int64_t>());
    return 0;
}

std::string text_cell(const Json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A "tileset" string wins; otherwise only the first element of "tilesets" is looked at, for its
// "image".
std::optional<std::string> tileset_path(const Json& root) {
    if (const Json* tileset = member(root, "tileset"); tileset && tileset->is_string())
        return tileset->get<std::string>();
    const Json* sets = member(root, "tilesets");
    if (sets == nullptr || !sets->is_array() || sets->empty()) return std::nullopt;
    const Json* image = member(sets->front(), "image");
    if (image == nullptr || !image->is_string()) return std::nullopt;
    return image->get<std::string>();
}

// A "metaData" key decides alone, whatever its value. After that "layerType", when present,
// settles it even if it is not a string, and "type" counts only without it. A layer that is not an
// object counts as a tile layer.
bool is_metadata_layer(const Json& layer) {
    if (!layer.is_object()) return false;
    if (layer.contains("metaData")) return true;
    if (const Json* kind = member(layer, "layerType"))
        return kind->is_string() && kind->get_ref<const std::string&>() == "metadata";
    const Json* kind = member(layer, "type");
    return kind != nullptr && kind->is_string() &&
           kind->get_ref<const std::string&>() == "metadata";
}

// Rows as the file gives them; an element that is not an array is an empty row.
template <typename Cell, typename Read>
std::vector<std::vector<Cell>> rows_of(const Json& rows, Read read) {
    std::vector<std::vector<Cell>> out;
    out.reserve(rows.size());
    for (const Json& row : rows) {
        std::vector<Cell>& cells = out.emplace_back();
        // The empty row has already been added, so the rows after it keep their positions.
        if (!row.is_array()) continue;
        cells.reserve(row.size());
        for (const Json& cell : row) cells.push_back(read(cell));
    }
    return out;
}

// A flat array read row by row into height rows of width cells; missing cells are the default.
template <typename Cell, typename Read>
std::vector<std::vector<Cell>> flat_rows(const Json* flat, std::uint32_t width,
                                         std::uint32_t height, Read read) {
    // The result always has the full size, whatever the array holds. With width 3, element 4 lands
    // in row 1, column 1; elements past the last cell are ignored.
    std::vector<std::vector<Cell>> out(height, std::vector<Cell>(width));
    if (flat == nullptr) return out;
    const std::size_t count = flat->size();
    for (std::size_t row = 0; row < height; ++row)
        for (std::size_t column = 0; column < width; ++column)
            if (const std::size_t index = row * width + column; index < count)
                out[row][column] = read((*flat)[index]);
    return out;
}

// Only the first element decides between rows and a flat list. An empty array is not a row array,
// so as "data" it is read as flat and gives a grid of default cells.
bool is_row_array(const Json* data) {
    return data != nullptr && data->is_array() && !data->empty() && data->front().is_array();
}

// Rows given as arrays keep the file's own lengths, so such a grid may be smaller, larger or more
// ragged than the map size; only the flat form is fitted to width and height.
TileRows tile_layer_cells(const Json& layer, std::uint32_t width, std::uint32_t height) {
    if (const Json* tiles = member(layer, "tiles"); tiles && tiles->is_array())
        return rows_of<std::int32_t>(*tiles, signed_cell);
    const Json* data = member(layer, "data");
    if (is_row_array(data)) return rows_of<std::int32_t>(*data, signed_cell);
    if (data != nullptr && data->is_array())
        return flat_rows<std::int32_t>(data, width, height, signed_cell);
    // A layer without usable cells becomes a grid of zeros instead of being dropped, so the later
    // grids keep their places.
    return flat_rows<std::int32_t>(nullptr, width, height, signed_cell);
}

// Nothing when the layer carries no cells in a form it may.
std::optional<MetaRows> metadata_layer_cells(const Json& layer, std::uint32_t width,
                                             std::uint32_t height) {
    // "metadata" is tried only when "metaData" is absent. If the one found is not an array, "data"
    // is used instead.
    const Json* rows = member(layer, "metaData");
    if (rows == nullptr) rows = member(layer, "metadata");
    if (rows != nullptr && rows->is_array()) return rows_of<std::string>(*rows, text_cell);
    const Json* data = member(layer, "data");
    if (is_row_array(data)) return rows_of<std::string>(*data, text_cell);
    if (data != nullptr && data->is_array())
        return flat_rows<std::string>(data, width, height, text_cell);
    return std::nullopt;
}

std::vector<TileAnimation> animations_of(const Json& root) {
    std::vector<TileAnimation> out;
    const Json* list = member(root, "tilesetAnimations");
    if (list == nullptr || !list->is_array()) return out;
    for (const Json& entry : *list) {
        TileAnimation animation;
        if (const Json* base = member(entry, "baseTile"); base && base->is_number_integer())
            animation.base_tile = signed_cell(*base);
        // Frames that are not whole numbers are left out: 8, "x", 9 gives 8, 9.
        if (const Json* frames = member(entry, "frames"); frames && frames->is_array())
            for (const Json& frame : *frames)
                if (frame.is_number_integer()) animation.frames.push_back(signed_cell(frame));
        animation.frame_time = unsigned_field(member(entry, "frameTime")).value_or(200);
        if (const Json* name = member(entry, "name"); name && name->is_string())
            animation.name = name->get<std::string>();
        // An animation without frames is dropped. This also covers an entry that is not an object,
        // as each lookup in it finds nothing.
        if (!animation.frames.empty()) out.push_back(std::move(animation));
    }
    return out;
}

// The size field as the file writes it, for a warning.
std::string size_text(const Json& root, const char* key, const char* alternative) {
    // Looks the key up in the same order as size_field, so the warning shows the value that was
    // judged. dump() keeps the quotes of a string, so "10" can be told from 10.
    const Json* value = member(root, key);
    if (value == nullptr) value = member(root, alternative);
    return value == nullptr ? std::string("nothing") : value->dump();
}

std::string too_large(const TileMapData& map) {
    return "Map too large: " + std::to_string(map.width) + "x" + std::to_string(map.height) +
           " tiles";
}

}  // namespace

// `file` serves only for messages; nothing is opened here. `tile_layer` counts tile layers alone
// and keeps just that one, and `warnings` may be null.
Result<TileMapData> read_tile_map(std::string_view file, std::string_view text,
                                  std::optional<std::uint32_t> tile_layer,
                                  std::vector<std::string>* warnings) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& error) {
        return make_error("Failed to parse map JSON '" + std::string(file) + "': " + error.what());
    }

    TileMapData map;
    map.width = size_field(root, "mapWidth", "width", 0);
    map.height = size_field(root, "mapHeight", "height", 0);
    map.tile_width = size_field(root, "tileWidth", "tilewidth", 16);
    map.tile_height = size_field(root, "tileHeight", "tileheight", 16);
    map.tileset = tileset_path(root);
    // Multiplied in 64 bits, where two 32-bit sizes cannot overflow: 65536 x 65536 would be 0 in
    // 32 bits and pass the limit.
    const std::uint64_t cells = std::uint64_t{map.width} * map.height;
    if (cells > kMaxMapCells) return make_error(too_large(map));
    // Only a warning: a map without cells is still returned, with its tileset and animations.
    if (cells == 0 && warnings != nullptr)
        warnings->push_back("Map '" + std::string(file) +
                            "' has no tiles: its size must be two whole numbers above 0 "
                            "(mapWidth and mapHeight), not " +
                            size_text(root, "mapWidth", "width") + " x " +
                            size_text(root, "mapHeight", "height"));

    const Json* layers = member(root, "layers");
    if (layers != nullptr && layers->is_array()) {
        std::vector<const Json*> tile_layers;
        std::vector<const Json*> metadata_layers;
        // Both lists keep the file's order. For metadata, tile, tile, a `tile_layer` of 0 means
        // the second entry of "layers".
        for (const Json& layer : *layers)
            (is_metadata_layer(layer) ? metadata_layers : tile_layers).push_back(&layer);
        if (tile_layer) {
            if (*tile_layer >= tile_layers.size())
                return make_error("Map layer index " + std::to_string(*tile_layer) +
                                  " not found in map data (only " +
                                  std::to_string(tile_layers.size()) + " tile layers)");
            // Narrowed before the grid limit is checked, so the layers not asked for do not count
            // towards it. A 100 x 50 map with one selected layer counts as 5000 x 2 = 10000 cells.
            tile_layers = {tile_layers[*tile_layer]};
        }
        // Every selected layer and the merged metadata may each fill the whole map.
        if (cells * (tile_layers.size() + 1) > kMaxMapGridCells)
            return make_error(too_large(map) + " in " + std::to_string(tile_layers.size()) +
                              " tile layers");
        map.tile_grids.reserve(tile_layers.size());
        for (const Json* layer : tile_layers)
            map.tile_grids.push_back(tile_layer_cells(*layer, map.width, map.height));

        // Sized to the map even without metadata layers, so the merge below can index it directly.
        // Without a "layers" array it stays as TileMapData creates it.
        map.meta.assign(map.height, std::vector<std::string>(map.width));
        // Metadata layers are all merged, even when one tile layer was selected. A later layer
        // replaces a cell only where its own text is not empty, so "a" then "" stays "a", and "a"
        // then "b" becomes "b".
        for (const Json* layer : metadata_layers) {
            std::optional<MetaRows> rows = metadata_layer_cells(*layer, map.width, map.height);
            if (!rows) continue;
            // The rows may be longer or more numerous than the map, so both bounds are tested and
            // the surplus is dropped.
            for (std::size_t row = 0; row < rows->size() && row < map.height; ++row)
                for (std::size_t column = 0; column < (*rows)[row].size() && column < map.width;
                     ++column)
                    if (!(*rows)[row][column].empty())
                        map.meta[row][column] = std::move((*rows)[row][column]);
        }
    }
    map.animations = animations_of(root);
    return map;
}

}  // namespace velto::core
