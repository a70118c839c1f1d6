/*
 * Builds the spdlog set-up and carries lines from the loggers to their outputs. `init` makes the
 * writer, the two sinks and the default logger, then publishes the shared state through one atomic
 * pointer that `target`, `flush` and the crash path read. A message is formatted on the thread
 * that logs it, with user names hidden and line breaks normalised, then queued for the writer
 * thread and also written to standard output. Before `init`, `target` borrows the outputs of the
 * current default logger.
 */
#include "logging/logging.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/details/log_msg.h>
#include <spdlog/fmt/fmt.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "logging/banner.h"
#include "logging/bootstrap.h"
#include "logging/log_dir.h"
#include "logging/log_file.h"
#include "logging/panic.h"
#include "logging/safe_text.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/library_logs.h"

namespace fs = std::filesystem;

namespace logging {
namespace {

// The name of the default logger, which carries the program's own lines.
constexpr const char* kDefaultTarget = "vantrix";

// The level as five characters: "TRACE", "DEBUG", " INFO", " WARN", "ERROR".
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  // Indexed by spdlog's numeric level, so the order of the names must follow that enum; critical,
  // at 5, shares "ERROR" with err, at 4.
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    static constexpr std::string_view kNames[] = {"TRACE", "DEBUG", " INFO", " WARN", "ERROR", "ERROR", "  OFF"};
    auto name = kNames[static_cast<int>(msg.level)];
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

// The message with the user-name folder of every path hidden ("/home/<user>/..."), its
// further lines indented.
class RedactedMessageFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string text = continued_lines(redact_user_dir(std::string_view(msg.payload.data(), msg.payload.size())));
    dest.append(text.data(), text.data() + text.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<RedactedMessageFlag>(); }
};

std::unique_ptr<spdlog::formatter> line_formatter(bool colour) {
  auto f = std::make_unique<spdlog::pattern_formatter>();
  // The flags are added before the pattern is set because `set_pattern` compiles the pattern at
  // once and looks them up then.
  f->add_flag<LevelFlag>('*');
  f->add_flag<RedactedMessageFlag>('&');
  f->set_pattern(colour ? "%Y-%m-%d %H:%M:%S.%e %^%*%$ %&" : "%Y-%m-%d %H:%M:%S.%e %* %&");
  return f;
}

// Formats on the logging thread and hands the finished line to the writer's queue.
class QueueSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit QueueSink(LogWriter* writer) : writer_(writer) {}

 protected:
  // The base sink holds its mutex here, so the sink's formatter serves one thread at a time. The
  // result of `push` is ignored: a line that meets a full queue is lost and the caller goes on.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    writer_->push(std::string(buf.data(), buf.size()));
  }
  void flush_() override {}

 private:
  LogWriter* writer_;
};

struct State {
  LogWriter* writer = nullptr;
  std::vector<spdlog::sink_ptr> sinks;
  fs::path file;
};

// Set once by `init` and never freed: the writer thread runs until the process ends.
std::atomic<State*> g_state{nullptr};
// Makes the lookup and the registration in `target` one step; spdlog throws when a name is
// registered twice.
std::mutex g_target_mu;

// GLib, GTK and WebKit messages, each library part under its own target ("Gtk").
void library_line(platform::LibrarySeverity severity, std::string_view source, std::string_view message) {
  auto level = spdlog::level::debug;
  switch (severity) {
    case platform::LibrarySeverity::Error: level = spdlog::level::err; break;
    case platform::LibrarySeverity::Warning: level = spdlog::level::warn; break;
    case platform::LibrarySeverity::Info: level = spdlog::level::info; break;
    case platform::LibrarySeverity::Debug: break;
  }
  // The text is passed as an argument, not as the format, so braces in it are printed as they are.
  target(std::string(source))->log(level, "{}", message);
}

std::string settings_file_text() {
  auto dir = platform::config_dir();
  if (!dir) return {};
  auto text = platform::read_file(*dir / "settings.json");
  return text ? *text : std::string();
}

}  // namespace

std::string launch_base_name(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "vantrix_%Y-%m-%d_%H-%M-%S", &local);
  return buf;
}

void remove_old_logs(const fs::path& folder, fs::file_time_type now) {
  // With 15 days the cutoff lies 360 hours back; a file written exactly then stays.
  const auto cutoff = now - std::chrono::hours(24 * kRetentionDays);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const auto& entry : it) {
    if (!is_app_log_file(entry.path().filename().string())) continue;
    std::error_code tec;
    auto written = fs::last_write_time(entry.path(), tec);
    if (tec || written >= cutoff) continue;
    unlink(entry.path().c_str());  // a file only; a failure leaves it
  }
}

LogLevel level_from_settings_text(std::string_view file_text) {
  // With exceptions turned off, broken or empty text gives a discarded value, which is no object
  // and so means Standard.
  auto doc = nlohmann::json::parse(file_text, nullptr, false);
  if (!doc.is_object()) return LogLevel::Standard;
  auto it = doc.find("log_level");
  if (it == doc.end() || !it->is_string()) return LogLevel::Standard;
  return parse_log_level(it->get<std::string>());
}

