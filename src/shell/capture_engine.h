#pragma once
// The capture engine's place in the shell: started by the start-up hook, before the first
// window, with the overlay window's warm-up right after.
namespace shell {

void start_capture_engine();
void warm_up_overlay();

// Whether a capture session is starting or shown; false before the engine started.
bool capture_session_open();

}  // namespace shell
