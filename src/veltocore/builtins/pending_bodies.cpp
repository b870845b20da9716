// Families whose bodies are not built yet. A family that lands defines its own
// `*_builtin_bodies()` in its file and deletes its line here.
#include "veltocore/builtins/builtin_table.hpp"

namespace velto::core {

std::span<const BuiltinBinding> fileio_builtin_bodies() {
    return {};
}

}  // namespace velto::core
