// Both services against a local HTTPS server (fake_services.py) that checks what the real
// ones check: field order, multipart parts and signatures. The server trusts nothing but
// a certificate authority the test makes with openssl.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>


#include "common/base64.h"
#include "online_translate/baidu.h"
#include "online_translate/commands.h"
#include "online_translate/digest.h"
#include "online_translate/youdao.h"
#include "platform/png_encode.h"
#include "settings/secrets.h"
#include "settings/settings_file.h"
#include "support/file_text.h"
#include "tasks/tasks.h"
#include "support/telemetry_probe.h"
#include "support/temp_home.h"
#include "support/test_tls.h"

// Handed to posix_spawnp so that the Python server inherits the test's environment.
extern char** environ;

using namespace online_translate;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The secret used for signing in these tests; a Youdao request signed with a different one is
// answered with HTTP 418 by the local server.
constexpr const char* kSecret = "S3cret-Key-0123456789";

// One server, its folder and its journal serve the whole suite, so they are static. The TempHome
// is a plain member and thus new for each test, which is why settings and counters start empty
// while the journal keeps growing. Tests therefore read the journal's last entry or compare its
// length before and after.
class LocalServices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/vantrix-translate-XXXXXX";
    dir_ = mkdtemp(tmpl);
    const std::string d = dir_.string();
    make_test_tls(dir_);
    // A fatal assertion inside the helper leaves only the helper; without this check the server
    // would be started with missing certificates.
    if (HasFatalFailure()) return;
    const std::string script = std::string(getenv("VANTRIX_TEST_SRC")) + "/src/online_translate/tests/fake_services.py";
    const std::string cert = d + "/srv.pem", key = d + "/srv.key", port = d + "/port", journal = d + "/journal";
    // The array holds pointers into the strings named above, which must stay alive until the
    // spawn, and it has to end with a null pointer.
    const char* argv[] = {"python3", script.c_str(), cert.c_str(), key.c_str(), port.c_str(), journal.c_str(), nullptr};
    // posix_spawnp returns the error number itself, with 0 for success. The process id stored in
    // server_ is what the teardown uses to end the child.
    ASSERT_EQ(posix_spawnp(&server_, "python3", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The port file serves as the start signal. It is polled every 20 ms for at most 30 seconds,
    // on a clock that changes of the system time do not move.
    while (!fs::exists(port) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(port)) << "the local server did not start";
    // The file's text goes into the address as it is, so it must hold the port number and nothing
    // else.
    base_ = "https://127.0.0.1:" + file_text(port);
  }
  static void TearDownTestSuite() {
    // The pool threads' TLS state is freed when they end, not at exit.
    tasks::stop_pools(std::chrono::seconds(10));
    // server_ stays 0 when the setup ended before the spawn, and kill with process id 0 would
    // signal the test's own process group.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      // Collects the ended child so that it does not remain as a zombie, and makes sure it is gone
      // before its folder is removed.
      waitpid(server_, nullptr, 0);
    }
    std::error_code ec;
    // With an error code argument a failed removal is ignored instead of throwing out of the
    // teardown.
    fs::remove_all(dir_, ec);
  }

  // Set again before each test because the transport test removes one of these variables and
  // redirects another.
  void SetUp() override {
    setenv("VANTRIX_TEST_BAIDU_TRANSLATE_BASE", base_.c_str(), 1);
    setenv("VANTRIX_TEST_YOUDAO_TRANSLATE_BASE", base_.c_str(), 1);
    setenv("VANTRIX_TEST_TRANSLATE_CA", (dir_ / "ca.pem").c_str(), 1);
  }

  // One JSON line per request the server received.
  static std::vector<json> journal() {
    std::vector<json> out;
    std::istringstream in(file_text(dir_ / "journal"));
    // The file is read anew on each call, so a count taken earlier can be compared with a later
    // one. A line that is not complete JSON would throw.
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  static std::string picture() {
    std::string px(64 * 32 * 4, '\x40');
    return *platform::encode_png(px, 64, 32, platform::PixelLayout::Rgba);
  }

  TempHome home;
  static inline fs::path dir_;
  static inline std::string base_;
  static inline pid_t server_ = 0;
};

// Stores the service and the same key and secret for both providers. The key doubles as the
// scenario name: the local server chooses its answer by it, for example "empty" or "http500". A
// fatal assertion in here leaves only this function, not the calling test.
void configure(const std::string& provider, const std::string& key) {
  ASSERT_EQ(settings::update_settings([&](settings::Settings& s) {
              s.translate_provider = provider;
              s.youdao_app_key = s.baidu_app_id = key;
              s.youdao_app_secret = s.baidu_app_secret = kSecret;
            }),
            kOk);
}

}  // namespace

