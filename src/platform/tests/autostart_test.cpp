/*
 * Tests the autostart entry first as text, then as a file in a temporary home. For the text,
 * exec_argv serves as a second reader: GLib parses the entry and splits its command, so quoting is
 * judged by the program that would run. The file tests are sequences in which each step starts
 * from the file the previous one left, so their order matters.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/autostart.h"
#include "platform/fs.h"
#include "support/temp_home.h"

using namespace platform;

namespace {

// What the session would run: the Exec value read back and split as the Desktop Entry
// rules split it.
std::vector<std::string> exec_argv(const std::string& text) {
  // Undoes the layers of escaping from the outside in: GLib resolves the key file's own escapes,
  // the loop folds the percent signs, and the shell parser removes the quotes last. Another order
  // would take one layer's backslashes for another's.
  GKeyFile* k = g_key_file_new();
  EXPECT_TRUE(g_key_file_load_from_data(k, text.data(), text.size(), G_KEY_FILE_NONE, nullptr));
  char* exec = g_key_file_get_string(k, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(k);
  std::vector<std::string> out;
  // An entry without Exec gives an empty list, which equals no expected command, so the caller's
  // comparison fails.
  if (!exec) return out;
  // "%%" stands for one "%"; nothing else here is a field code.
  std::string unfield;
  for (const char* p = exec; *p; ++p) {
    unfield += *p;
    // Skips the second sign of a pair, so "100%%" becomes "100%" and "%%%%" becomes "%%".
    if (*p == '%' && p[1] == '%') ++p;
  }
  g_free(exec);
  int argc = 0;
  char** argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(unfield.c_str(), &argc, &argv, nullptr));
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  g_strfreev(argv);
  return out;
}

}  // namespace

TEST(AutostartEntry, ExecRunsExactlyTheProgramWhateverItsPathHolds) {
  // Between them the paths hold characters that some layer treats as special: space, both quotes,
  // dollar, backquote, backslash and percent. Comparing with a one-element list also catches a
  // path split at its space.
  for (const std::string path : {"/opt/vantrix/vantrix", "/home/a b/Vantrix's/vantrix", "/x/$HOME/`id`/\"q\"/back\\slash/100%/v"}) {
    auto text = autostart_entry_text("Vantrix", path);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(exec_argv(*text), std::vector<std::string>{path}) << *text;
    EXPECT_TRUE(autostart_entry_enabled(*text));
  }
}

TEST(AutostartEntry, PlainPathGivesTheExpectedLine) {
  auto text = autostart_entry_text("Vantrix", "/opt/vantrix/vantrix");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Exec=\"/opt/vantrix/vantrix\"\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("Type=Application\n"), std::string::npos);
}

TEST(AutostartEntry, PathWithALineBreakIsRefused) {
  // A line feed would end the Exec value and turn the rest of the path into a key of its own.
  EXPECT_FALSE(autostart_entry_text("Vantrix", "/tmp/a\nX-Evil=1"));
}

TEST(AutostartEntry, HiddenSwitchedOffOrBrokenEntriesCountAsOff) {
  struct Case {
    const char* text;
    bool on;
  };
  // An entry is on only with a non-empty Exec and neither switch against it. The third row shows
  // that Hidden counts by its value, not its presence, and that Type may be missing.
  const Case cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/bin/true\n", true},
      {"[Desktop Entry]\nExec=/bin/true\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=/bin/true\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=/bin/true\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nType=Application\n", false},
      {"[Desktop Entry]\nExec=\n", false},
      {"not a key file", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart_entry_enabled(c.text), c.on) << c.text;
}

TEST(AutostartFile, EnableWritesTheEntryDisableRemovesItAndTheStateFollowsTheFile) {
  TempHome home;
  const auto path = home.root() / "config" / "autostart" / "Vantrix.desktop";
  EXPECT_EQ(*autostart_entry_path("Vantrix"), path);

  // Two separate answers: whether the state could be read, and, behind the star, whether autostart
  // is on. A missing file is a successful read that says off.
  auto off = autostart_enabled("Vantrix");
  ASSERT_TRUE(off) << off.error();
  EXPECT_FALSE(*off);

  ASSERT_EQ(enable_autostart("Vantrix", "/opt/v/vantrix"), kOk);
  EXPECT_TRUE(*autostart_enabled("Vantrix"));
  EXPECT_EQ(exec_argv(*read_file(path)), std::vector<std::string>{"/opt/v/vantrix"});

  // Switched off by the desktop's start-up list: off, and enabling writes it on again.
  ASSERT_EQ(write_file_atomic(path, "[Desktop Entry]\nExec=/opt/v/vantrix\nHidden=true\n", 0644), kOk);
  EXPECT_FALSE(*autostart_enabled("Vantrix"));
  ASSERT_EQ(enable_autostart("Vantrix", "/opt/v/vantrix"), kOk);
  EXPECT_TRUE(*autostart_enabled("Vantrix"));

  ASSERT_EQ(disable_autostart("Vantrix"), kOk);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(*autostart_enabled("Vantrix"));
  // Nothing left to delete is a failure with the system's reason.
  auto again = disable_autostart("Vantrix");
  // A Status holds a value when it carries an error text, so true means failure here, the reverse
  // of a Result.
  ASSERT_TRUE(again);
  EXPECT_NE(again->find("No such file"), std::string::npos) << *again;
}

TEST(AutostartFile, UnwritableFolderFailsTheEnable) {
  TempHome home;
  std::filesystem::create_directories(home.root() / "config");
  // A file where the folder should be.
  std::ofstream(home.root() / "config" / "autostart") << "x";
  // A plain file in the folder's place stops even root, whom permission bits would not.
  EXPECT_TRUE(enable_autostart("Vantrix", "/opt/v/vantrix"));
  EXPECT_TRUE(autostart_enabled("Vantrix"));  // readable answer: there is no entry
  EXPECT_FALSE(*autostart_enabled("Vantrix"));
}
