#pragma once
// Panics: the program's own fatal errors (an exception nobody caught, std::terminate, a
// failed start-up step that cannot go on). Each is logged as "PANIC at <where>: <what>"
// with a backtrace before the process ends.
#include <source_location>
#include <string>
#include <string_view>

namespace logging {

// Installs the std::terminate handler that reports the panic and then hands over to the
// handler that was there before. Once per process.
void install_panic_hook();

// "PANIC at {location}: {message}\nbacktrace:\n{backtrace}", location and backtrace with
// the user-name folder hidden.
std::string panic_report(std::string_view location, std::string_view message, std::string_view backtrace);

// The calling thread's stack, one frame a line, skipping the innermost `skip` frames.
std::string capture_backtrace(int skip = 0);

// Hides the user-name folder: the segment after "Users" (backslash or slash separated,
// any letter case) and after "home" (slash separated) becomes "<user>".
std::string redact_user_dir(std::string_view text);

// Called with the panic's message (its text alone, without location or backtrace) after the
// panic is logged and before the process ends; one listener, the last one set.
using PanicListener = void (*)(std::string_view message);
void set_panic_listener(PanicListener listener);

// Reports a panic at the caller's location and ends the process with status 101.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace logging
