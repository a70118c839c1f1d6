#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/fs.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace fs = std::filesystem;

TEST(Fs, AtomicWriteReplacesContentAndAppliesMode) {
  TempHome home;
  fs::path p = home.root() / "f.json";
  { std::ofstream(p) << "old content that is longer"; }
  ASSERT_EQ(platform::write_file_atomic(p, "new", 0600), kOk);
  EXPECT_EQ(*platform::read_file(p), "new");
  struct stat st {};
  stat(p.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  size_t n = 0;
  for (auto& e : fs::directory_iterator(home.root())) n += e.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(n, 0u);
}

TEST(Fs, FailedWriteKeepsTheOldFile) {
  TempHome home;
  fs::path p = home.root() / "keep.txt";
  { std::ofstream(p) << "precious"; }
  Status err;
  {
    FailingWrites failing;
    err = platform::write_file_atomic(p, std::string(4096, 'x'));
  }
  EXPECT_TRUE(err.has_value());
  EXPECT_EQ(*platform::read_file(p), "precious");
}

TEST(Fs, ReadMissingFileNamesTheReason) {
  auto r = platform::read_file("/nonexistent/vantrix/file");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("No such file"), std::string::npos);
}

TEST(Fs, NewFilesNeverReplaceOneAnother) {
  TempHome home;
  const fs::path p = home.root() / "shot.png";
  { std::ofstream(p) << "existing"; }
  auto first = platform::write_new_file(p, "one");
  auto second = platform::write_new_file(p, "two");
  auto bare = platform::write_new_file(home.root() / "noext", "three");
  auto again = platform::write_new_file(home.root() / "noext", "four");
  ASSERT_TRUE(first && second && bare && again);
  EXPECT_EQ(*first, home.root() / "shot_1.png");
  EXPECT_EQ(*second, home.root() / "shot_2.png");
  EXPECT_EQ(*again, home.root() / "noext_1");
  EXPECT_EQ(*platform::read_file(p), "existing");
  EXPECT_EQ(*platform::read_file(*second), "two");
  // Nothing half-written or temporary is left behind.
  size_t n = 0;
  for (auto& e : fs::directory_iterator(home.root())) n += e.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(platform::write_new_file(home.root() / "missing" / "a.png", "x"));
}