namespace {

// An entry starts with its date, "YYYY-MM-DD".
bool starts_like_an_entry(std::string_view line) {
  // A "0" stands for any digit and "-" for itself, so just the shape counts: "2026-99-99" passes,
  // while "2026-1-05 x" fails at its seventh character.
  constexpr std::string_view kDate = "0000-00-00";
  if (line.size() < kDate.size()) return false;
  for (size_t i = 0; i < kDate.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kDate[i] == '0' ? !digit : line[i] != kDate[i]) return false;
  }
  return true;
}

}  // namespace

// For example "a\r\n2026-12-28 b" becomes "a\n  2026-12-28 b". The first line is not checked,
// since in the log it follows the time and level.
std::string continued_lines(std::string_view message) {
  const auto is_break = [](char c) { return c == '\n' || c == '\r'; };
  std::string out;
  out.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (!is_break(c)) {
      out += c;
      continue;
    }
    if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
    out += '\n';
    if (i + 1 == message.size()) continue;
    // Only a line that starts as an entry does ("2026-12-28 …") could be read as one; the
    // program's own lines that go on (a panic's "backtrace:") stay as they are.
    if (starts_like_an_entry(message.substr(i + 1))) out += "  ";
  }
  return out;
}

Filter initial_filter(const char* env_value, LogLevel setting) {
  // A variable that is set but holds no directive, or a malformed one, counts as not set.
  if (env_value != nullptr) {
    if (auto f = parse_filter(env_value)) return *f;
  }
  return filter_for_level(setting);
}

void init(const ProgramIdentity& program) {
  static std::once_flag once;
  std::call_once(once, [&program] {
    // Gives the crash path a local offset before the writer thread renews it with its first lines.
    refresh_local_offset();
    bootstrap_log("logging::init：解析日志目录");
    fs::path folder = resolve_log_dir();
    bootstrap_log(fmt::format("logging::init：日志目录 = {}", folder.string()));
    remember_log_dir(folder);
    remove_old_logs(folder, fs::file_time_type::clock::now());

    auto file = RotatingLogFile::create(folder, launch_base_name(std::time(nullptr)));
    auto* state = new State;
    // The name is read before the file moves into the writer. Without a file the path stays empty
    // and the writer discards its lines, while standard output still gets them.
    if (file) state->file = file->first_file();
    state->writer = new LogWriter(std::move(file));

    Filter filter = initial_filter(std::getenv(kFilterVariable), level_from_settings_text(settings_file_text()));

    auto file_sink = std::make_shared<QueueSink>(state->writer);
    file_sink->set_formatter(line_formatter(false));
    const char* no_color = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as not set. `always` then colours the output even when it is not a
    // terminal.
    const bool colour = no_color == nullptr || *no_color == '\0';
    auto out_sink = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>(
        colour ? spdlog::color_mode::always : spdlog::color_mode::never);
    out_sink->set_formatter(line_formatter(colour));
    state->sinks = {file_sink, out_sink};

    auto logger = std::make_shared<spdlog::logger>(kDefaultTarget, state->sinks.begin(), state->sinks.end());
    // The state must be complete here: from now on other threads may reach it through `target`,
    // `flush` and the crash path. It also comes before the library route and the panic hook, which
    // both log through `target`.
    g_state.store(state);
    spdlog::set_default_logger(logger);
    apply_filter(filter);
    platform::route_library_logs(library_line);
    install_panic_hook();

    for (const auto& line : banner_lines(gather_banner_facts(folder, program))) logger->info("{}", line);
  });
}

bool initialized() { return g_state.load() != nullptr; }

std::shared_ptr<spdlog::logger> target(const std::string& name) {
  std::lock_guard lock(g_target_mu);
  State* state = g_state.load();
  if (!state) {
    // Before the log exists: a passing logger over whatever the default logger writes to.
    auto fallback = spdlog::default_logger();
    // This logger is not registered, so that the first call after `init` makes one over the
    // program's outputs instead of finding this one.
    auto l = std::make_shared<spdlog::logger>(name, fallback->sinks().begin(), fallback->sinks().end());
    l->set_level(fallback->level());
    return l;
  }
  if (auto existing = spdlog::get(name)) return existing;
  auto l = std::make_shared<spdlog::logger>(name, state->sinks.begin(), state->sinks.end());
  l->set_level(level_for(active_filter(), name));
  spdlog::register_logger(l);
  return l;
}

bool flush(std::chrono::milliseconds limit) {
  State* state = g_state.load();
  if (!state) return true;
  // This serves standard output; the queue sink's own flush is empty, so the wait for the file
  // follows on the writer.
  for (auto& sink : state->sinks) sink->flush();
  return state->writer->flush(limit);
}

fs::path current_log_file() {
  State* state = g_state.load();
  return state ? state->file : fs::path();
}

void error_line_signal_safe(const char* message) {
  State* state = g_state.load();
  if (!state || !crash_errors_pass()) return;
  char buf[1024];
  // One byte is held back for the line feed added below. The line is built in a stack buffer and
  // no lock is taken, as a crash handler requires.
  SafeText line(buf, sizeof buf - 1);
  LocalTime now = local_now_signal_safe();
  add_date(line, now, '-', ' ', ':');
  line.add(".").add_dec(static_cast<uint64_t>(now.millis), 3).add(" ERROR ").add(message);
  size_t n = line.size();
  buf[n++] = '\n';
  if (int fd = state->writer->current_fd(); fd >= 0) (void)!write(fd, buf, n);
  (void)!write(STDOUT_FILENO, buf, n);
}

}  // namespace logging
