// Process-wide numbers of name texts. Every distinct text gets one number (1, 2, ... in order of
// first use), the same for every registry, function table and thread, so a tree name numbered
// once (ast::Name::cached_id) indexes the tables of any run directly.
#pragma once

#include <cstdint>
#include <string_view>

#include "veltocore/ast/name.hpp"

namespace velto::core {

// The number of a text; takes a process-wide lock, so hot paths use the tree name's form.
[[nodiscard]] std::uint32_t name_id(std::string_view text);

[[nodiscard]] inline std::uint32_t name_id(const ast::Name& name) {
    if (const std::uint32_t id = name.cached_id()) [[likely]]
        return id;
    const std::uint32_t id = name_id(name.view());
    name.cache_id(id);
    return id;
}

}  // namespace velto::core
