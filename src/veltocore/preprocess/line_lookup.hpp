// The line map as the friendly error texts read it (they sit below veltocore and cannot name its
// types).
#pragma once

#include "veltocore/preprocess/line_map.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {

// The lookup refers to `map`, which must outlive it.
inline error::LineLookup line_lookup(const LineMap& map) {
    return [&map](std::size_t line) -> std::optional<error::SourceLine> {
        const std::optional<LineMapEntry> entry = mapped_line(map, line);
        if (!entry) return std::nullopt;
        return error::SourceLine{entry->file ? *entry->file : std::string(), entry->line};
    };
}

}  // namespace velto::core
