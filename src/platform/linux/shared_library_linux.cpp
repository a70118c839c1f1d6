#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

Result<void*> load_library_for_good(const std::filesystem::path& path) {
  // RTLD_LOCAL: the library's symbols must not stand in for another copy the process uses.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return Error{why != nullptr ? why : "dlopen failed: " + path.string()};
  }
  return handle;
}

Result<void*> library_symbol(void* library, const char* name) {
  dlerror();
  void* address = dlsym(library, name);
  if (address == nullptr) {
    const char* why = dlerror();
    return Error{std::string("missing symbol ") + name + (why != nullptr ? std::string(": ") + why : std::string())};
  }
  return address;
}

}  // namespace platform
