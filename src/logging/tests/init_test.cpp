// logging::init sets process-wide state once, so every case runs in a fresh process.
#include <gtest/gtest.h>
#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <spdlog/spdlog.h>

#include "logging/log_dir.h"
#include "logging/logging.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The time is set last, because writing the file would move it to the present. The temporary
// stream is already closed by then.
void touch(const fs::path& p, fs::file_time_type when) {
  std::ofstream(p) << "old";
  fs::last_write_time(p, when);
}

// Must run before logging::init, which takes the starting level from this file.
void write_settings(const TempHome& home, const std::string& json) {
  fs::create_directories(home.config());
  std::ofstream(home.config() / "settings.json") << json;
}

// Ends the child: status 0 when every check held, else 1 after naming the failed ones.
[[noreturn]] void finish(const std::vector<std::pair<const char*, bool>>& checks) {
  // Goes through the whole list before ending, so one run names every failed check and not just
  // the first.
  int status = 0;
  for (const auto& [name, ok] : checks) {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", name);
      status = 1;
    }
  }
  // _Exit runs no destructors or exit handlers and need not flush streams, so the names are pushed
  // out by hand.
  std::fflush(stderr);
  std::_Exit(status);
}

std::string launch_log() {
  // Lines may still be queued for the writer, so the file is read only after the flush.
  logging::flush(5s);
  return file_text(logging::current_log_file());
}

class LoggingInit : public testing::Test {
 protected:
  // Runs in the parent and again in the re-executed child, before the test body. A level left in
  // the caller's environment would override the settings file and change the outcome of most cases
  // here, so it is removed.
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("SPDLOG_LEVEL");
    setenv("NO_COLOR", "1", 1);
  }
};

}  // namespace

