/*
 * Makes writes to a closed pipe fail with EPIPE instead of ending the process.
 */
#include "platform/process_signals.h"

#include <csignal>

namespace platform {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
