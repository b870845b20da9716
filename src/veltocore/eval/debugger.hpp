// The debugger as the run loop sees it: asked before each statement whether to pause there, and
// told to pause (the Debugger statement, a breakpoint). The DAP server implements it (waiting
// for the debugger subsystem).
#pragma once

#include <cstdint>
#include <string>

namespace velto::ast {
struct Statement;
}

namespace velto::core {

class Interpreter;

class Debugger {
  public:
    virtual ~Debugger() = default;
    virtual bool should_pause(const std::string* file, std::uint64_t line,
                              std::uint64_t column) = 0;
    virtual void pause(const ast::Statement& statement, Interpreter& interpreter) = 0;
};

// The preprocessor's line map is never attached (statements already carry their source lines).
struct LineMapHandle {};

}  // namespace velto::core
