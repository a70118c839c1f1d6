#pragma once
// The checks the program makes by itself: once after start-up when the user wants it, and
// on a timer. They tell the pages through events only and never replace the update state.
#include <chrono>
#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace updater {

// Thread bodies the start-up hook starts.
void startup_check();
void check_timer();

// One automatic check; `label` goes into its log lines ("启动", "定时").
void auto_check(const std::string& label);

// Whether the timer's wake at `now` (Unix seconds) should check.
bool timer_check_due(const settings::Settings& s, int64_t now);

// The release host answers a TCP connection on port 443 within `limit`.
bool release_host_reachable(const std::string& host_and_port, std::chrono::milliseconds limit);

}  // namespace updater
