#include "veltobase/shared_library.hpp"

#include <dlfcn.h>

namespace velto {

Result<SharedLibrary> SharedLibrary::open(const std::string& file) {
    // Never closed: code of the library may still run on other threads (decoders, transfers)
    // and nothing tells when the last of it is done.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        return make_error(text != nullptr ? text : file + ": cannot be loaded");
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace velto
