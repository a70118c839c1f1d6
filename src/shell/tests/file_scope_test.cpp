#include "shell/file_scope.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/folders.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

struct Case {
  const char* what;
  std::string path;  // below the test's home
  FileUse use;
  bool allowed;
};

// The scope as the program builds it: save folders from the settings, the data and
// temporary folders, and what dialogs answered.
TEST(FileScope, AllowsWhatTheFeaturesNeedAndNothingElse) {
  TempHome home;
  const fs::path h = home.root();
  ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.quick_save_dir = (h / "quick").string(); }), kOk);
  touch(h / ".bashrc");
  touch(h / "docs" / "picked.png");
  touch(h / "docs" / "other.png");
  touch(h / "chosen-folder" / "in.png");
  touch(home.data() / "credentials.key");
  fs::create_directories(h / "Pictures");
  fs::create_directories(h / "quick");
  fs::create_symlink(h / ".bashrc", h / "Pictures" / "rc-link");
  fs::create_symlink(h, h / "Pictures" / "home-link");
  remember_chosen_path(h / "docs" / "picked.png", false);
  remember_chosen_path(h / "docs" / "new-name.png", false);
  remember_chosen_path(h / "chosen-folder", true);
  const fs::path tmp = *platform::private_temp_dir();
  const FileScope scope = current_file_scope();

  const std::vector<Case> cases = {
      {"a new file in the quick-save folder", "quick/Vantrix_1.png", FileUse::Create, true},
      {"a new file in the Pictures fallback", "Pictures/Vantrix_1.png", FileUse::Create, true},
      {"in any format a save writes", "quick/Vantrix_1.WebP", FileUse::Create, true},
      // Pages can point the save folders anywhere: ~/.config/autostart, say.
      {"but nothing that is no picture", "quick/evil.desktop", FileUse::Create, false},
      {"nor a name without an extension", "quick/.bash_profile", FileUse::Create, false},
      {"nor the save folder itself", "quick", FileUse::Create, false},
      {"the data folder itself is not replaced", "data/com.vantrix.app", FileUse::Replace, false},
      {"nor made anew beside itself", "data/com.vantrix.app/", FileUse::Create, false},
      {"a chosen folder itself", "chosen-folder", FileUse::Create, false},
      {"but a chosen folder is there to look at", "chosen-folder", FileUse::Look, true},
      {"a save folder never has files replaced", "quick/Vantrix_1.png", FileUse::Replace, false},
      {"nor read", "Pictures/Vantrix_1.png", FileUse::Read, false},
      {"the file chosen in the save dialog, replaced", "docs/picked.png", FileUse::Replace, true},
      {"the chosen file read", "docs/picked.png", FileUse::Read, true},
      {"a chosen name that does not exist yet", "docs/new-name.png", FileUse::Replace, true},
      {"the chosen name in another format, as a new file", "docs/picked.jpg", FileUse::Create, true},
      {"but not replacing that other format", "docs/picked.jpg", FileUse::Replace, false},
      {"another file beside the chosen one", "docs/other.png", FileUse::Read, false},
      {"another new file beside the chosen one", "docs/other-name.png", FileUse::Create, false},
      {"a new picture in a chosen folder", "chosen-folder/Vantrix_2.png", FileUse::Create, true},
      {"but not a file already in it, read", "chosen-folder/in.png", FileUse::Read, false},
      {"nor replaced", "chosen-folder/in.png", FileUse::Replace, false},
      {"nor looked for", "chosen-folder/in.png", FileUse::Look, false},
      {"nor a new file that is no picture", "chosen-folder/run.desktop", FileUse::Create, false},
      {"the data folder", "data/com.vantrix.app/cache/a.bin", FileUse::Replace, true},
      {"the credentials key", "data/com.vantrix.app/credentials.key", FileUse::Read, false},
      {"the key by a detour", "data/com.vantrix.app/cache/../credentials.key", FileUse::Read, false},
      {"a folder whose name only starts like the data folder", "data/com.vantrix.app-other/a", FileUse::Replace, false},
      {"~/.bashrc written", ".bashrc", FileUse::Replace, false},
      {"~/.bashrc as a new file", ".bashrc", FileUse::Create, false},
      {"~/.bashrc read", ".bashrc", FileUse::Read, false},
      {"~/.bashrc looked for", ".bashrc", FileUse::Look, false},
      {"out of a save folder with ..", "Pictures/../.bashrc", FileUse::Create, false},
      {"out of a chosen folder with ..", "chosen-folder/../.bashrc", FileUse::Read, false},
      {"a link in a save folder that leads out", "Pictures/rc-link", FileUse::Create, false},
      {"a linked folder that leads out", "Pictures/home-link/.bashrc", FileUse::Create, false},
      {"a link in a chosen folder that leads out", "chosen-folder/../Pictures/rc-link", FileUse::Read, false},
  };
  for (const auto& c : cases) {
    const auto got = page_path(scope, (h / c.path).string(), c.use);
    EXPECT_EQ(got.ok(), c.allowed) << c.what << ": " << c.path;
    if (!got) {
      EXPECT_NE(got.error().find("页面无权访问此路径"), std::string::npos) << got.error();
    }
  }
  EXPECT_TRUE(page_path(scope, (tmp / "pending.png").string(), FileUse::Replace)) << "the temporary folder";
  // A link inside the temporary folder that leads out counts where it leads.
  fs::create_symlink(h / ".bashrc", tmp / "rc-link");
  EXPECT_FALSE(page_path(scope, (tmp / "rc-link").string(), FileUse::Replace));
  // Only whole paths: a bare name would land wherever the program was started.
  EXPECT_FALSE(page_path(scope, "Vantrix_1.png", FileUse::Create));
  EXPECT_FALSE(page_path(scope, "", FileUse::Look));
}

