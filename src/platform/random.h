#pragma once
// The system's cryptographic random source.
#include <cstddef>

namespace platform {

// Fills `out` with `size` random bytes; false when the source cannot give them. Keeps no
// state of its own, so a short-lived thread may call it without leaving anything behind.
bool random_bytes(void* out, std::size_t size);

}  // namespace platform
