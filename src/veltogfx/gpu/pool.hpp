// The table behind one kind of value handle: slots reused after release, each with a
// generation so that stale handles find nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "veltogfx/gpu/handles.hpp"

namespace velto::gfx::gpu::detail {

template <typename Tag, typename T>
class Pool {
  public:
    Handle<Tag> insert(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.value = std::move(value);
        slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
        slot.live = true;
        return {index, slot.generation};
    }

    [[nodiscard]] T* get(Handle<Tag> handle) {
        if (handle.generation == 0 || handle.index >= slots_.size()) return nullptr;
        Slot& slot = slots_[handle.index];
        if (!slot.live || slot.generation != handle.generation) return nullptr;
        return &slot.value;
    }

    // Hands the value out and frees the slot; false when the handle finds nothing.
    bool take(Handle<Tag> handle, T& out) {
        T* value = get(handle);
        if (value == nullptr) return false;
        out = std::move(*value);
        *value = T{};
        slots_[handle.index].live = false;
        free_.push_back(handle.index);
        return true;
    }

    template <typename F>
    void for_each(F&& visit) {
        for (Slot& slot : slots_) {
            if (slot.live) visit(slot.value);
        }
    }

  private:
    struct Slot {
        T value{};
        std::uint32_t generation = 0;
        bool live = false;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
};

}  // namespace velto::gfx::gpu::detail
