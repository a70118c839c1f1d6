/*
 * Runs the migration on real files in a temporary home and checks what lands in the new tree. The
 * answered Status converts to true when it holds an error, so EXPECT_FALSE means success and
 * EXPECT_TRUE means failure. All tests but the last call migrate_data_dir() on folders they name
 * themselves; the last goes through migrate_legacy_data(), which finds both folders on its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "migration/migration.h"
#include "support/file_text.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}


}  // namespace

TEST(Migration, NoOldTreeDoesNothing) {
  TempHome home;
  EXPECT_FALSE(migration::migrate_data_dir(home.root() / "old", home.root() / "new"));
  // The source is checked before a folder is created, so a missing old tree leaves no empty new
  // one.
  EXPECT_FALSE(fs::exists(home.root() / "new"));
}

TEST(Migration, CopiesOnlyWhatTheNewTreeLacksAndLeavesTheOldTreeAlone) {
  TempHome home;
  fs::path old = home.root() / "old", neu = home.root() / "new";
  write(old / "settings.json", "old settings");
  write(old / "models" / "a" / "model.onnx", "weights");
  write(old / "usage.json", "old usage");
  write(neu / "settings.json", "new settings");
  fs::create_directories(neu / "usage.json");  // a folder of that name: left alone too

  EXPECT_FALSE(migration::migrate_data_dir(old, neu));
  EXPECT_EQ(file_text(neu / "settings.json"), "new settings");
  EXPECT_EQ(file_text(neu / "models" / "a" / "model.onnx"), "weights");
  EXPECT_TRUE(fs::is_directory(neu / "usage.json"));
  EXPECT_EQ(file_text(old / "settings.json"), "old settings");
  EXPECT_EQ(file_text(old / "models" / "a" / "model.onnx"), "weights");

  // A file added to the old tree later arrives on the next run.
  write(old / "later.txt", "later");
  // The second run passes over the files that the first one copied and adds only later.txt.
  EXPECT_FALSE(migration::migrate_data_dir(old, neu));
  EXPECT_EQ(file_text(neu / "later.txt"), "later");
}

TEST(Migration, ACopyCutShortIsMadeAgainWholeOnTheNextStart) {
  TempHome home;
  fs::path old = home.root() / "old", neu = home.root() / "new";
  write(old / "settings.json", "the whole settings");
  fs::create_directories(neu);
  {
    // The scope ends the simulated failure before the later run, which must succeed.
    FailingWrites disk_full;
    EXPECT_TRUE(migration::migrate_data_dir(old, neu));
  }
  // A truncated file under the name would win over the old tree's for good.
  EXPECT_FALSE(fs::exists(neu / "settings.json"));

  // What a start killed mid-copy leaves is the temporary file, never the name itself.
  const fs::path leftover = neu / ".settings.json.tmp-Ab12Cd";
  write(leftover, "the wh");
  // copy_tree() asks for leftovers to be removed with an age of one minute; an hour puts this file
  // well past it.
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_FALSE(migration::migrate_data_dir(old, neu));
  EXPECT_EQ(file_text(neu / "settings.json"), "the whole settings");
  EXPECT_FALSE(fs::exists(leftover));
}

TEST(Migration, FollowsFolderLinksButNotInCircles) {
  TempHome home;
  fs::path old = home.root() / "old", neu = home.root() / "new";
  write(old / "sub" / "f.txt", "f");
  // The link leads back to `old`, whose device and inode are already in the set when the walk
  // reaches it, so it is passed over with success and the run ends.
  fs::create_directory_symlink(old, old / "sub" / "loop");
  EXPECT_FALSE(migration::migrate_data_dir(old, neu));
  EXPECT_EQ(file_text(neu / "sub" / "f.txt"), "f");
}

TEST(Migration, AnErrorStopsTheTreeAndIsAnswered) {
  TempHome home;
  fs::path old = home.root() / "old";
  write(old / "f.txt", "f");
  write(home.root() / "blocker", "a file where the new folder should go");
  // `blocker` is a regular file, so the folder `new` cannot be created below it and the run fails
  // before a file is copied.
  auto err = migration::migrate_data_dir(old, home.root() / "blocker" / "new");
  EXPECT_TRUE(err);
}

TEST(Migration, BothFoldersOfTheFormerProduct) {
  TempHome home;
  write(home.root() / "config" / "com.corvexa.app" / "settings.json", "cfg");
  write(home.root() / "data" / "com.corvexa.app" / "logs" / "corvexa_1.log", "log");
  migration::migrate_legacy_data();
  EXPECT_EQ(file_text(home.config() / "settings.json"), "cfg");
  EXPECT_EQ(file_text(home.data() / "logs" / "corvexa_1.log"), "log");
}
