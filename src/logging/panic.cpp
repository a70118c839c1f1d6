/*
 * Turns a fatal error into one logged report before the process ends. `on_terminate` and `fatal`
 * both go through `report`, which builds the text with a backtrace, logs it under "panic", calls
 * the listener and waits up to a second for the file. One atomic flag, shared by both entries,
 * keeps a failure during reporting from starting a second report.
 */
#include "logging/panic.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include "logging/logging.h"

namespace logging {
namespace {

std::terminate_handler g_previous = nullptr;
std::atomic<bool> g_in_hook{false};
std::atomic<PanicListener> g_listener{nullptr};

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Splits at `sep` and replaces a segment that follows `marker`: "/home/ann/x" splits into "",
// "home", "ann" and "x" and gives "/home/<user>/x". An empty segment is kept, so "/home/" comes
// out unchanged.
std::string redact_pass(std::string_view text, char sep, std::string_view marker) {
  std::string out;
  out.reserve(text.size());
  std::string_view before;
  bool first = true;
  while (true) {
    size_t at = text.find(sep);
    std::string_view segment = text.substr(0, at);
    if (!first) out += sep;
    if (!first && !segment.empty() && iequals(before, marker)) {
      out += "<user>";
    } else {
      out += segment;
    }
    before = segment;  // as it was, not as replaced
    first = false;
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return out;
}

std::string demangle_frame(const char* frame) {
  // glibc renders "binary(mangled+0x1f) [0xaddr]".
  std::string s(frame);
  size_t open = s.find('(');
  // The search starts at the bracket because the binary's own name may hold a plus sign.
  size_t plus = s.find('+', open == std::string::npos ? 0 : open);
  // A frame without a symbol name, such as "app(+0x1f)", is kept as it is.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
  std::string mangled = s.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              std::free);
  // Names that are not mangled, such as "main", fail here and the frame stays as glibc wrote it.
  if (status != 0 || !name) return s;
  return s.substr(0, open + 1) + name.get() + s.substr(plus);
}

std::string current_exception_message() {
  std::exception_ptr ex = std::current_exception();
  if (!ex) return "std::terminate called without an active exception";
  try {
    std::rethrow_exception(ex);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "<non-string panic>";
  } catch (...) {
    return "<non-string panic>";
  }
}

void report(std::string_view location, std::string_view message, int skip) {
  // The added 1 hides this function: a caller's skip of 1 becomes 2, and `capture_backtrace`
  // starts at frame 3, past itself, `report` and the caller, provided none of them is inlined.
  std::string text = panic_report(location, message, capture_backtrace(skip + 1));
  target("panic")->error("{}", text);
  if (PanicListener listener = g_listener.load()) {
    try {
      listener(message);
    } catch (...) {
      // The process ends either way; what the listener failed to keep is lost.
    }
  }
  // Give the writer thread a moment: the process is about to end.
  flush(std::chrono::milliseconds(1000));
}

[[noreturn]] void on_terminate() {
  if (g_in_hook.exchange(true)) std::abort();  // failed while reporting: just end
  report("<unknown>", current_exception_message(), 1);
  // Should the previous handler return, the abort below still ends the process.
  if (g_previous) g_previous();
  std::abort();
}

}  // namespace

std::string redact_user_dir(std::string_view text) {
  std::string out = redact_pass(text, '\\', "Users");
  out = redact_pass(out, '/', "Users");
  return redact_pass(out, '/', "home");
}

std::string panic_report(std::string_view location, std::string_view message, std::string_view backtrace) {
  // The message goes in as given; once `init` has run, the line formatter hides the user names in
  // it.
  return fmt::format("PANIC at {}: {}\nbacktrace:\n{}", redact_user_dir(location), message,
                     redact_user_dir(backtrace));
}

std::string capture_backtrace(int skip) {
  void* frames[128];
  int n = backtrace(frames, 128);
  // The symbols come as one malloc block, so a single free releases them all; when it is null, the
  // raw addresses are printed instead.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
  std::string out;
  for (int i = skip + 1, shown = 0; i < n; ++i, ++shown) {
    std::string frame = symbols ? demangle_frame(symbols.get()[i]) : fmt::format("{}", frames[i]);
    out += fmt::format("  {:>2}: {}\n", shown, frame);
  }
  return out;
}

void set_panic_listener(PanicListener listener) { g_listener.store(listener); }

void install_panic_hook() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous = std::set_terminate(on_terminate); });
}

void fatal(std::string_view message, std::source_location where) {
  if (!g_in_hook.exchange(true)) {
    report(fmt::format("{}:{}:{}", where.file_name(), where.line(), where.column()), message, 1);
  }
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  // Ends without running destructors or exit handlers, so the writer's queue is not drained here;
  // the flush in `report` has to come first.
  std::_Exit(101);
}

}  // namespace logging
