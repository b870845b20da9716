// The copy of the pattern table that SCENE keeps and puts back at END SCENE.
#include <mutex>

#include "veltocore/sprites/pattern_runtime.hpp"

namespace velto::core {

PatternRuntime::Snapshot PatternRuntime::snapshot_patterns() const {
    Snapshot out;
    {
        std::shared_lock lock(patterns_lock_);
        out.patterns = patterns_;
    }
    std::shared_lock lock(progress_lock_);
    out.progress = progress_;
    return out;
}

void PatternRuntime::restore_patterns(Snapshot snapshot) {
    {
        std::unique_lock lock(patterns_lock_);
        patterns_ = std::move(snapshot.patterns);
    }
    std::unique_lock lock(progress_lock_);
    progress_ = std::move(snapshot.progress);
}

}  // namespace velto::core
