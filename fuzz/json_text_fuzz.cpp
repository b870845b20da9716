// JSON text from a game's files is untrusted: reading must never crash or hang, and whatever a
// read gives must write back as JSON text that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "veltocore/builtins/json_reader.hpp"
#include "veltocore/builtins/value_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velto::Result<velto::core::Value> value = velto::core::json_to_value_of_string(text);
    if (!value.ok()) return 0;
    const std::string written = velto::core::value_to_json(*value);
    if (!velto::core::json_to_value_of_string(written).ok()) std::abort();
    return 0;
}
