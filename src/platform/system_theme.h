#pragma once
// Whether the desktop asks for light or dark colours, and news of changes.
#include <cstdint>
#include <functional>

#include "common/result.h"

namespace platform {

// 1 for light, 0 for dark; a desktop that says nothing counts as light. Applications and
// the panel share one preference on this system, so both values are always equal.
struct LightTheme {
  uint32_t apps_light = 1;
  uint32_t system_light = 1;
};

// Any thread; bounded by a short call time limit.
LightTheme read_system_light_theme();

// Calls `changed` on the main thread after every change the desktop announces of its
// colour preference or theme, for the life of the process. Call on the main thread. The
// error text says why changes cannot be followed.
Status watch_system_theme(std::function<void()> changed);

}  // namespace platform
