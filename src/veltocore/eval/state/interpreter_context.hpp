// The part of an interpreter that pseudo-variable getters see: the object hands itself to the
// getters that the registry calls with a context (RND, INKEY$, INSTATE$, PURCHASE ...).
#pragma once

#include <cstdint>

namespace velto::core {

class GraphicsBus;

class InterpreterContext {
  public:
    virtual ~InterpreterContext() = default;

    virtual GraphicsBus& graphics_bus() = 0;
    // True when no state is set and no state handler runs, or when the current state equals the
    // innermost running state.
    virtual bool state_handler_current() = 0;
    virtual double random_f64() = 0;
    // The index of the product that the running FOR over purchases is at, -1 for none.
    virtual std::int32_t read_purchase_cursor() = 0;
};

}  // namespace velto::core
