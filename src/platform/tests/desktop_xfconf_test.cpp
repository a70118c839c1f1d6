// Xfce's settings through a stand-in for its command-line client: what saving the theme
// makes of a value that is set, one that is not, and one that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/desktop_settings.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

class Xfconf : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = home.root() / "bin";
    fs::create_directories(bin);
    const fs::path client = bin / "xfconf-query";
    // Answers the theme as the test asks: set, not set (exit code 1) or a failure.
    std::ofstream(client) << "#!/bin/sh\n"
                             "case \"$FAKE_XFCONF\" in\n"
                             "  set) echo Greybird-dark ;;\n"
                             "  unset) echo 'Property \"/Net/ThemeName\" does not exist on channel \"xsettings\".' >&2; exit 1 ;;\n"
                             "  *) echo 'Could not connect' >&2; exit 2 ;;\n"
                             "esac\n";
    chmod(client.c_str(), 0755);
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("FAKE_XFCONF");
  }
  TempHome home;
  std::string old_path;
};

TEST_F(Xfconf, SavingTellsANotSetPropertyFromOneThatCannotBeRead) {
  struct Case {
    const char* mode;
    std::optional<std::string> saved;  // nothing: the save fails
  };
  for (const Case& c : {Case{"set", "string:Greybird-dark"}, Case{"unset", ""}, Case{"broken", std::nullopt}}) {
    setenv("FAKE_XFCONF", c.mode, 1);
    auto saved = platform::make_desktop_settings()->save(platform::DesktopPart::theme);
    if (!c.saved) {
      // Saved as not set, putting it back would remove the user's theme.
      ASSERT_FALSE(saved) << c.mode;
      EXPECT_NE(saved.error().find("xfconf-query 退出码 2"), std::string::npos) << saved.error();
      continue;
    }
    ASSERT_TRUE(saved) << c.mode << ": " << saved.error();
    EXPECT_EQ(saved->at("xsettings /Net/ThemeName"), *c.saved) << c.mode;
  }
}

}  // namespace