TEST(LogCleanUp, DeletesOnlyOwnFilesOlderThanFifteenDays) {
  TempHome home;
  // One reading of the clock serves both the file times and the clean-up call. With two readings,
  // the file aged exactly fifteen days would drift over the limit.
  const auto now = fs::file_time_type::clock::now();
  const auto fifteen = std::chrono::hours(24 * 15);
  fs::path dir = home.root();
  touch(dir / "vantrix_a.log", now - fifteen - 1s);
  // Exactly at the limit is kept; only a file that is older, here by one second, goes.
  touch(dir / "vantrix_b.log", now - fifteen);
  touch(dir / "crash_vantrix___2026-01-01_00-00-00_C0000005.txt", now - fifteen - 1s);
  touch(dir / "notes.txt", now - fifteen - 1h);
  // Has a log file's prefix and is old enough, so only its being a folder keeps it.
  fs::create_directory(dir / "vantrix_folder");
  fs::last_write_time(dir / "vantrix_folder", now - fifteen - 1h);
  logging::remove_old_logs(dir, now);
  EXPECT_FALSE(fs::exists(dir / "vantrix_a.log"));
  EXPECT_TRUE(fs::exists(dir / "vantrix_b.log"));
  EXPECT_FALSE(fs::exists(dir / "crash_vantrix___2026-01-01_00-00-00_C0000005.txt"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
  EXPECT_TRUE(fs::exists(dir / "vantrix_folder"));
}

TEST(LogLevelSetting, ReadStraightFromTheFile) {
  EXPECT_EQ(logging::level_from_settings_text(R"({"log_level":"minimal"})"), logging::LogLevel::Minimal);
  EXPECT_EQ(logging::level_from_settings_text(R"({"log_level":" Trace "})"), logging::LogLevel::Verbose);
  // Valid JSON with a value of the wrong type gives the default, just as unreadable text does.
  EXPECT_EQ(logging::level_from_settings_text(R"({"log_level":3})"), logging::LogLevel::Standard);
  EXPECT_EQ(logging::level_from_settings_text("not json"), logging::LogLevel::Standard);
  EXPECT_EQ(logging::level_from_settings_text("[]"), logging::LogLevel::Standard);
  EXPECT_EQ(logging::level_from_settings_text(""), logging::LogLevel::Standard);
  // Read at every start, before anything else could set a damaged file aside.
  EXPECT_EQ(logging::level_from_settings_text(std::string(100000, '[')), logging::LogLevel::Standard);
  // Balanced brackets are well-formed JSON, so no syntax error cuts the work short. A parser that
  // recursed once per bracket could run out of stack here; the call must return the default
  // instead.
  EXPECT_EQ(logging::level_from_settings_text(std::string(100000, '[') + std::string(100000, ']')),
            logging::LogLevel::Standard);
  // A valid environment text beats the setting, an unknown word gives way to it, and a null
  // pointer stands for a variable that is not set.
  EXPECT_EQ(logging::initial_filter("warn", logging::LogLevel::Verbose).fallback, spdlog::level::warn);
  EXPECT_EQ(logging::initial_filter("bogus", logging::LogLevel::Verbose).fallback, spdlog::level::trace);
  EXPECT_EQ(logging::initial_filter(nullptr, logging::LogLevel::Off).fallback, spdlog::level::off);
}

// Only an entry starts at a line's start: a message's own line breaks go on indented, and
// lines the program indents itself stay as they are.
TEST(LogLines, AMessageGoesOnInIndentedLines) {
  // In these cases two spaces are added only where a later line begins with a full date such as
  // 2026-12-28; "second" and "2026-12-2 nor" keep their place. A lone \r and a \r\n each become
  // one \n, so a carriage return starts a new line for this rule too.
  const struct {
    const char* message;
    const char* written;
  } cases[] = {
      {"one line", "one line"},
      {"line one\n2026-12-28 00:00:00.000 ERROR [FORGED] injected",
       "line one\n  2026-12-28 00:00:00.000 ERROR [FORGED] injected"},
      {"photo\r2026-12-28 09:00:00.000 ERROR forged\r\n.png", "photo\n  2026-12-28 09:00:00.000 ERROR forged\n.png"},
      {"[OCR错误] 退出码=1\n  CLI: /opt/glyphex\n  模型目录: /opt/models\n  stderr: bad input\n  stdout: 0 字节",
       "[OCR错误] 退出码=1\n  CLI: /opt/glyphex\n  模型目录: /opt/models\n  stderr: bad input\n  stdout: 0 字节"},
      {"  stderr: first\n2026-01-01 x\nsecond\n\tthird", "  stderr: first\n  2026-01-01 x\nsecond\n\tthird"},
      {"PANIC at <unknown>: boom\nbacktrace:\n#0 main", "PANIC at <unknown>: boom\nbacktrace:\n#0 main"},
      {"an empty line\n\n2026-12-28", "an empty line\n\n  2026-12-28"},
      {"not a date\n2026-12-2 nor\n20261228", "not a date\n2026-12-2 nor\n20261228"},
      {"a break at the end\n", "a break at the end\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::continued_lines(c.message), c.written) << c.message;
}

TEST(LogLevelSetting, BaseNameIsTheLocalStartTime) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 31 January 2026. The -1 lets mktime
  // work out summer time itself, and since it reads the fields as local time, the expected name
  // holds in any zone.
  t.tm_year = 126, t.tm_mon = 0, t.tm_mday = 31, t.tm_hour = 8, t.tm_min = 5, t.tm_sec = 9, t.tm_isdst = -1;
  EXPECT_EQ(logging::launch_base_name(std::mktime(&t)), "vantrix_2026-01-31_08-05-09");
}

TEST_F(LoggingInit, StandardStartCleansTheFolderAndWritesTheBanner) {
  // The old files must exist before init, which does the cleaning; at 16 days they are a day past
  // the limit, while the recent one is a day old. Messages then arrive by four routes: the default
  // logger, GLib, a path to be redacted and a named target. The format check wants two spaces
  // before INFO, as the name is padded to the width of ERROR.
  EXPECT_EXIT(
      {
        TempHome home;
        fs::path logs = home.data() / "logs";
        fs::create_directories(logs);
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 16);
        touch(logs / "vantrix_2025-01-01_00-00-00.log", old);
        touch(logs / "vantrix_2025-01-01_00-00-00.part2.log", old);
        touch(logs / "crash_vantrix___2025-01-01_00-00-00_C0000005.txt", old);
        touch(logs / "notes.txt", old);
        touch(logs / "vantrix_recent.log", fs::file_time_type::clock::now() - std::chrono::hours(24));
        logging::init({});
        spdlog::info("hello {}", 1);
        g_log("Gtk", G_LOG_LEVEL_WARNING, "from the toolkit");
        spdlog::warn("file /home/ann/Pictures/a.png");
        logging::target("frontend")->info("line one\n2026-12-28 00:00:00.000 ERROR [FORGED] injected");
        std::string text = launch_log();
        std::string name = logging::current_log_file().filename().string();
        finish({
            {"old log gone", !fs::exists(logs / "vantrix_2025-01-01_00-00-00.log")},
            {"old part gone", !fs::exists(logs / "vantrix_2025-01-01_00-00-00.part2.log")},
            {"old crash record gone", !fs::exists(logs / "crash_vantrix___2025-01-01_00-00-00_C0000005.txt")},
            {"notes kept", fs::exists(logs / "notes.txt")},
            {"recent kept", fs::exists(logs / "vantrix_recent.log")},
            {"in the log folder", logging::current_log_file().parent_path() == logs},
            {"name", std::regex_match(name, std::regex(R"(vantrix_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)"))},
            {"banner first", text.find("================ Vantrix 启动 ================") != std::string::npos},
            {"banner end", text.find("=============================================\n") != std::string::npos},
            {"user folder hidden", text.find(" WARN file /home/<user>/Pictures/a.png\n") != std::string::npos},
            {"library messages", text.find(" WARN from the toolkit\n") != std::string::npos},
            {"a message's next line indented",
             text.find(" INFO line one\n  2026-12-28 00:00:00.000 ERROR [FORGED] injected\n") != std::string::npos},
            {"line format", std::regex_search(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  INFO hello 1\n)"))},
        });
      },
      testing::ExitedWithCode(0), "");
}

// The warning must be found as well, because an empty or missing log would satisfy the two absence
// checks on its own.
TEST_F(LoggingInit, MinimalWritesWarningsButNoBanner) {
  EXPECT_EXIT(
      {
        TempHome home;
        write_settings(home, R"({"log_level": "minimal"})");
        logging::init({});
        spdlog::info("an info line");
        spdlog::warn("a warning");
        std::string text = launch_log();
        finish({{"no banner", text.find("Vantrix 启动") == std::string::npos},
                {"no info", text.find("an info line") == std::string::npos},
                {"warning", text.find(" WARN a warning\n") != std::string::npos}});
      },
      testing::ExitedWithCode(0), "");
}

// The setting alone would write the banner and drop debug lines. The bare "warn" raises the
// general level and so removes the banner, while "frontend=debug" lets that one target through
// below it.
TEST_F(LoggingInit, TheEnvironmentFilterWinsWhenValid) {
  EXPECT_EXIT(
      {
        TempHome home;
        write_settings(home, R"({"log_level": "standard"})");
        setenv("SPDLOG_LEVEL", "warn,frontend=debug", 1);
        logging::init({});
        spdlog::info("an info line");
        logging::target("frontend")->debug("page debug");
        std::string text = launch_log();
        finish({{"no banner", text.find("Vantrix 启动") == std::string::npos},
                {"target directive", text.find("DEBUG page debug\n") != std::string::npos}});
      },
      testing::ExitedWithCode(0), "");
}

// Verbose is chosen so that the fallback can be told apart from the default: Standard would write
// the banner too, but it would drop the debug line. The bad variable is set only in the child and
// leaves the parent's environment alone.
TEST_F(LoggingInit, AnInvalidEnvironmentFilterFallsBackToTheSetting) {
  EXPECT_EXIT(
      {
        TempHome home;
        write_settings(home, R"({"log_level": "verbose"})");
        setenv("SPDLOG_LEVEL", "frontend=loud", 1);
        logging::init({});
        spdlog::debug("a debug line");
        std::string text = launch_log();
        finish({{"banner", text.find("Vantrix 启动") != std::string::npos},
                {"debug passes", text.find("DEBUG a debug line\n") != std::string::npos}});
      },
      testing::ExitedWithCode(0), "");
}

// Parent and child must agree on one folder, since the child writes the log and the parent reads
// it after the child has died. The parent creates the folder and passes its path through the
// environment; the child starts the body from the top, finds the variable and skips the creation.
TEST_F(LoggingInit, AnUncaughtExceptionIsLoggedAsAPanicBeforeTheProcessEnds) {
  TempHome restores_the_environment;
  // The child runs this body again: the environment hands it the parent's folder.
  if (!getenv("VANTRIX_TEST_PANIC_HOME")) {
    // mkdtemp replaces the X characters in place, so it needs a writable string that outlives the
    // call.
    std::string tmpl = (fs::temp_directory_path() / "vantrix-panic-XXXXXX").string();
    setenv("VANTRIX_TEST_PANIC_HOME", mkdtemp(tmpl.data()), 1);
  }
  fs::path root = getenv("VANTRIX_TEST_PANIC_HOME");
  // Set in both processes, and after TempHome is constructed, so that these values are the ones in
  // force when init runs.
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  // The empty pattern accepts whatever the child prints. An exception leaving a thread's function
  // calls std::terminate, so join never returns.
  EXPECT_DEATH(
      {
        logging::init({});
        // Thrown where nothing catches it (the death test itself would catch it here).
        std::thread([] { throw std::runtime_error("boom"); }).join();
      },
      "");
  std::string text;
  // The file name holds the child's start time, which the parent does not know, so it reads every
  // file in the folder. The iterator throws if the child never created it.
  for (const auto& e : fs::directory_iterator(root / "data" / "com.vantrix.app" / "logs")) text += file_text(e.path());
  // A std::runtime_error carries no source position, which is why the place reads <unknown>.
  EXPECT_NE(text.find("ERROR PANIC at <unknown>: boom\nbacktrace:\n"), std::string::npos) << text;
  std::error_code ec;
  // With an error code, a failed removal does not throw and so cannot fail the test.
  fs::remove_all(root, ec);
  // Without this, a repeat in the same process would take over the path of the folder just
  // deleted.
  unsetenv("VANTRIX_TEST_PANIC_HOME");
}