TEST_F(LocalServices, BaiduRequestIsSignedAndItsAnswerRead) {
  const std::string png = picture();
  auto r = baidu_picture_translate(png, "auto", "zh", "ok", kSecret);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->img_w, 64u);
  EXPECT_EQ(r->img_h, 32u);
  // The picture text must arrive exactly as the service sent it, without being decoded.
  EXPECT_EQ(r->fused_image_base64, "UElDVFVSRQ==");
  ASSERT_EQ(r->regions.size(), 2u);
  EXPECT_EQ(r->regions[0], (TranslateRegion{10, 20, 300, 40, "Hello", "你好", ""}));
  EXPECT_EQ(r->regions[1], (TranslateRegion{0, 0, 0, 0, "x", "y", ""}));  // eight numbers: no box
  auto seen = journal().back();
  EXPECT_TRUE(seen["problem"].is_null()) << seen.dump();
  EXPECT_EQ(seen["seen"]["from"], "auto");
  EXPECT_EQ(seen["seen"]["to"], "zh");
  EXPECT_EQ(seen["seen"]["image_md5"], digest::md5_hex(png));  // a small picture goes as it came
}

TEST_F(LocalServices, YoudaoRequestIsSignedAndItsAnswerKeptAsText) {
  auto r = youdao_ocr_translate(picture(), "en", "ja", "ok", kSecret);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->fused_image_base64, "UkVOREVS");  // an empty render_image is passed over
  ASSERT_EQ(r->regions.size(), 1u);
  // Markup in the translation is kept as plain text; nothing is stripped or escaped at this level.
  EXPECT_EQ(r->regions[0], (TranslateRegion{5, 6, 70, 80, "Hello", "<b>Hi</b>", ""}));
  auto seen = journal().back();
  EXPECT_TRUE(seen["problem"].is_null()) << seen.dump();
  EXPECT_EQ(seen["seen"]["to"], "ja");
}

// Every outcome through the page command; the service's counter moves on success only.
TEST_F(LocalServices, CommandAnswersEachOutcomeAndCountsOnlySuccesses) {
  struct Case {
    const char* provider;
    const char* scenario;
    std::string want;  // "" for a success; else the error text, or its start when it ends in "…"
  };
  const Case cases[] = {
      {"baidu_v2", "ok", ""},
      {"baidu_v1", "ok", ""},
      {"youdao", "ok", ""},
      {"baidu_v2", "empty", "OCR_NO_TEXT:所选区域未识别到文字"},
      {"youdao", "empty", "OCR_NO_TEXT:所选区域未识别到文字"},
      {"baidu_v1", "err", "TRANSLATE_API_ERROR:百度错误码 52003 UNAUTHORIZED USER"},
      {"youdao", "err", "TRANSLATE_API_ERROR:有道错误码 0108"},
      {"baidu_v2", "http500", "百度响应错误: HTTP status 500 for url (" + base_ + "/api/trans/sdk/picture)"},
      {"youdao", "http500", "有道响应错误: HTTP status 500 for url (" + base_ + "/ocrtransapi)"},
      {"baidu_v2", "notjson", "解析百度响应失败: …"},
      {"youdao", "notjson", "解析有道响应失败: …"},
  };
  const std::string b64 = base64::encode(picture());
  // Expected counters run across all cases, because the stored ones do too: configure changes only
  // the provider and the keys. After the first three cases each stands at 1, and the failures that
  // follow must leave them there.
  uint32_t want_youdao = 0, want_v2 = 0, want_v1 = 0;
  for (const auto& c : cases) {
    configure(c.provider, c.scenario);
    auto r = online_translate_image(b64);
    if (c.want.empty()) {
      ASSERT_TRUE(r) << c.provider << " " << c.scenario << ": " << r.error();
      EXPECT_FALSE((*r)["regions"].empty());
      // The conditional yields the counter variable itself, so the increment lands on the one that
      // belongs to this case's provider.
      ++(std::string(c.provider) == "youdao" ? want_youdao : std::string(c.provider) == "baidu_v1" ? want_v1 : want_v2);
    } else {
      ASSERT_FALSE(r) << c.provider << " " << c.scenario;
      if (c.want.ends_with("…")) {
        // The ellipsis takes three bytes in UTF-8, so its own size is subtracted instead of 1.
        // What follows the head is the parser's message and is not compared.
        const std::string head = c.want.substr(0, c.want.size() - std::string("…").size());
        EXPECT_EQ(r.error().rfind(head, 0), 0u) << r.error();
      } else {
        EXPECT_EQ(r.error(), c.want);
      }
    }
    const auto s = settings::load_settings();
    EXPECT_EQ(s.youdao_count, want_youdao) << c.provider << " " << c.scenario;
    EXPECT_EQ(s.baidu_v2_count, want_v2) << c.provider << " " << c.scenario;
    EXPECT_EQ(s.baidu_v1_count, want_v1) << c.provider << " " << c.scenario;
  }
  // A null problem means the server found nothing wrong with a request. The journal belongs to the
  // suite, so requests of tests that ran earlier are looked at too.
  for (const auto& entry : journal()) EXPECT_TRUE(entry["problem"].is_null()) << entry.dump();
}

