#pragma once
// Reads a whole stream into memory, refusing one that runs past a cap instead of growing
// without bound.
#include <gio/gio.h>

#include <cstdint>
#include <string>

#include "common/result.h"

namespace shell {

Result<std::string> read_limited(GInputStream* in, uint64_t cap);

}  // namespace shell
