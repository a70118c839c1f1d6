/*
 * Tests the log file at two levels: the file that splits itself into numbered parts, and the
 * writer that takes lines through a queue and puts them into such a file. Tests of the writer call
 * flush before reading, since a push only queues the line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "logging/log_file.h"
#include "logging/safe_text.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using logging::RotatingLogFile;

TEST(RotatingLogFile, ThePartThatReachesTheLimitStillTakesTheWholeWrite) {
  EXPECT_EQ(logging::kPartBytes, 20971520u);
  TempHome home;
  auto file = RotatingLogFile::create(home.root(), "vantrix_x", 10);
  ASSERT_TRUE(file);
  // The size is checked before a write and not after it, so a line is never split. At 9 bytes part
  // 1 is still open and grows to 15; the next non-empty write finds 15 >= 10 and opens part 2.
  ASSERT_TRUE(file->write("123456789"));  // 9 bytes: below the limit
  ASSERT_TRUE(file->write("abcdef"));     // still goes here whole: 15 bytes
  EXPECT_EQ(file->part(), 1u);
  ASSERT_TRUE(file->write(""));           // an empty write never switches
  EXPECT_EQ(file->part(), 1u);
  ASSERT_TRUE(file->write("second"));
  EXPECT_EQ(file->part(), 2u);
  ASSERT_TRUE(file->write("more!!"));
  ASSERT_TRUE(file->write("third"));
  EXPECT_EQ(file->part(), 3u);

  EXPECT_EQ(file_text(home.root() / "vantrix_x.log"), "123456789abcdef");
  EXPECT_EQ(file_text(home.root() / "vantrix_x.part2.log"), "secondmore!!");
  EXPECT_EQ(file_text(home.root() / "vantrix_x.part3.log"), "third");
}

TEST(RotatingLogFile, AnotherStartsFileOfTheSameSecondIsLeftAlone) {
  TempHome home;
  std::ofstream(home.root() / "vantrix_x.log") << "theirs";
  auto file = RotatingLogFile::create(home.root(), "vantrix_x");
  ASSERT_TRUE(file);
  file->write("ours");
  EXPECT_EQ(file_text(home.root() / "vantrix_x.log"), "theirs");
  // The first choice of name is taken, so the process id is added to it instead of appending to
  // the other file.
  EXPECT_EQ(file->first_file(), home.root() / ("vantrix_x_" + std::to_string(getpid()) + ".log"));
  EXPECT_EQ(file_text(file->first_file()), "ours");
}

TEST(RotatingLogFile, NoFileWhenTheFolderIsMissing) {
  TempHome home;
  // The folder is not created on demand; the result is simply empty.
  EXPECT_FALSE(RotatingLogFile::create(home.root() / "missing", "vantrix_x"));
}

TEST(LogWriter, FlushWaitsUntilEveryQueuedLineIsWritten) {
  TempHome home;
  auto file = RotatingLogFile::create(home.root(), "vantrix_w");
  ASSERT_TRUE(file);
  fs::path path = file->first_file();
  logging::LogWriter writer(std::move(file));
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    EXPECT_TRUE(writer.push(line));
    expected += line;
  }
  EXPECT_TRUE(writer.flush(std::chrono::seconds(10)));
  // Comparing the whole text checks the order of the lines as well as their number.
  EXPECT_EQ(file_text(path), expected);
  EXPECT_GE(writer.current_fd(), 0);
}

// Summer time beginning, as a change of zone: once a line is written, the crash-safe clock
// reads the zone's offset of now, not the one of the program's start.
TEST(LogWriter, KeepsTheCrashSafeClockInStepWithTheZone) {
  const char* before = getenv("TZ");
  // Copied, because a later setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("TZ", "UTC0", 1);
  tzset();
  // Remembers an offset of 0 before the zone changes. In POSIX notation "XST-5" lies five hours
  // east of UTC, so if writing a line did not refresh the offset, the clocks would be 300 minutes
  // apart.
  logging::refresh_local_offset();
  setenv("TZ", "XST-5", 1);
  tzset();

  TempHome home;
  logging::LogWriter writer(RotatingLogFile::create(home.root(), "vantrix_z"));
  EXPECT_TRUE(writer.push("line\n"));
  EXPECT_TRUE(writer.flush(std::chrono::seconds(10)));
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const logging::LocalTime ours = logging::local_now_signal_safe();

  // Both times are already taken, so the zone and the remembered offset are put back before the
  // check, whatever its result.
  if (saved) setenv("TZ", saved->c_str(), 1); else unsetenv("TZ");
  tzset();
  logging::refresh_local_offset();
  // The same minute (or the next, at a minute's boundary).
  const int gap = (ours.hour * 60 + ours.minute) - (local.tm_hour * 60 + local.tm_min);
  EXPECT_TRUE(gap == 0 || gap == 1) << ours.hour << ":" << ours.minute << " against " << local.tm_hour << ":" << local.tm_min;
}

TEST(LogWriter, AFullQueueDropsInsteadOfWaiting) {
  // Works without a file as well: the refused line is counted as dropped, and the descriptor reads
  // -1.
  logging::LogWriter writer(nullptr, 0);  // no room at all
  EXPECT_FALSE(writer.push("x\n"));
  EXPECT_EQ(writer.dropped(), 1u);
  EXPECT_EQ(writer.current_fd(), -1);
}
