/*
 * Exercises loading and saving of the settings file on a real file system, mostly by writing exact
 * bytes, loading, and then comparing the record, the file, the log and any copies set aside.
 * Loading is not read-only: it may set a broken file aside, apply two one-time resets and write
 * the result back, so many fixtures carry both reset markers to keep the load from writing. Later
 * tests cover credentials, which are sealed with a key file kept in the separate data folder, then
 * failed writes, read-only files and concurrent writers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/fs.h"
#include "settings/secrets.h"
#include "settings/settings_codec.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/not_super_user.h"
#include "support/temp_home.h"
#include "support/write_failure.h"
#include "telemetry_vps/ingest_state.h"

using namespace settings;
namespace fs = std::filesystem;

namespace {

// These are matched as parts of log lines; their counts show which path a load took and how often.
constexpr const char* kReadWarn = "[设置] 配置文件读取失败";
constexpr const char* kParseWarn = "[设置] 配置文件解析失败";
constexpr const char* kReset1 = "[设置] 应用强制更新策略";
constexpr const char* kReset2 = "[设置] 应用强制检测粒度";

class SettingsFile : public ::testing::Test {
 protected:
  TempHome home;
  LogCapture log;
  fs::path file() const { return home.config() / "settings.json"; }

  void write_raw(const std::string& bytes) {
    fs::create_directories(home.config());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test loads the file. Binary mode keeps the bytes exact.
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  // The result is dereferenced unchecked, so the file must exist when this is called.
  std::string read_raw() const { return *platform::read_file(file()); }
  std::vector<fs::path> aside_files() const {
    std::vector<fs::path> out;
    // Iterating a missing folder would throw, so no folder counts as no files set aside.
    if (!fs::exists(home.config())) return out;
    for (auto& e : fs::directory_iterator(home.config())) {
      if (e.path().filename().string().rfind("settings.json.bad-", 0) == 0) out.push_back(e.path());
    }
    return out;
  }
  // The default record after both forced resets, as loading writes it.
  static Settings reset_defaults() {
    Settings s = default_settings();
    s.update_config_reset_applied = true;
    s.detect_ui_element_reset_applied = true;
    return s;
  }
};

}  // namespace

TEST_F(SettingsFile, NoFileGivesDefaultsAndWritesNothing) {
  Settings s = load_settings();
  // The plain defaults have both reset markers false: without a file the forced resets do not run,
  // and nothing is written that could record them.
  EXPECT_EQ(s, default_settings());
  EXPECT_TRUE(fs::is_directory(home.config()));
  EXPECT_FALSE(fs::exists(file()));
  // A missing file is logged as a read failure, not as a parse failure.
  EXPECT_EQ(log.count_containing(kReadWarn), 1u);
  struct stat st {};
  stat(home.config().c_str(), &st);
  // The mask 0777 strips the file-type bits from `st_mode` and leaves the permissions: the folder
  // is open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsFile, FirstSaveThenResetsOnNextLoad) {
  Settings s = load_settings();
  s.update_auto_download = false;
  s.detect_ui_element = false;
  ASSERT_EQ(save_settings(s), kOk);
  EXPECT_EQ(log.count_containing(kReadWarn), 2u);  // the save's own load of the old record
  auto stored = read_settings(read_raw());
  // Saving stores the record as given, with the user's false and the marker unset. It is the next
  // load that forces the values back to true.
  EXPECT_FALSE(stored->update_auto_download);
  EXPECT_FALSE(stored->update_config_reset_applied);

  Settings again = load_settings();
  EXPECT_TRUE(again.update_auto_download);
  EXPECT_TRUE(again.update_silent_install);
  EXPECT_TRUE(again.detect_ui_element);
  EXPECT_EQ(log.count_containing(kReset1), 1u);
  EXPECT_EQ(log.count_containing(kReset2), 1u);
  // The load also wrote its result back, so the markers are on disk and the resets will not run
  // again.
  EXPECT_EQ(*read_settings(read_raw()), again);
}

TEST_F(SettingsFile, FileIsPrivateAndSavedRecordReadsBack) {
  Settings s = default_settings();
  // With the markers already set, loading changes nothing; otherwise the resets would alter the
  // record and the comparisons below would fail.
  s.update_config_reset_applied = s.detect_ui_element_reset_applied = true;
  s.language = "de";
  ASSERT_EQ(save_settings(s), kOk);
  struct stat st {};
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(load_settings(), s);
  // Comparing with the plain encoding works because no credential is set here; a filled one would
  // be sealed in the file.
  EXPECT_EQ(read_raw(), *encode_settings_plain(s));
}

TEST_F(SettingsFile, UnparseableFilesAreKeptAsideAndReplacedByDefaults) {
  // One fault rejects the whole file. In the duplicate-key row, for instance, neither "en" nor
  // "de" is kept and the language returns to its default.
  const std::pair<const char*, std::string> fixtures[] = {
      {"empty file", ""},
      {"duplicate key", R"({"language": "en", "language": "de"})"},
      {"byte-order mark", "\xEF\xBB\xBF{\"language\": \"de\"}"},
      {"wrong sub-record length", R"({"settings_window_geometry": [1, 2, 3]})"},
      {"wrong type", R"({"ui_font_size": "14"})"},
      {"text after the object", R"({"language": "de"} {)"},
  };
  for (const auto& [name, bytes] : fixtures) {
    SCOPED_TRACE(name);
    // Copies from earlier rows are removed so that the count of one below belongs to this row
    // alone.
    for (auto& p : aside_files()) fs::remove(p);
    write_raw(bytes);
    LogCapture local;
    Settings s = load_settings();
    // After a parse failure the defaults pass through both resets and are written out, which is
    // why the reset lines are logged too.
    EXPECT_EQ(s, reset_defaults());
    EXPECT_EQ(local.count_containing(kParseWarn), 1u);
    EXPECT_EQ(local.count_containing(kReset1), 1u);
    EXPECT_EQ(local.count_containing(kReset2), 1u);
    EXPECT_EQ(read_raw(), *encode_settings_plain(reset_defaults()));
    auto aside = aside_files();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(*platform::read_file(aside[0]), bytes);
  }
}

TEST_F(SettingsFile, InvalidUtf8IsLeftAloneUntilASaveMovesItAside) {
  // The bytes FF and FE cannot occur in UTF-8. Such a file counts as unreadable rather than
  // unparseable, so loading gives the plain defaults, runs no reset and leaves the file as it is.
  const std::string bytes = "{\"language\": \"\xFF\xFE\"}";
  write_raw(bytes);
  Settings s = load_settings();
  EXPECT_EQ(s, default_settings());
  EXPECT_EQ(log.count_containing(kReadWarn), 1u);
  EXPECT_EQ(read_raw(), bytes);
  EXPECT_TRUE(aside_files().empty());

  // The save has to replace the file, so the old bytes are moved aside first; the new record is
  // built on the defaults.
  ASSERT_EQ(update_settings([](Settings& r) { r.language = "ja"; }), kOk);
  auto aside = aside_files();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(*platform::read_file(aside[0]), bytes);
  EXPECT_EQ(read_settings(read_raw())->language, "ja");
}

TEST_F(SettingsFile, MigrationsChangeOnlyTheLoadedRecord) {
  // The old online count is added to `youdao_count` and then cleared. 4294967294 + 5 stops at the
  // 32-bit maximum, 4294967295, where plain unsigned arithmetic would wrap to 3.
  write_raw(R"({"save_name_template": "Corvexa_$yyyy-MM-dd_HH-mm-ss$.png", "online_translate_count": 5,
                "youdao_count": 4294967294, "update_config_reset_applied": true,
                "detect_ui_element_reset_applied": true})");
  const std::string before = read_raw();
  Settings s = load_settings();
  EXPECT_EQ(s.save_name_template, kDefaultTemplate);
  EXPECT_EQ(s.online_translate_count, 0u);
  EXPECT_EQ(s.youdao_count, 4294967295u);
  // Migrations alone do not cause a write. Both markers are set in the fixture, so no reset causes
  // one either.
  EXPECT_EQ(read_raw(), before);

  // With a lower-case first letter the template comes back exactly as written.
  write_raw(R"({"save_name_template": "corvexa_$yyyy-MM-dd_HH-mm-ss$.png", "update_config_reset_applied": true,
                "detect_ui_element_reset_applied": true})");
  EXPECT_EQ(load_settings().save_name_template, "corvexa_$yyyy-MM-dd_HH-mm-ss$.png");
}

TEST_F(SettingsFile, OldFileWithoutMarkersIsResetOnce) {
  write_raw(R"({"update_auto_download": false, "update_silent_install": false, "detect_ui_element": false,
                "language": "fr", "unknown_key": {"nested": [1, 2]}})");
  Settings s = load_settings();
  EXPECT_TRUE(s.update_auto_download);
  EXPECT_TRUE(s.update_silent_install);
  EXPECT_TRUE(s.detect_ui_element);
  // The resets touch only their own fields, so other stored choices survive.
  EXPECT_EQ(s.language, "fr");
  EXPECT_FALSE(s.autostart);  // missing key
  // The reset rewrites the file from the known fields, which drops keys the record has no place
  // for.
  EXPECT_EQ(read_raw().find("unknown_key"), std::string::npos);
  LogCapture second;
  EXPECT_EQ(load_settings(), s);
  // The markers are now stored, so a second load finds nothing to do and logs no settings line at
  // all.
  EXPECT_EQ(second.count_containing("[设置]"), 0u);
}

TEST_F(SettingsFile, CredentialsAreNeverStoredInTheClear) {
  const std::string secret = "very-secret-password-42";
  ASSERT_EQ(update_settings([&](Settings& s) {
              s.update_proxy_pass = secret;
              s.youdao_app_key = "yd-key";
              s.youdao_app_secret = "yd-secret";
              s.baidu_app_id = "bd-id";
              s.baidu_app_secret = "bd-secret";
            }),
            kOk);
  std::string raw = read_raw();
  for (const char* clear : {"very-secret-password-42", "yd-key", "yd-secret", "bd-id", "bd-secret"}) {
    EXPECT_EQ(raw.find(clear), std::string::npos) << clear;
  }
  EXPECT_NE(raw.find(std::string(kSealedPrefix)), std::string::npos);
  // The secret must stay out of the log as well as out of the file.
  for (const auto& l : log.lines()) EXPECT_EQ(l.find(secret), std::string::npos);
  Settings s = load_settings();
  EXPECT_EQ(s.update_proxy_pass, secret);
  EXPECT_EQ(s.baidu_app_secret, "bd-secret");
  struct stat st {};
  // The key was created by the first save that had something to seal. It lies outside the settings
  // folder and is readable by its owner only.
  ASSERT_EQ(stat((home.data() / "credentials.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsFile, PlainCredentialFromAnOlderFileIsSealedByTheNextSave) {
  write_raw(R"({"baidu_app_secret": "plain-old", "update_config_reset_applied": true,
                "detect_ui_element_reset_applied": true})");
  // A value without the sealed prefix is taken as it stands. The set markers keep this load from
  // writing, so the sealing checked below is the work of the save.
  EXPECT_EQ(load_settings().baidu_app_secret, "plain-old");
  // Only the language is changed, yet the save seals every filled credential in the record.
  ASSERT_EQ(update_settings([](Settings& s) { s.language = "en"; }), kOk);
  EXPECT_EQ(read_raw().find("plain-old"), std::string::npos);
  EXPECT_EQ(load_settings().baidu_app_secret, "plain-old");
}

TEST_F(SettingsFile, SealedValueFromAnotherKeyIsKeptAsStoredWithAWarning) {
  ASSERT_EQ(update_settings([](Settings& s) { s.youdao_app_secret = "abc"; }), kOk);
  // `read_settings` only decodes the text and does not open sealed values, so this is the string
  // exactly as stored.
  const std::string sealed = read_settings(read_raw())->youdao_app_secret;
  ASSERT_EQ(sealed.rfind(std::string(kSealedPrefix), 0), 0u);
  fs::remove(home.data() / "credentials.key");
  Settings s = load_settings();
  // A value that cannot be opened is handed on in its sealed form instead of being blanked, so the
  // right key could still open it later.
  EXPECT_EQ(s.youdao_app_secret, sealed);
  EXPECT_EQ(log.count_containing("字段=youdao_app_secret"), 1u);
  ASSERT_EQ(update_settings([](Settings& r) { r.language = "en"; }), kOk);
  // The save recognises the sealed form and does not seal it a second time.
  EXPECT_EQ(read_settings(read_raw())->youdao_app_secret, sealed);
  // The update had to load the record again, yet the warning for this field is not repeated.
  EXPECT_EQ(log.count_containing("字段=youdao_app_secret"), 1u);
}

namespace {

// Ways the credentials key becomes unusable after credentials were stored; `repair` makes
// it usable again where that is possible. Permission bits are not among them: they do not
// stop root, under which the tests may run, and a key of this user's that others may read
// is made private and used.
struct KeyFault {
  const char* name;
  // Plain function pointers allow no captures, so the key's bytes are passed to the repairs
  // through a global.
  void (*damage)(const fs::path& data);
  void (*repair)(const fs::path& data);
};

// The key's bytes before the damage, for the repairs that need them.
std::string g_saved_key;

void put_key_back(const fs::path& data) {
  // `remove_all` works both on a folder and on the plain file that the last fault leaves in its
  // place.
  fs::remove_all(data);
  fs::create_directories(data);
  std::ofstream(data / "credentials.key", std::ios::binary) << g_saved_key;
  // A new file gets its mode from the umask, so it is narrowed to the owner here.
  fs::permissions(data / "credentials.key", fs::perms::owner_read | fs::perms::owner_write);
}

const KeyFault kKeyFaults[] = {
    {"not a regular file", [](const fs::path& d) {
       fs::rename(d / "credentials.key", d / "elsewhere");
       fs::create_directory(d / "credentials.key");
     },
     put_key_back},
    {"cut short", [](const fs::path& d) { fs::resize_file(d / "credentials.key", 5); }, put_key_back},
    {"a link", [](const fs::path& d) {
       // The link leads to the intact key, so a refusal can only come from its being a link.
       fs::rename(d / "credentials.key", d / "elsewhere");
       fs::create_symlink(d / "elsewhere", d / "credentials.key");
     },
     put_key_back},
    {"missing where no key can be made", [](const fs::path& d) {
       // A plain file now stands where the folder belongs, so the key can be neither read nor
       // created.
       fs::remove_all(d);
       std::ofstream(d) << "not a folder";
     },
     put_key_back},
};

}  // namespace

TEST_F(SettingsFile, UnusableKeyNeverCostsAStoredCredential) {
  for (const auto& fault : kKeyFaults) {
    SCOPED_TRACE(fault.name);
    // Each row gets a fresh home, so damage from one fault cannot reach the next. The fixture's
    // helpers use `home`, which is why the paths are built from `own` here.
    TempHome own;
    ASSERT_EQ(update_settings([](Settings& s) {
                s.update_proxy_pass = "proxy-pass";
                s.youdao_app_key = "yd-key";
                s.youdao_app_secret = "yd-secret";
                s.baidu_app_id = "bd-id";
                s.baidu_app_secret = "bd-secret";
              }),
              kOk);
    const fs::path data = own.data();
    g_saved_key = *platform::read_file(data / "credentials.key");
    const fs::path path = own.config() / "settings.json";
    // Taken before the damage, this holds the credentials in sealed form for the comparison below.
    const Settings stored = *read_settings(*platform::read_file(path));
    fault.damage(data);

    // Changing an unrelated setting must still succeed with an unusable key.
    ASSERT_EQ(update_settings([](Settings& s) { s.language = "ja"; }), kOk);
    Settings after = *read_settings(*platform::read_file(path));
    EXPECT_EQ(after.language, "ja");
    for (size_t i = 0; i < kCredentialFields.size(); ++i) {
      // The two tables run in parallel: one holds member pointers, the other the key names for the
      // failure message. Equal sealed text shows that no credential was blanked or sealed anew.
      EXPECT_EQ(after.*kCredentialFields[i], stored.*kCredentialFields[i]) << kCredentialKeys[i];
    }

    // A new credential that cannot be sealed is refused, never written in the clear.
    EXPECT_NE(update_settings([](Settings& s) { s.update_proxy_pass = "new-pass"; }), kOk);
    EXPECT_EQ(platform::read_file(path)->find("new-pass"), std::string::npos);

    fault.repair(data);
    // With the same key bytes back, the untouched sealed values open again. The proxy password is
    // still the first one, since the refused update left the file alone.
    Settings back = load_settings();
    EXPECT_EQ(back.update_proxy_pass, "proxy-pass");
    EXPECT_EQ(back.baidu_app_secret, "bd-secret");
    EXPECT_EQ(back.language, "ja");
  }
}

// A key file of this user's that others may read (restored from a backup, synced in with
// the usual mode) is made private and used, so that settings can still be saved; one of
// another user's is still refused, and left as it is.
TEST_F(SettingsFile, KeyFileOpenToOthersIsMadePrivateAndUsed) {
  // Sealing anything creates the key file if there is none.
  ASSERT_TRUE(seal_secret("made the key"));
  const fs::path key = home.data() / "credentials.key";
  auto mode_of_key = [&] {
    struct stat st {};
    EXPECT_EQ(stat(key.c_str(), &st), 0);
    return st.st_mode & 0777;
  };
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  write_raw(R"({"baidu_app_secret": "plain-old", "update_config_reset_applied": true,
                "detect_ui_element_reset_applied": true})");

  ASSERT_EQ(update_settings([](Settings& s) { s.language = "en"; }), kOk);
  // The mode was 0644 before the update; using the key narrowed it to 0600.
  EXPECT_EQ(mode_of_key(), 0600u);
  EXPECT_EQ(read_raw().find("plain-old"), std::string::npos);
  EXPECT_EQ(read_settings(read_raw())->language, "en");
  EXPECT_EQ(load_settings().baidu_app_secret, "plain-old");

  if (geteuid() != 0) return;  // only the super-user can give the key to someone else
  // The key is opened to 0644 again, so the last check can tell "left alone" from "made private".
  // Root could read the file in any case, so the refusal rests on who owns it.
  fs::permissions(key, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  ASSERT_EQ(chown(key.c_str(), NotSuperUser::kNobody, NotSuperUser::kNobody), 0);
  EXPECT_NE(update_settings([](Settings& s) { s.update_proxy_pass = "new-pass"; }), kOk);
  EXPECT_EQ(read_raw().find("new-pass"), std::string::npos);
  EXPECT_EQ(mode_of_key(), 0644u);
}

TEST_F(SettingsFile, DeeplyNestedFileIsSetAsideNotACrash) {
  // A parser that calls itself for each bracket would exhaust the stack on a million of them. A
  // depth limit turns this into an ordinary parse failure.
  const std::string bytes(1000000, '[');
  write_raw(bytes);
  EXPECT_EQ(load_settings(), reset_defaults());
  EXPECT_EQ(log.count_containing("recursion limit exceeded"), 1u);
  auto aside = aside_files();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(platform::read_file(aside[0])->size(), bytes.size());
}

// An older file, damaged, with its credentials still in the clear: the log (which the
// diagnostics package carries) learns where the fault is, not what the file says.
TEST_F(SettingsFile, ParseWarningNamesThePlaceNotTheText) {
  // In each fixture the fault is on the second line, right at or beside the password, where an
  // error message that quotes its surroundings would give it away.
  const std::pair<const char*, std::string> fixtures[] = {
      {"cut short", "{\"update_proxy_user\": \"me\",\n  \"update_proxy_pass\": \"clear-pass-77"},
      {"wrong type beside it", "{\"update_proxy_pass\": \"clear-pass-77\",\n \"update_proxy_port\": \"clear-pass-77\"}"},
      {"older array form", "[\"F1\", \"Alt+F1\",\n \"clear-pass-77"},
      {"duplicate key", "{\"update_proxy_pass\": \"clear-pass-77\",\n \"update_proxy_pass\": \"clear-pass-77\"}"},
  };
  for (const auto& [name, bytes] : fixtures) {
    SCOPED_TRACE(name);
    write_raw(bytes);
    LogCapture local;
    EXPECT_EQ(load_settings(), reset_defaults());
    ASSERT_EQ(local.count_containing(kParseWarn), 1u);
    for (const auto& l : local.lines()) {
      // All lines are searched, not just the warning, and only for the start of the password, so
      // that a shortened quotation is caught too.
      EXPECT_EQ(l.find("clear-pass"), std::string::npos) << l;
      if (l.find(kParseWarn) != std::string::npos) {
        EXPECT_NE(l.find("line 2"), std::string::npos) << l;
      }
    }
  }
}

TEST_F(SettingsFile, StartRemovesOnlyStaleTemporaryFilesOfOurSaves) {
  fs::create_directories(home.config());
  // Five minutes is old enough to count as left behind; a younger file may belong to a save still
  // running.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  auto make = [&](const std::string& name, bool stale) {
    std::ofstream(home.config() / name) << "{";
    if (stale) fs::last_write_time(home.config() / name, old);
  };
  make(".settings.json.tmp-a1B2c3", true);
  make(".settings.json.tmp-Zz9yY8", true);
  make(".settings.json.tmp-fresh1", false);   // a save under way elsewhere
  make(".other.json.tmp-a1B2c3", true);       // not ours
  make(".settings.json.tmp-toolong", true);   // not a name our saves give
  make("elsewhere", true);
  // This name and the next have the six-character ending of a save's temporary file, unlike
  // "toolong" with seven, yet neither the link nor the folder may be removed.
  fs::create_symlink(home.config() / "elsewhere", home.config() / ".settings.json.tmp-link01");
  fs::create_directory(home.config() / ".settings.json.tmp-dir001");

  load_settings();
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(home.config())) left.insert(e.path().filename().string());
  // No settings.json is listed: there was none to load, and loading without one writes none.
  const std::set<std::string> expected = {".settings.json.tmp-fresh1", ".other.json.tmp-a1B2c3",
                                          ".settings.json.tmp-toolong", "elsewhere", ".settings.json.tmp-link01",
                                          ".settings.json.tmp-dir001"};
  EXPECT_EQ(left, expected);
}

TEST_F(SettingsFile, FailedWriteIsReportedAndNotCounted) {
  Settings s = load_settings();
  // Taking the changes also empties the list, so the check at the end sees only what the failed
  // save added.
  telemetry_vps::take_setting_changes();
  s.language = "ko";
  Status err;
  {
    FailingWrites failing;
    err = save_settings(s);
  }
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->rfind("写入 settings.json 失败: ", 0), 0u) << *err;
  // A change counts only once it is on disk.
  EXPECT_TRUE(telemetry_vps::take_setting_changes().empty());
}

// A file the user made read-only is never replaced, although the folder would let a new
// one be renamed over it: not by a save, not by the writes of loading, not by setting an
// unusable file aside. The save says why, and no change is reported.
TEST_F(SettingsFile, AReadOnlyFileIsNeverReplaced) {
  // Each fixture tempts a different write: the first only the save, the second the resets during
  // loading, the third setting the file aside while loading, the fourth setting it aside while
  // saving.
  const std::pair<const char*, std::string> fixtures[] = {
      {"current", R"({"language": "de", "update_config_reset_applied": true, "detect_ui_element_reset_applied": true})"},
      {"without the reset markers", R"({"language": "de"})"},
      {"does not parse", R"({"language": )"},
      {"not UTF-8", "{\"language\": \"\xFF\"}"},
  };
  for (const auto& [name, bytes] : fixtures) {
    SCOPED_TRACE(name);
    write_raw(bytes);
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Permission bits do not stop root, so the folder and file go to an unprivileged user, whose
    // rights the test then takes on. Execute permission on the root folder lets that user pass
    // through it.
    if (geteuid() == 0) {
      fs::permissions(home.root(), fs::perms::owner_all | fs::perms::others_exec);
      for (const fs::path& p : {home.config(), file()}) {
        ASSERT_EQ(chown(p.c_str(), NotSuperUser::kNobody, NotSuperUser::kNobody), 0) << p;
      }
    }
    telemetry_vps::take_setting_changes();

    // Rights are given up only now, because the changes of owner above need them.
    NotSuperUser as_user;
    ASSERT_TRUE(as_user.ok()) << "could not give up the super-user's rights";
    load_settings();
    const Status err = update_settings([](Settings& s) { s.language = "ko"; });
    // The whole message is compared here, so the reason must be the denied access and not some
    // later failure.
    EXPECT_EQ(err, Status("写入 settings.json 失败: " + platform::errno_text(EACCES)));
    EXPECT_EQ(read_raw(), bytes);
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(aside_files().empty());
    EXPECT_TRUE(telemetry_vps::take_setting_changes().empty());
  }
}

// Each update must load, change and save as one step. If two threads started from the same record,
// the later save would put back the old value of the other's field.
TEST_F(SettingsFile, ConcurrentWritersOfDifferentFieldsLoseNothing) {
  load_settings();
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop goes on changing it; `failures` is shared and therefore
    // atomic.
    threads.emplace_back([t, &failures] {
      for (int r = 1; r <= kRounds; ++r) {
        auto err = update_settings([&](Settings& s) {
          // Most threads overwrite their field with the round number, which ends at 25, but thread
          // 6 appends.
          switch (t) {
            case 0: s.youdao_count = r; break;
            case 1: s.baidu_v1_count = r; break;
            case 2: s.baidu_v2_count = r; break;
            case 3: s.feedback_days_used = r; break;
            case 4: s.update_snooze_count = r; break;
            case 5: s.ui_font_size = r; break;
            case 6: s.feedback_prompt_history.push_back(r); break;
            case 7: s.language = "lang-" + std::to_string(r); break;
          }
        });
        if (err) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  Settings s = load_settings();
  EXPECT_EQ(s.youdao_count, kRounds);
  EXPECT_EQ(s.baidu_v1_count, kRounds);
  EXPECT_EQ(s.baidu_v2_count, kRounds);
  EXPECT_EQ(s.feedback_days_used, kRounds);
  EXPECT_EQ(s.update_snooze_count, kRounds);
  EXPECT_EQ(s.ui_font_size, kRounds);
  // The other fields show only that the last write survived. The 25 entries here show that none of
  // the appends in between was lost.
  EXPECT_EQ(s.feedback_prompt_history.size(), size_t{kRounds});
  EXPECT_EQ(s.language, "lang-" + std::to_string(kRounds));
}
