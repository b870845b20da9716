// Registers of Values on the caller's frame for register code: only as many as a step uses are
// made and destroyed.
#pragma once

#include <cstddef>
#include <new>

#include "veltocore/value/value.hpp"

namespace velto::core {

template <std::size_t Capacity>
class ValueRegisters {
  public:
    explicit ValueRegisters(std::size_t count) : count_(count) {
        for (std::size_t i = 0; i < count_; ++i) new (slot(i)) Value();
    }
    ValueRegisters(const ValueRegisters&) = delete;
    ValueRegisters& operator=(const ValueRegisters&) = delete;
    ~ValueRegisters() {
        for (std::size_t i = 0; i < count_; ++i) slot(i)->~Value();
    }
    [[nodiscard]] Value* data() noexcept { return slot(0); }

  private:
    [[nodiscard]] Value* slot(std::size_t i) noexcept {
        return std::launder(reinterpret_cast<Value*>(storage_ + i * sizeof(Value)));
    }
    alignas(Value) unsigned char storage_[Capacity * sizeof(Value)];
    std::size_t count_;
};

}  // namespace velto::core
