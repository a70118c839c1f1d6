/*
 * Checks the translation settings commands against a real settings file in a temporary home and
 * against the captured log. The tests go through the public setters, then read back with
 * load_settings, the raw file text or the log lines, so a command counts as working when its
 * answer, its stored effect and its logging agree. A Status equal to kOk means success, and one
 * that holds a value carries the refusal or error text.
 */
#include <gtest/gtest.h>

#include "settings/secrets.h"
#include "settings/settings_file.h"
#include "settings/translate_settings.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

using namespace settings;

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the settings or log lines
// of another.
class TranslateSettings : public ::testing::Test {
 protected:
  // Declared before log, so it is constructed first and destroyed last.
  TempHome home;
  LogCapture log;
};

}  // namespace

TEST_F(TranslateSettings, ProviderNamesEachCommandTakes) {
  struct Case {
    const char* name;
    bool provider, langs, credentials;
  };
  // The commands differ on plain "baidu": it names a credential and language pair but is no
  // provider to switch to, while the two variants are providers without credentials of their own.
  // Names are case-sensitive.
  const Case cases[] = {
      {"youdao", true, true, true},      {"baidu", false, true, true},   {"baidu_v1", true, true, false},
      {"baidu_v2", true, true, false},   {"Baidu_v2", false, false, false}, {"", false, false, false},
  };
  for (const auto& c : cases) {
    const std::string refused = std::string("未知翻译服务商: ") + c.name;
    EXPECT_EQ(set_translate_provider(c.name), c.provider ? kOk : Status(refused)) << c.name;
    EXPECT_EQ(set_translate_langs(c.name, "zh", "en"), c.langs ? kOk : Status(refused)) << c.name;
    EXPECT_EQ(set_translate_credentials(c.name, "k", "s"), c.credentials ? kOk : Status(refused)) << c.name;
  }
  // Only the refused "baidu" matches: "baidu_v1" and "baidu_v2" are accepted and "Baidu_v2"
  // differs in case.
  EXPECT_EQ(log.count_containing("[翻译] 切换服务商失败：未知服务商 provider=baidu"), 1u);
  EXPECT_EQ(log.count_containing("[翻译] 保存语言失败：未知服务商 provider=Baidu_v2"), 1u);
  EXPECT_EQ(load_settings().translate_provider, "baidu_v2");  // the last name that was taken
}

TEST_F(TranslateSettings, LanguagesAreStoredAsReceivedAndBaiduVariantsShareOnePair) {
  ASSERT_EQ(set_translate_langs("baidu_v1", " ja ", ""), kOk);
  ASSERT_EQ(set_translate_langs("youdao", "zh-CHS", "ko"), kOk);
  Settings s = load_settings();
  EXPECT_EQ(s.baidu_source_lang, " ja ");
  EXPECT_EQ(s.baidu_target_lang, "");
  EXPECT_EQ(s.youdao_source_lang, "zh-CHS");
  EXPECT_EQ(s.youdao_target_lang, "ko");
  // Two spaces stand before target=: the one that ends the stored code and the one in the log
  // format.
  EXPECT_EQ(log.count_containing("[翻译] 保存语言：provider=baidu_v1 source= ja  target="), 1u);
}

TEST_F(TranslateSettings, CredentialsAreSealedNeverLoggedAndTheMaskKeepsThem) {
  ASSERT_EQ(set_translate_credentials("baidu", "20240000000000001", "SecretKey1234567890a"), kOk);
  ASSERT_EQ(set_translate_credentials("youdao", "yd-key", "yd-secret"), kOk);
  auto file = file_text(home.config() / "settings.json");
  EXPECT_EQ(file.find("SecretKey1234567890a"), std::string::npos);
  EXPECT_EQ(file.find("yd-secret"), std::string::npos);
  // Searching for the start of the secret also catches a shortened form of it in the log.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("SecretKey"), std::string::npos) << line;
    EXPECT_EQ(line.find("yd-secret"), std::string::npos) << line;
  }
  // The page sends the mask back for a field the user did not touch.
  ASSERT_EQ(set_translate_credentials("youdao", std::string(kSecretMask), "new-secret"), kOk);
  // The youdao key survives because its field held the mask, while the secret beside it was
  // replaced.
  Settings s = load_settings();
  EXPECT_EQ(s.baidu_app_id, "20240000000000001");
  EXPECT_EQ(s.baidu_app_secret, "SecretKey1234567890a");
  EXPECT_EQ(s.youdao_app_key, "yd-key");
  EXPECT_EQ(s.youdao_app_secret, "new-secret");
  // Both empty is a valid choice: the built-in channel again.
  ASSERT_EQ(set_translate_credentials("baidu", "", ""), kOk);
  EXPECT_EQ(load_settings().baidu_app_id, "");
}

TEST_F(TranslateSettings, StatsAddWithSaturation) {
  ASSERT_EQ(update_settings([](Settings& s) {
              s.youdao_count = UINT32_MAX;
              s.baidu_v2_count = 1;
              s.baidu_v1_count = 0;
            }),
            kOk);
  // UINT32_MAX + 1 stays at 4294967295 instead of wrapping to 0. Comparing the dumped text also
  // fixes the key order.
  EXPECT_EQ(get_translate_stats().dump(),
            R"({"youdao":4294967295,"baidu_v2":1,"baidu_v1":0,"total":4294967295,"limit":0,"unlimited":true})");
  ASSERT_EQ(update_settings([](Settings& s) {
              s.youdao_count = 2;
              s.baidu_v2_count = 3;
              s.baidu_v1_count = 4;
            }),
            kOk);
  EXPECT_EQ(get_translate_stats()["total"], 9);
}

TEST_F(TranslateSettings, AFailedSaveIsAnsweredAndNotLogged) {
  // A known stored value makes it visible whether the failed switch changed anything.
  ASSERT_EQ(set_translate_provider("youdao"), kOk);
  Status err;
  {
    // The block ends the write failure before the settings are loaded again; err is declared
    // outside to outlive it.
    FailingWrites fail;
    err = set_translate_provider("baidu_v1");
  }
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(log.count_containing("[翻译] 切换服务商 = baidu_v1"), 0u);
  EXPECT_EQ(load_settings().translate_provider, "youdao");
}
