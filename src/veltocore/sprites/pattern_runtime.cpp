#include "veltocore/sprites/pattern_runtime.hpp"

#include <mutex>

namespace velto::core {

void PatternRuntime::define_pattern(PatternDefinition definition) {
    std::unique_lock lock(patterns_lock_);
    std::string name = definition.name;
    patterns_.insert_or_assign(std::move(name), std::move(definition));
}

bool PatternRuntime::has_definition(std::string_view name) const {
    std::shared_lock lock(patterns_lock_);
    return patterns_.find(name) != patterns_.end();
}

void PatternRuntime::set_sprite_pattern(std::uint16_t sprite, std::string_view name,
                                        std::map<std::string, double> params) {
    if (!has_definition(name)) return;
    std::unique_lock lock(progress_lock_);
    progress_.insert_or_assign(sprite, PatternProgress{std::string(name), std::move(params)});
}

void PatternRuntime::clear_sprite_pattern(std::uint16_t sprite) {
    std::unique_lock lock(progress_lock_);
    progress_.erase(sprite);
}

bool PatternRuntime::has_pattern(std::uint16_t sprite) const {
    std::shared_lock lock(progress_lock_);
    return progress_.contains(sprite);
}

std::optional<std::string> PatternRuntime::sprite_pattern_name(std::uint16_t sprite) const {
    std::shared_lock lock(progress_lock_);
    const auto found = progress_.find(sprite);
    if (found == progress_.end()) return std::nullopt;
    return found->second.pattern_name;
}

PatternSnapshot PatternRuntime::snapshot_patterns() const {
    std::shared_lock lock(progress_lock_);
    return PatternSnapshot{progress_};
}

void PatternRuntime::restore_patterns(PatternSnapshot snapshot) {
    std::unique_lock lock(progress_lock_);
    progress_ = std::move(snapshot.progress);
}

}  // namespace velto::core
