/*
 * Checks that the platform's folder lookups follow the environment and the disk. Each test but the
 * last starts with a TempHome and measures the answers against its root. The private temp folder
 * is also tested with a link, a file or a loosely permitted folder already at its path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/folders.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

TEST(Folders, FollowXdgAndIgnoreRelativeValues) {
  TempHome home;
  EXPECT_EQ(*platform::config_dir(), home.root() / "config" / "com.vantrix.app");
  EXPECT_EQ(*platform::data_dir(), home.root() / "data" / "com.vantrix.app");
  // A relative value counts as unset: the answer moves from config to the .config default, not to
  // a path under the working folder.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  EXPECT_EQ(*platform::config_dir(), home.root() / ".config" / "com.vantrix.app");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(*platform::data_dir(), home.root() / ".local/share" / "com.vantrix.app");
}

TEST(Folders, PrivateTempIsCreatedPrivate) {
  TempHome home;
  auto dir = platform::private_temp_dir();
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, home.root() / "vantrix");
  // lstat describes the entry itself, so a link here could not pass with its target's mode.
  struct stat st {};
  ASSERT_EQ(lstat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Folders, PrivateTempRefusesAPlantedLinkOrFile) {
  TempHome home;
  fs::create_directories(home.root() / "elsewhere");
  // The link leads to a real folder, so a check that followed links would accept it.
  fs::create_directory_symlink(home.root() / "elsewhere", home.root() / "vantrix");
  EXPECT_FALSE(platform::private_temp_dir().ok());
  // Removes only the link; while it stood, the stream below would open a folder and write no file.
  fs::remove(home.root() / "vantrix");
  { std::ofstream(home.root() / "vantrix") << "x"; }
  EXPECT_FALSE(platform::private_temp_dir().ok());
}

TEST(Folders, PrivateTempTightensLoosePermissions) {
  TempHome home;
  fs::create_directory(home.root() / "vantrix");
  // Set by chmod because the umask does not narrow it, as it can for a newly created folder.
  chmod((home.root() / "vantrix").c_str(), 0777);
  ASSERT_TRUE(platform::private_temp_dir().ok());
  struct stat st {};
  lstat((home.root() / "vantrix").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Folders, UserFoldersComeFromUserDirsFile) {
  TempHome home;
  fs::create_directories(home.root() / "config");
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // lookups.
  std::ofstream(home.root() / "config" / "user-dirs.dirs") << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                               "XDG_VIDEOS_DIR=\"/srv/videos\"\n";
  EXPECT_EQ(platform::user_folder(platform::UserFolder::Pictures), home.root() / "Bilder");
  EXPECT_EQ(platform::user_folder(platform::UserFolder::Videos), fs::path("/srv/videos"));
  // The file has no Desktop entry, so the default under the home folder answers.
  EXPECT_EQ(platform::user_folder(platform::UserFolder::Desktop), home.root() / "Desktop");
}

TEST(Folders, ResourcesSitBesideTheExecutable) {
  unsetenv("VANTRIX_RESOURCES_DIR");
  fs::path exe = platform::executable_path();
  ASSERT_FALSE(exe.empty());
  fs::path res = platform::resources_dir();
  EXPECT_TRUE(res == exe.parent_path() / "resources" ||
              res == exe.parent_path().parent_path() / "share" / "vantrix" / "resources");
}
