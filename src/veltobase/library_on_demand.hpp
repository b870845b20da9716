// A system library that the program calls as if it were linked, opened on the first call: the
// program defines the library's functions it uses (hidden, for its own calls only), each
// forwarding to the library's own, which the first call opens and binds. For the C libraries a
// start would otherwise load and bind for the few runs that use them. A library that cannot be
// opened ends the process with "Error: VeltoPlayer cannot open <file>: <the loader's reason>", as
// a missing library of the installation would end it at launch.
//
// A file of forwarders lists the functions as X(return type, name, (parameters), (arguments))
// and includes the library's headers between `#pragma GCC visibility push(hidden)` and `pop`:
//   #define MY_FUNCTIONS(X) X(int, foo, (int a), (a))
//   struct MyApi { MY_FUNCTIONS(VELTO_ON_DEMAND_MEMBER) };
//   const MyApi& my_api() {
//       static const MyApi api = open_on_demand<MyApi>("libfoo.so.1",
//           [](const SharedLibrary& library, MyApi& api) -> const char* {
//               MY_FUNCTIONS(VELTO_ON_DEMAND_BIND) return nullptr; });
//       return api;
//   }
//   #define MY_FORWARD(...) VELTO_ON_DEMAND_FORWARD(my_api, __VA_ARGS__)
//   MY_FUNCTIONS(MY_FORWARD)  // at global scope
#pragma once

#include <string>

#include "veltobase/shared_library.hpp"

namespace velto {

// Prints the error line and ends the process with code 1.
[[noreturn]] void end_without_library(const std::string& file, const std::string& reason);

// Opens `file` and binds every member of Api (see open_library_api), or ends the process.
template <typename Api, typename BindEach>
[[nodiscard]] Api open_on_demand(const char* file, BindEach bind_each) {
    Result<SharedLibrary> library = SharedLibrary::open(file);
    if (!library) end_without_library(file, library.error());
    Api api;
    if (const char* missing = bind_each(library.value(), api))
        end_without_library(file, std::string("it has no ") + missing);
    return api;
}

}  // namespace velto

#define VELTO_ON_DEMAND_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
#define VELTO_ON_DEMAND_BIND(ret, name, params, args) VELTO_BIND_LIBRARY_FUNCTION(name)
#define VELTO_ON_DEMAND_FORWARD(api, ret, name, params, args) \
    extern "C" ret name params {                              \
        return api().name args;                               \
    }
