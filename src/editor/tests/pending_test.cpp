/*
 * Checks the naming, saving and clearing of pending captures on real files inside a temporary
 * home. File ages are faked by setting the write time back, which lets the one-day limit be tested
 * without waiting. The refusal cases also check that a save which fails leaves older files in
 * place.
 */
#include "editor/pending.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes at the end of its statement, before the time is set; a later write would bring
// the time back to the present.
void touch(const fs::path& p, std::chrono::hours age) {
  std::ofstream(p) << "x";
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

TEST(PendingName, NanosecondsSince1970AndNothingBefore) {
  const auto t = std::chrono::system_clock::time_point(std::chrono::nanoseconds(1'700'000'000'123'456'789));
  EXPECT_EQ(editor::pending_file_name(t), "pending-1700000000123456789.png");
  EXPECT_EQ(editor::pending_file_name(std::chrono::system_clock::time_point(-5s)), "pending-0.png");
  // Two saves within one second are told apart.
  EXPECT_NE(editor::pending_file_name(t), editor::pending_file_name(t + 1ns));
}

TEST(PendingName, OnlyOurPatternCounts) {
  struct Case { const char* name; bool ours; };
  // The part between prefix and suffix may be anything, even empty, and need not be digits.
  // "pending.png" fails for want of the hyphen.
  for (const Case& c : {Case{"pending-1.png", true}, Case{"pending-x.png", true}, Case{"pending-x.txt", false},
                        Case{"other.png", false}, Case{"pending-1.PNG", false}, Case{"Pending-1.png", false},
                        Case{"pending-.png", true}, Case{"pending.png", false}}) {
    EXPECT_EQ(editor::is_pending_file_name(c.name), c.ours) << c.name;
  }
}

TEST(PendingSave, WritesTheBytesUnchangedAndAnswersThePath) {
  TempHome home;
  const fs::path folder = home.root() / "vantrix";
  // The length is given because the bytes contain a zero; built from the literal alone, the string
  // would end after 8 bytes.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
  auto path = editor::save_pending_capture(folder, png, std::chrono::system_clock::now());
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->parent_path(), folder);
  EXPECT_EQ(read_all(*path), png);
  // The save had to create this folder, and it must be open to its owner alone.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(PendingSave, SameInstantTwiceKeepsBoth) {
  TempHome home;
  const auto now = std::chrono::system_clock::now();
  auto a = editor::save_pending_capture(home.root(), "a", now);
  // The same instant gives the same name, so the second save has to find another one without
  // touching the first file.
  auto b = editor::save_pending_capture(home.root(), "b", now);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(read_all(*a), "a");
  EXPECT_EQ(read_all(*b), "b");
}

TEST(PendingSave, CleansOnlyOurFilesOlderThanADay) {
  TempHome home;
  const fs::path f = home.root() / "tmp";
  fs::create_directories(f);
  // 25 and 23 hours lie on either side of the 24-hour limit. The 48-hour files below are old
  // enough but have foreign names, so they must stay.
  touch(f / "pending-1.png", 25h);
  touch(f / "pending-2.png", 23h);
  touch(f / "pending-x.txt", 48h);
  touch(f / "other.png", 48h);
  touch(f / "ocr-input.png", 48h);
  ASSERT_TRUE(editor::save_pending_capture(f, "new", std::chrono::system_clock::now()));
  EXPECT_FALSE(fs::exists(f / "pending-1.png"));
  EXPECT_TRUE(fs::exists(f / "pending-2.png"));
  EXPECT_TRUE(fs::exists(f / "pending-x.txt"));
  EXPECT_TRUE(fs::exists(f / "other.png"));
  EXPECT_TRUE(fs::exists(f / "ocr-input.png"));
}

TEST(PendingSave, RefusalsAnswerTheirTextsAndCleanNothing) {
  TempHome home;
  EXPECT_EQ(editor::save_pending_capture(home.root(), "", std::chrono::system_clock::now()).error(),
            "save_pending_capture 收到空 PNG");
  // A file stands where the folder should be.
  const fs::path blocked = home.root() / "blocked";
  std::ofstream(blocked) << "x";
  // A folder cannot be made beneath a plain file, so this fails at creation, before a write is
  // tried.
  auto r = editor::save_pending_capture(blocked / "sub", "png", std::chrono::system_clock::now());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("创建待编辑截图临时目录失败: ", 0), 0u) << r.error();
  // A folder that cannot be written: the old pending file stays.
  const fs::path ro = home.root() / "ro";
  fs::create_directories(ro);
  // The old file has to be made before the folder loses its write permission.
  touch(ro / "pending-1.png", 48h);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  // A user such as root can write here regardless of the mode, so the failure cannot be brought
  // about.
  if (access(ro.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore folder modes";
  auto w = editor::save_pending_capture(ro, "png", std::chrono::system_clock::now());
  // Restored before the checks, because a failing ASSERT leaves the test at once and the folder
  // would stay read-only.
  fs::permissions(ro, fs::perms::owner_all);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().rfind("写待编辑截图失败: ", 0), 0u) << w.error();
  // At 48 hours this file was due for removal; it survives because the failed write returns before
  // the clearing step.
  EXPECT_TRUE(fs::exists(ro / "pending-1.png"));
}

TEST(PendingSave, GoesIntoThePrivateTemporaryFolder) {
  TempHome home;
  auto path = editor::save_pending_capture(std::string_view("png"));
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(fs::path(*path).parent_path(), home.root() / "vantrix");
}

}  // namespace
