#pragma once

namespace shell {

// Builds the shell (event loop, windows, schemes, command bridge, start-up hook) and runs
// the event loop until the program exits. Returns the process exit code. Called by the
// entry once the early start-up (roles, logging, single instance, ...) is done.
int run(int argc, char** argv);

// Asks the event loop to end; the exit steps then run. Any thread.
void request_exit();

}  // namespace shell
