#pragma once
// The desktop settings presentation mode works on: the running desktop's, or the one a test
// puts in its place.
#include <memory>

#include "platform/desktop_settings.h"

namespace desktop {

// The installed desktop; the running desktop's until `use_backend` installs another.
std::shared_ptr<platform::DesktopSettings> backend();

void use_backend(std::shared_ptr<platform::DesktopSettings> settings);

}  // namespace desktop
