#pragma once
// The mouse pointer of the desktop.
#include <cstdint>

#include "common/result.h"

namespace platform {

// Moves the pointer to a point in absolute physical screen pixels; a point beyond the
// screen is brought to its edge. The error text names why it could not move. Any thread.
Status warp_pointer(int32_t x, int32_t y);

}  // namespace platform
