#pragma once
// Native events to the pages: installs the sink of events/events.h, so that every module's
// emit_all / emit_to reaches the open pages' listeners, from whatever thread it is called.
#include <string>

namespace shell {

void install_event_sink();

// Main thread: hands one event to every page, or to the window `target` only.
void deliver_event(const std::string& name, const std::string& payload_json, const std::string& target);

}  // namespace shell