TEST_F(LocalServices, EachCommandCallIsReportedWithServiceAndLanguagesOnlyWithConsent) {
  const std::string b64 = base64::encode(picture());
  {
    // The inner block ends this probe before the one without consent is made.
    TelemetryProbe probe(true);
    configure("youdao", "ok");
    ASSERT_TRUE(online_translate_image(b64));
    configure("baidu_v2", "empty");
    ASSERT_FALSE(online_translate_image(b64));
    configure("youdao", "http500");
    ASSERT_FALSE(online_translate_image(b64));
    auto features = probe.features();
    ASSERT_EQ(features.count("translate"), 1u);
    const auto& f = features["translate"];
    EXPECT_EQ(f.calls, 3u);
    EXPECT_EQ(f.successes, 1u);
    // The input size is counted in pixels, not bytes: 64 × 32 is 2048.
    EXPECT_EQ(f.max_input_px, 64u * 32u);
    // Youdao was called twice but is listed once, and the order is that of first use.
    EXPECT_EQ(f.tr_providers, (std::vector<std::string>{"youdao", "baidu_v2"}));
    EXPECT_EQ(f.tr_lang_pairs, std::vector<std::string>{"auto-en"});
    // The "empty" scenario is reported as no_text, while the HTTP failure falls under other.
    EXPECT_EQ(f.fail_reasons, (std::vector<std::string>{"no_text", "other"}));
  }
  TelemetryProbe without_consent(false);
  configure("youdao", "ok");
  ASSERT_TRUE(online_translate_image(b64));
  EXPECT_TRUE(without_consent.features().empty());
}

TEST_F(LocalServices, CommandAnswersThePageObjectAndUsesThePickedLanguages) {
  configure("youdao", "ok");
  // An empty source language for the service falls back to the general one, "fr". The target has a
  // leading space on purpose: it must reach the service untrimmed.
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.youdao_source_lang = "";
              s.translate_source_lang = "fr";
              s.youdao_target_lang = " de";
            }),
            kOk);
  auto r = online_translate_image(base64::encode(picture()));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(),
            R"({"img_w":64,"img_h":32,"regions":[{"x":5,"y":6,"w":70,"h":80,"context":"Hello","translated":"<b>Hi</b>","bg_color":""}],"fused_image_base64":"UkVOREVS"})");
  auto seen = journal().back()["seen"];
  EXPECT_EQ(seen["from"], "fr");
  EXPECT_EQ(seen["to"], " de");
}

