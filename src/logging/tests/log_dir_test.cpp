/*
 * Covers which file names count as the program's own logs and where the log folder is placed.
 * Resolving tries the data folder first and then a temporary one, creating what it returns;
 * remembering then fixes the answer for the rest of the process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "logging/log_dir.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

TEST(LogDir, NameTest) {
  struct Case {
    const char* name;
    bool app;
  };
  // Names match by prefix and by exact case: "vantrix.log.old" passes because it begins with
  // "vantrix.log", while "vantrix.lo" stops short. The crash prefix counts only together with
  // vantrix, not with corvexa.
  for (const Case& c : {Case{"vantrix_2026-01-31_08-00-00.log", true}, Case{"vantrix_2026-01-31_08-00-00.part2.log", true},
                        Case{"corvexa_", true}, Case{"corvexa_old.log", true}, Case{"vantrix.log", true},
                        Case{"vantrix.log.old", true}, Case{"crash_vantrix___2026-01-31_08-00-00_C0000005.txt", true},
                        Case{"Vantrix_x.log", false}, Case{"vantrix.lo", false}, Case{"vantrix", false},
                        Case{"crash_corvexa_x.txt", false}, Case{"notes.txt", false}, Case{".update-succeeded", false},
                        Case{"update-launcher.log", false}, Case{"", false}}) {
    EXPECT_EQ(logging::is_app_log_file(c.name), c.app) << c.name;
  }
}

TEST(LogDir, UnderTheDataFolderWhenItCanBeCreated) {
  TempHome home;
  fs::path dir = logging::resolve_log_dir();
  EXPECT_EQ(dir, home.data() / "logs");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST(LogDir, FallsBackToTheTemporaryFolder) {
  TempHome home;
  std::ofstream(home.root() / "file") << "x";
  setenv("XDG_DATA_HOME", (home.root() / "file").c_str(), 1);  // a file: nothing can be made under it
  fs::path dir = logging::resolve_log_dir();
  EXPECT_EQ(dir, home.root() / "vantrix" / "logs");
  EXPECT_TRUE(fs::is_directory(dir));
}

// Runs in a child because a remembered folder would stay for later tests. The first query must not
// settle anything, or "first" could not take effect; after that, neither a second call nor a
// changed environment moves the folder.
TEST(LogDir, TheRememberedFolderWinsOverLaterChanges) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TempHome home;
        bool fresh = logging::log_dir() == home.data() / "logs";  // before: resolved afresh
        logging::remember_log_dir(home.root() / "first");
        logging::remember_log_dir(home.root() / "second");
        setenv("XDG_DATA_HOME", (home.root() / "elsewhere").c_str(), 1);
        bool kept = logging::log_dir() == home.root() / "first" &&
                    std::string(logging::log_dir_signal_safe()) == (home.root() / "first").string();
        std::_Exit(fresh && kept ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