// The save folders are picked in the folder dialog, and the home folder is one to pick: the
// files in it stay out of the pages' reach, while a save puts new pictures there.
TEST(FileScope, AChosenFolderTakesNewPicturesOnly) {
  TempHome home;
  const fs::path h = home.root();
  touch(h / ".ssh" / "id_ed25519");
  touch(h / ".bashrc");
  remember_chosen_path(h, true);
  const std::vector<Case> cases = {
      {"a key read", ".ssh/id_ed25519", FileUse::Read, false},
      {"a start-up file replaced", ".bashrc", FileUse::Replace, false},
      {"a start-up file looked for", ".bashrc", FileUse::Look, false},
      {"a new picture", "Vantrix_1.png", FileUse::Create, true},
      {"a new picture further down", "shots/Vantrix_1.jpg", FileUse::Create, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_path(current_file_scope(), (h / c.path).string(), c.use).ok(), c.allowed) << c.what << ": " << c.path;
  }
  EXPECT_TRUE(page_path(current_file_scope(), h.string(), FileUse::Look)) << "the folder itself";
}

// What is opened is where the path led when it was checked, spelled without links, so that
// the operation can refuse any link found on the way later.
TEST(FileScope, AnswersThePlaceWithoutLinks) {
  TempHome home;
  const fs::path h = home.root();
  fs::create_directories(h / "disk" / "shots");
  fs::create_symlink(h / "disk" / "shots", h / "shots-link");
  remember_chosen_path(h / "shots-link", true);
  const auto got = page_path(current_file_scope(), (h / "shots-link" / "a.png").string(), FileUse::Create);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, fs::canonical(h / "disk" / "shots") / "a.png");
}

// Another program may change what a chosen name leads to after the user chose it; the page
// still reaches only the file the user chose. A link the user chose keeps working while it
// leads where it led then.
TEST(FileScope, AChosenNameThatLeadsElsewhereSinceIsRefused) {
  TempHome home;
  const fs::path h = home.root();
  const fs::path dir = h / "shared";
  touch(h / ".bashrc");
  using Change = void (*)(const fs::path& dir, const fs::path& home);
  const struct {
    const char* what;
    const char* name;  // the one name changed after the choice
    Change change;
    bool read;
    bool replace;
  } cases[] = {
      {"left as it was", "pic.png", [](const fs::path&, const fs::path&) {}, true, true},
      {"swapped for a link to another file", "pic.png",
       [](const fs::path& d, const fs::path& home) {
         fs::rename(d / "pic.png", d / "pic.orig.png");
         fs::create_symlink(home / ".bashrc", d / "pic.png");
       },
       false, false},
      // A replace puts a new file under the name, so the linked file is never written.
      {"another file put under its name", "pic.png",
       [](const fs::path& d, const fs::path& home) {
         fs::remove(d / "pic.png");
         fs::create_hard_link(home / ".bashrc", d / "pic.png");
       },
       false, true},
      {"saved over by another program (a new file renamed over it)", "pic.png",
       [](const fs::path& d, const fs::path&) {
         touch(d / "pic.png.new");
         fs::rename(d / "pic.png.new", d / "pic.png");
       },
       false, true},
      {"a chosen link made to lead elsewhere", "link.png",
       [](const fs::path& d, const fs::path& home) {
         fs::remove(d / "link.png");
         fs::create_symlink(home / ".bashrc", d / "link.png");
       },
       false, false},
      {"a chosen new name made a link", "new.png",
       [](const fs::path& d, const fs::path& home) { fs::create_symlink(home / ".bashrc", d / "new.png"); }, false,
       false},
  };
  const char* names[] = {"pic.png", "link.png", "new.png"};
  for (const auto& c : cases) {
    fs::remove_all(dir);
    touch(dir / "pic.png");
    touch(dir / "real.png");
    fs::create_symlink(dir / "real.png", dir / "link.png");
    for (const char* name : names) remember_chosen_path(dir / name, false);
    c.change(dir, h);
    for (const char* name : names) {
      const bool changed = std::string_view(name) == c.name;
      for (FileUse use : {FileUse::Read, FileUse::Replace}) {
        const bool expected = !changed || (use == FileUse::Read ? c.read : c.replace);
        const auto got = page_path(current_file_scope(), (dir / name).string(), use);
        EXPECT_EQ(got.ok(), expected) << c.what << ": " << name << " use " << static_cast<int>(use);
        if (!got) {
          EXPECT_NE(got.error().find("页面无权访问此路径"), std::string::npos) << got.error();
        }
      }
    }
  }
}

TEST(FileScope, ChosenPathsLastForTheRun) {
  TempHome home;
  const fs::path picked = home.root() / "elsewhere" / "a.png";
  EXPECT_FALSE(page_path(current_file_scope(), picked.string(), FileUse::Replace));
  remember_chosen_path(picked, false);
  EXPECT_TRUE(page_path(current_file_scope(), picked.string(), FileUse::Replace));
  EXPECT_TRUE(page_path(current_file_scope(), picked.string(), FileUse::Replace));
}

}  // namespace
}  // namespace shell
