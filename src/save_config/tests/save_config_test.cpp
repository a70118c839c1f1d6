/*
 * Checks the save settings from a change to what is stored, and the folders that saves resolve to.
 * Each test creates a TempHome first, so that settings and folders are made under a temporary
 * home. Most tests change settings through the code under test or settings::update_settings, then
 * load them again through stored() to see what was kept. FailingWrites makes the writes fail from
 * the point where it is declared.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "save_config/save_config.h"
#include "save_config/save_dir.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace save_config {
namespace {

namespace fs = std::filesystem;

settings::Settings stored() { return settings::load_settings(); }

TEST(SaveConfig, AnswersTheStoredValuesWithResolvedFolders) {
  TempHome home;
  const fs::path quick = home.root() / "shots" / "quick";
  ASSERT_EQ(settings::update_settings([&](settings::Settings& s) {
              s.save_quality = 80;
              s.quick_save_dir = quick.string();
              s.auto_save_enabled = true;
            }),
            kOk);
  const auto cfg = get_save_config();
  std::vector<std::string> keys;
  for (const auto& [k, _] : cfg.items()) keys.push_back(k);
  // The keys are compared as a list, so their order counts as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"quality", "name_template", "remember_ext", "quick_dir", "quick_dir_raw",
                                            "quick_notify", "auto_enabled", "auto_dir", "auto_dir_raw"}));
  EXPECT_EQ(cfg["quality"], 80);
  EXPECT_EQ(cfg["name_template"], "Vantrix_$yyyy-MM-dd_HH-mm-ss$.png");
  EXPECT_EQ(cfg["quick_dir"], quick.string());
  EXPECT_TRUE(fs::is_directory(quick));  // made on the way
  EXPECT_EQ(cfg["quick_dir_raw"], quick.string());
  EXPECT_EQ(cfg["auto_enabled"], true);
  // An empty folder means the Pictures folder, made when missing.
  EXPECT_EQ(cfg["auto_dir_raw"], "");
  EXPECT_EQ(cfg["auto_dir"], (home.root() / "Pictures").string());
  EXPECT_TRUE(fs::is_directory(home.root() / "Pictures"));
}

TEST(SaveConfig, FoldersFallBackWhenTheChosenOneCannotBeUsed) {
  TempHome home;
  // Blanks after a usable folder are kept.
  const std::string padded = (home.root() / "x").string() + " ";
  // The trailing blank is part of the folder's name, so the result is a different folder from "x".
  EXPECT_EQ(resolve_save_dir(padded), fs::path(padded));
  // A folder under a plain file cannot be made: Pictures instead.
  std::ofstream(home.root() / "file") << "x";
  EXPECT_EQ(resolve_save_dir((home.root() / "file" / "sub").string()), home.root() / "Pictures");
  EXPECT_EQ(resolve_save_dir("   "), home.root() / "Pictures");
  // A relative folder neither: nothing is made where the program was started.
  const fs::path started_in = fs::current_path();
  // Inside the temporary home, a folder wrongly made from a relative path would show up in the
  // checks below.
  fs::current_path(home.root());
  // The third path starts with a blank, which makes it relative although the rest is a full path.
  for (const std::string& relative : {std::string("~/Pictures/shots"), std::string("shots"), " " + (home.root() / "y").string()}) {
    EXPECT_EQ(resolve_save_dir(relative), home.root() / "Pictures") << relative;
  }
  EXPECT_FALSE(fs::exists(home.root() / "~"));
  EXPECT_FALSE(fs::exists(home.root() / "shots"));
  EXPECT_FALSE(fs::exists(home.root() / " "));
  // The current folder belongs to the whole process, so later tests would otherwise start in the
  // temporary home.
  fs::current_path(started_in);
}

TEST(SaveConfig, SetClampsQualityAndIgnoresABlankTemplate) {
  TempHome home;
  struct Case {
    int32_t given, stored;
  } cases[] = {{-5, -1}, {150, 100}, {-1, -1}, {0, 0}, {100, 100}, {55, 55}};
  // 55 comes last on purpose: the check at the end of the test expects it to be still stored.
  for (const auto& c : cases) {
    SaveConfigChange ch;
    ch.quality = c.given;
    ASSERT_EQ(set_save_config(ch), kOk);
    EXPECT_EQ(stored().save_quality, c.stored) << c.given;
  }
  SaveConfigChange blank;
  blank.name_template = "   ";
  // A second field in the same change shows that a blank template is skipped on its own and does
  // not reject the rest.
  blank.auto_enabled = true;
  ASSERT_EQ(set_save_config(blank), kOk);
  EXPECT_EQ(stored().save_name_template, settings::kDefaultTemplate);
  EXPECT_TRUE(stored().auto_save_enabled);

  SaveConfigChange padded;
  padded.name_template = " shot_$HH$.jpg";
  // An empty folder is a value, unlike an absent one: it is stored and means the Pictures folder.
  padded.quick_dir = "";
  ASSERT_EQ(set_save_config(padded), kOk);
  // A template that is not blank is stored as typed, leading blank included.
  EXPECT_EQ(stored().save_name_template, " shot_$HH$.jpg");
  EXPECT_EQ(stored().save_quality, 55);  // untouched
}

TEST(SaveConfig, ASaveFailureIsAnswered) {
  TempHome home;
  // An empty change succeeds here, so the error further down comes from the failing writes.
  ASSERT_EQ(set_save_config({}), kOk);
  FailingWrites broken;
  SaveConfigChange ch;
  ch.quality = 10;
  auto err = set_save_config(ch);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->rfind("写入 settings.json 失败: ", 0), 0u) << *err;
  // A Status that holds a value is an error, so true means that the reset failed too.
  EXPECT_TRUE(reset_save_config());
}

TEST(SaveConfig, RememberedExtensionsReplaceTheTemplatesLast) {
  TempHome home;
  struct Case {
    const char* tmpl;
    const char* ext;
    const char* want;
  } cases[] = {
      {"shot_$HH$.png", ".JPG ", "shot_$HH$.jpg"},
      {"shot_$HH$.png", "gif", "shot_$HH$.png"},
      {"shot", "jpeg", "shot.jpeg"},
      {"a.b.png", "webp", "a.b.webp"},
      {"a.png", "..bmp", "a.bmp"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.save_name_template = c.tmpl; }), kOk);
    // The extension is cleaned before use: ".JPG " is stored as "jpg". "gif" is not among the
    // known extensions, so that template stays as it was.
    remember_save_ext(c.ext);
    EXPECT_EQ(stored().save_name_template, c.want) << c.tmpl << " + " << c.ext;
  }
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.save_name_template = "a.png";
              s.save_remember_ext = false;
            }),
            kOk);
  // "jpg" is a known extension, so only the switched-off setting keeps the template unchanged.
  remember_save_ext("jpg");
  EXPECT_EQ(stored().save_name_template, "a.png");
}

TEST(SaveConfig, AFailedRememberIsOnlyLogged) {
  TempHome home;
  ASSERT_EQ(set_save_config({}), kOk);
  LogCapture log;
  FailingWrites broken;
  // Nothing is returned to the caller, so the log line is the only trace of the failure.
  remember_save_ext("jpg");
  EXPECT_EQ(log.count_containing("[设置] 记住扩展名失败(忽略): "), 1u);
}

TEST(SaveConfig, ResetRestoresOnlyTheSaveFields) {
  TempHome home;
  // Every save field gets a value other than its default, so a field the reset forgets would show
  // up.
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.save_quality = 3;
              s.save_name_template = "x.bmp";
              s.save_remember_ext = false;
              s.quick_save_dir = "/q";
              s.quick_save_notify = false;
              s.auto_save_enabled = true;
              s.auto_save_dir = "/a";
              // Not a save field: it has to keep its 7 through the reset.
              s.max_restorable_closed_pins = 7;
            }),
            kOk);
  ASSERT_EQ(reset_save_config(), kOk);
  const auto s = stored();
  const auto d = settings::default_settings();
  EXPECT_EQ(s.save_quality, -1);
  EXPECT_EQ(s.save_name_template, "Vantrix_$yyyy-MM-dd_HH-mm-ss$.png");
  EXPECT_TRUE(s.save_remember_ext);
  EXPECT_EQ(s.quick_save_dir, "");
  EXPECT_TRUE(s.quick_save_notify);
  EXPECT_FALSE(s.auto_save_enabled);
  EXPECT_EQ(s.auto_save_dir, "");
  EXPECT_EQ(s.max_restorable_closed_pins, 7u);
}

TEST(SaveConfig, OpenFolderSaysWhenTheBrowserCannotStart) {
  TempHome home;
  const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  // With only the temporary home on the search path, no opener program can be found.
  setenv("PATH", home.root().c_str(), 1);  // no file browser opener anywhere
  auto err = open_folder("");
  // Put back before the assertion, which leaves the test at once when it fails.
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->rfind("打开文件夹失败: ", 0), 0u) << *err;
  EXPECT_TRUE(fs::is_directory(home.root() / "Pictures"));  // resolved (and made) first
}

}  // namespace
}  // namespace save_config
