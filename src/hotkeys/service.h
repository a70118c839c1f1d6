#pragma once
// Brings the display's global-shortcut facility up for the process and routes every hot-key
// event to the handler on the main thread.
#include <functional>

#include "common/result.h"

namespace hotkeys {

// Queues a task for the main thread and returns at once.
using PostToMain = std::function<void(std::function<void()>)>;

// Opens the facility and installs it for the process with `on_global_hotkey` as its one
// handler. Without a display the process gets a facility that refuses every registration
// with the reason, which is also the answer.
Status start_global_hotkeys(PostToMain post);

}  // namespace hotkeys
