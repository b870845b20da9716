// The process-wide name numbering: a table that only grows, behind one mutex. Names are few
// (those of the programs run in this process), and each is numbered once.
#include "veltocore/eval/state/name_ids.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

#include "veltocore/value/value.hpp"

namespace velto::core {

std::uint32_t name_id(std::string_view text) {
    static std::mutex lock;
    static auto* const ids =
        new std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>();
    std::lock_guard guard(lock);
    if (const auto it = ids->find(text); it != ids->end()) return it->second;
    const auto id = static_cast<std::uint32_t>(ids->size() + 1);
    ids->emplace(std::string(text), id);
    return id;
}

}  // namespace velto::core
