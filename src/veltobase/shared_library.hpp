// A system library opened at run time, for the dependencies that most runs never use: linked
// into the executable they would be loaded, with everything they pull in, by every start.
#pragma once

#include <string>
#include <string_view>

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

// Opens `file` and fills a table of the library's functions: `bind_each`(library, table) binds
// the members in turn and gives the name of the first one the library lacks, or nullptr.
// Errors: `what` + " could not be loaded: " and the loader's text, or the file and the name that
// is missing.
template <typename Api, typename BindEach>
[[nodiscard]] Result<Api> open_library_api(std::string_view what, const std::string& file,
                                           BindEach bind_each) {
    const std::string cannot_load = std::string(what) + " could not be loaded: ";
    Result<SharedLibrary> library = SharedLibrary::open(file);
    if (!library) return make_error(cannot_load + library.error());
    Api api;
    if (const char* missing = bind_each(library.value(), api))
        return make_error(cannot_load + file + " has no " + missing);
    return api;
}

// One step of a `bind_each` over a list of function names: `library` and `api` are its
// parameters, and each member is named as the function it holds.
#define VELTO_BIND_LIBRARY_FUNCTION(name) \
    if (!library.bind(api.name, #name)) return #name;

}  // namespace velto
