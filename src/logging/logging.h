#pragma once
// The program's log: one file per launch in the log folder ("vantrix_<start time>.log",
// continued in part files past 20 MiB), written by a background thread, plus a copy on
// standard output. Everyone logs through spdlog's default logger; page lines use the
// "frontend" target. Lines read "<local time> <LEVEL> <message>", with the user-name folder
// of every path in the message hidden ("/home/<user>/..."); a message of several lines goes
// on in lines that start with white space, so that only an entry starts at a line's start.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "logging/banner.h"
#include "logging/levels.h"

namespace logging {

// Turns the log on: settles the log folder, deletes the program's own files there that
// are older than 15 days, opens this launch's file, starts the writer, installs the filter
// (SPDLOG_LEVEL when valid, else the "log_level" setting), the outputs, the default logger,
// the route for the system libraries' messages and the panic hook, and writes the start
// banner with `program`'s identity. Never fails; once per process.
void init(const ProgramIdentity& program);
bool initialized();

// The logger of a target, sharing the program's outputs and the active filter.
std::shared_ptr<spdlog::logger> target(const std::string& name);

// Waits until the lines logged so far are in the file, at most `limit`.
bool flush(std::chrono::milliseconds limit);

// This launch's first log file; empty before `init` or when it could not be created.
std::filesystem::path current_log_file();

// Writes an error line straight to the log file and standard output, bypassing the queue;
// safe inside a crash handler. Subject to the filter of the "crash" target.
void error_line_signal_safe(const char* message);

// Parts of `init`, separately testable.
// Deletes the files of `folder` that pass the name test and were last written before
// `now` minus 15 days.
void remove_old_logs(const std::filesystem::path& folder, std::filesystem::file_time_type now);
// "vantrix_" + local `when` as "%Y-%m-%d_%H-%M-%S".
std::string launch_base_name(std::time_t when);
// The level a settings file's text asks for; Standard for anything unusable.
LogLevel level_from_settings_text(std::string_view file_text);
// The environment's directives when set and valid, else the level's filter.
Filter initial_filter(const char* env_value, LogLevel setting);
// The message as the log writes it: every line break in it (a CR, a LF or the two together)
// becomes a LF, and a line after it that starts with a date, as an entry does, starts with two
// spaces. A message's text comes from outside too (a file name, a page, a child's output) and
// could otherwise hold a line that reads like an entry of its own.
std::string continued_lines(std::string_view message);

}  // namespace logging
