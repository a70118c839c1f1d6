#pragma once
// Shared libraries loaded at run time, for features whose library is optional and looked for
// only when first used.
#include <filesystem>
#include <string>

#include "common/result.h"

namespace platform {

// Loads the library for the rest of the process: it is never unloaded, so that every
// function taken from it stays valid. The error text is the system loader's.
Result<void*> load_library_for_good(const std::filesystem::path& path);

// The address of an exported symbol; the error text names the symbol and the loader's reason.
Result<void*> library_symbol(void* library, const char* name);

}  // namespace platform
