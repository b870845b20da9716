// A system library opened at run time, for the dependencies that most runs never use: linked
// into the executable they would be loaded, with everything they pull in, by every start.
#pragma once

#include <string>

#include "veltobase/result.hpp"

namespace velto {

class SharedLibrary {
  public:
    // Opens the library by file name, searched as the dynamic loader searches, with every symbol
    // bound at once. The library stays loaded until the process ends. The error is the loader's
    // text, which names the file.
    [[nodiscard]] static Result<SharedLibrary> open(const std::string& file);

    // The address of a function or variable the library exports, or nullptr.
    [[nodiscard]] void* symbol(const char* name) const;

    // Fills `function` with the exported function of that name; false when there is none.
    template <typename Function>
    [[nodiscard]] bool bind(Function*& function, const char* name) const {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace velto