TEST_F(LocalServices, FailuresBeforeTheNetworkMakeNoRequest) {
  // Earlier tests have already written to the journal, so only an unchanged length shows that
  // nothing was sent.
  const std::size_t before = journal().size();
  // Youdao without its secret, Baidu with only the user's id and no built-in pair to use.
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.translate_provider = "youdao";
              s.youdao_app_key = "ok";
            }),
            kOk);
  auto r = online_translate_image(base64::encode(picture()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "TRANSLATE_CREDENTIAL:有道未配置密钥，请到设置页填写");
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) {
              s.translate_provider = "baidu_v2";
              s.baidu_app_id = "ok";
            }),
            kOk);
  r = online_translate_image(base64::encode(picture()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "TRANSLATE_CREDENTIAL:百度未配置密钥，请到设置页填写");
  // Baidu still lacks its secret here, yet the error is about Base64: the picture is decoded
  // before the keys are looked at. A data URL prefix is not accepted as part of the text.
  r = online_translate_image("data:image/png;base64," + base64::encode(picture()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("base64 解码失败: ", 0), 0u) << r.error();

  // An empty secret, an empty id and an unknown service are each refused. The credential texts are
  // shorter than those of the translate command because they do not send the user to the settings
  // page.
  EXPECT_EQ(test_translate_credential("youdao", "ok", ""), Status("TRANSLATE_CREDENTIAL:有道未配置密钥"));
  EXPECT_EQ(test_translate_credential("baidu_v1", "", kSecret), Status("TRANSLATE_CREDENTIAL:百度未配置密钥"));
  EXPECT_EQ(test_translate_credential("google", "ok", kSecret), Status("未知翻译服务商: google"));
  EXPECT_EQ(journal().size(), before);
}

// Keys stored sealed under a key this user does not have (a settings file from another
// machine) are refused before the network: the sealed text is never sent as a key.
TEST_F(LocalServices, KeysThatCannotBeOpenedAreNeverSent) {
  configure("youdao", "ok");
  // The order matters: the keys are first stored under the present key file, and removing that
  // file then leaves them sealed with no way to open them.
  fs::remove(home.data() / settings::kCredentialsKeyFile);
  const std::size_t before = journal().size();
  const std::string b64 = base64::encode(picture());
  // The mask stands for "the stored value", so passing it makes the credential test fall back on
  // the keys that cannot be opened.
  const std::string mask(settings::kSecretMask);
  struct Case {
    const char* provider;
    std::string translate_error;
    std::string test_error;
  };
  const Case cases[] = {
      {"youdao", "TRANSLATE_CREDENTIAL:有道密钥无法解密，请到设置页重新填写", "TRANSLATE_CREDENTIAL:有道密钥无法解密，请重新填写"},
      {"baidu_v2", "TRANSLATE_CREDENTIAL:百度密钥无法解密，请到设置页重新填写", "TRANSLATE_CREDENTIAL:百度密钥无法解密，请重新填写"},
      {"baidu_v1", "TRANSLATE_CREDENTIAL:百度密钥无法解密，请到设置页重新填写", "TRANSLATE_CREDENTIAL:百度密钥无法解密，请重新填写"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    // Only the provider changes. Calling configure here would store the keys anew and undo the
    // state this test depends on.
    ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.translate_provider = c.provider; }), kOk);
    auto r = online_translate_image(b64);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.translate_error);
    // The credential test takes "baidu" as a service name, and both Baidu versions share one id
    // and secret.
    const std::string service = std::string(c.provider) == "youdao" ? "youdao" : "baidu";
    EXPECT_EQ(test_translate_credential(service, mask, mask), Status(c.test_error));
    // A typed id does not help when the secret is still the masked one; a single unreadable half
    // is enough for refusal.
    EXPECT_EQ(test_translate_credential(service, "ok", mask), Status(c.test_error));
  }
  EXPECT_EQ(journal().size(), before);
  const auto s = settings::load_settings();
  EXPECT_EQ(s.youdao_count + s.baidu_v2_count + s.baidu_v1_count, 0u);
}

TEST_F(LocalServices, CredentialTestSendsTheSampleWithTheGivenKeysOnly) {
  EXPECT_EQ(test_translate_credential("baidu", "ok", kSecret), kOk);
  EXPECT_EQ(test_translate_credential("youdao", "empty", kSecret), kOk);  // no text found is still accepted keys
  EXPECT_EQ(test_translate_credential("baidu_v2", "err", kSecret),
            Status("TRANSLATE_API_ERROR:百度错误码 52003 UNAUTHORIZED USER"));
  // The id is accepted but the signature does not match, so the server answers 418, which shows
  // that the given secret really enters the signature.
  EXPECT_EQ(test_translate_credential("youdao", "ok", "wrong-secret"),
            Status("有道响应错误: HTTP status 418 for url (" + base_ + "/ocrtransapi)"));
  // Testing keys leaves no trace in the settings: even the accepted calls are not counted, and the
  // given id is not saved.
  const auto s = settings::load_settings();
  EXPECT_EQ(s.youdao_count + s.baidu_v2_count + s.baidu_v1_count, 0u);
  EXPECT_EQ(s.baidu_app_id, "");
}

TEST_F(LocalServices, TransportFailuresAndUntrustedCertificatesAreSendErrors) {
  unsetenv("VANTRIX_TEST_TRANSLATE_CA");  // the system's authorities do not know the test's
  auto r = baidu_picture_translate(picture(), "auto", "en", "ok", kSecret);
  ASSERT_FALSE(r);
  // Only the prefix is compared, since the rest is the transport layer's own wording.
  EXPECT_EQ(r.error().rfind("百度请求失败: ", 0), 0u) << r.error();
  // Points at a local port where no server is expected, so the connection itself fails before any
  // HTTP exchange.
  setenv("VANTRIX_TEST_YOUDAO_TRANSLATE_BASE", "https://127.0.0.1:1", 1);
  r = youdao_ocr_translate(picture(), "auto", "en", "ok", kSecret);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("有道请求失败: ", 0), 0u) << r.error();
}
