/*
 * Runs the two page commands for online translation. A translation gathers provider, languages and
 * keys from the settings, does the decoding and network work on the blocking pool, reports the run
 * to telemetry and raises a usage counter on success. A credential test sends the built-in picture
 * through the same service functions with the keys it is given. In both, missing or still sealed
 * keys are turned away before a request is made.
 */
#include "online_translate/commands.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <fmt/format.h>

#include "common/base64.h"
#include "common/png_pixels.h"
#include "online_translate/baidu.h"
#include "online_translate/build_config.h"
#include "online_translate/sample_picture.h"
#include "online_translate/youdao.h"
#include "settings/secrets.h"
#include "settings/settings_file.h"
#include "settings/translate_settings.h"
#include "tasks/blocking_call.h"
#include "telemetry_vps/reports.h"

namespace online_translate {
namespace {

// These texts begin with a code and a colon, ahead of the message for the user; keep that form
// when adding one.
constexpr const char* kYoudaoMissing = "TRANSLATE_CREDENTIAL:有道未配置密钥，请到设置页填写";
constexpr const char* kBaiduMissing = "TRANSLATE_CREDENTIAL:百度未配置密钥，请到设置页填写";
constexpr const char* kNoText = "OCR_NO_TEXT:所选区域未识别到文字";
constexpr const char* kYoudaoSealed = "TRANSLATE_CREDENTIAL:有道密钥无法解密，请到设置页重新填写";
constexpr const char* kBaiduSealed = "TRANSLATE_CREDENTIAL:百度密钥无法解密，请到设置页重新填写";

// A stored key that stayed sealed (its file came from another machine or user, or this
// user's key file is unusable) is no key: sent, the sealed text would go out as the key
// and sign the request as the secret.
bool still_sealed(const std::string& key, const std::string& secret) {
  return settings::is_sealed(key) || settings::is_sealed(secret);
}

// The plain name "baidu" is not a variant here; test_blocking accepts it separately.
bool is_baidu_variant(const std::string& p) { return p == "baidu_v2" || p == "baidu_v1"; }

// Stops at the maximum, because one more increment would wrap the count to 0.
void raise(uint32_t& counter) {
  if (counter != UINT32_MAX) ++counter;
}

}  // namespace

// For example, an empty preferred with generic "ja" gives "ja", and two empty values give the
// fallback.
std::string pick_lang(const std::string& preferred, const std::string& generic, const std::string& fallback) {
  if (!preferred.empty()) return preferred;
  if (!generic.empty()) return generic;
  return fallback;
}

TranslateRequest request_from_settings(std::string png_base64) {
  const settings::Settings s = settings::load_settings();
  TranslateRequest r;
  r.png_base64 = std::move(png_base64);
  r.provider = s.translate_provider;
  r.youdao_app_key = s.youdao_app_key;
  r.youdao_secret = s.youdao_app_secret;
  // The build's own pair stands in only as a pair: a user's id is never signed with the
  // build's key, nor the build's id with a user's key.
  if (s.baidu_app_id.empty() && s.baidu_app_secret.empty()) {
    r.baidu_app_id = build_config::kBaiduDefaultAppId;
    r.baidu_secret = build_config::kBaiduDefaultSecret;
  } else {
    // A user who filled in only one of the two fields lands here as well; the empty one then makes
    // translate_blocking answer kBaiduMissing.
    r.baidu_app_id = s.baidu_app_id;
    r.baidu_secret = s.baidu_app_secret;
  }
  const bool baidu = is_baidu_variant(r.provider);
  // The chosen service's own language wins over the general one. Both services share the final
  // defaults, "auto" as source and "en" as target.
  r.source = pick_lang(baidu ? s.baidu_source_lang : s.youdao_source_lang, s.translate_source_lang, "auto");
  r.target = pick_lang(baidu ? s.baidu_target_lang : s.youdao_target_lang, s.translate_target_lang, "en");
  return r;
}

// Keys are tested for being empty before being sealed, so each case gets its own message. A
// provider that is no Baidu variant takes the Youdao path, including a name that is not known.
Result<TranslateResult> translate_blocking(TranslateRequest req) {
  auto bytes = base64::decode(req.png_base64);
  if (!bytes) return Error{fmt::format("base64 解码失败: {}", bytes.error())};
  if (is_baidu_variant(req.provider)) {
    // A build without its own pair and a user without one: nothing to sign with.
    if (req.baidu_app_id.empty() || req.baidu_secret.empty()) return Error{kBaiduMissing};
    if (still_sealed(req.baidu_app_id, req.baidu_secret)) return Error{kBaiduSealed};
    return baidu_picture_translate(std::move(*bytes), req.source, req.target, req.baidu_app_id, req.baidu_secret);
  }
  if (req.youdao_app_key.empty() || req.youdao_secret.empty()) return Error{kYoudaoMissing};
  if (still_sealed(req.youdao_app_key, req.youdao_secret)) return Error{kYoudaoSealed};
  return youdao_ocr_translate(std::move(*bytes), req.source, req.target, req.youdao_app_key, req.youdao_secret);
}

Result<nlohmann::ordered_json> online_translate_image(std::string png_base64) {
  TranslateRequest req = request_from_settings(std::move(png_base64));
  // Copied because req is moved into the task below, while the counter update still needs the
  // provider afterwards.
  const std::string provider = req.provider;
  // Built before the task starts, so that the start time covers the whole run and the pixel count
  // is read while req still owns the Base64 text.
  telemetry_vps::FeatureRun run{"translate", std::chrono::steady_clock::now(), base64::base64_png_pixels(req.png_base64),
                                {{"tr_provider", provider}, {"tr_lang_pair", fmt::format("{}-{}", req.source, req.target)}}};
  // The lambda is mutable so that it can move the request, with its large picture text, on into
  // translate_blocking.
  auto done = tasks::call_blocking<Result<TranslateResult>>(
      [req = std::move(req)]() mutable { return translate_blocking(std::move(req)); });
  // Two layers of failure: `done` tells whether the task itself ran through, and the Result inside
  // it tells how the translation went.
  if (!done) return Error{fmt::format("翻译任务异常: {}", done.error())};
  Result<TranslateResult>& result = *done;
  // A result with no regions but with a fused picture still counts as a success; only when both
  // are empty was nothing recognised.
  const bool no_text = result && result->regions.empty() && result->fused_image_base64.empty();
  if (no_text) run.fail_reason = "no_text";
  // Reported ahead of the returns below, so failed and textless runs are recorded too. The no-text
  // case comes first because `result` itself holds a value then.
  telemetry_vps::report_feature_run(run, no_text ? Status(kNoText) : result ? kOk : Status(result.error()));
  if (!result) return Error{result.error()};
  if (no_text) return Error{kNoText};
  // A counter that cannot be saved costs the user nothing: the translation is still answered.
  (void)settings::update_settings([&](settings::Settings& s) {
    // Names other than the two Baidu variants count for Youdao, matching the path
    // translate_blocking takes for them.
    raise(provider == "baidu_v2"   ? s.baidu_v2_count
          : provider == "baidu_v1" ? s.baidu_v1_count
                                   : s.youdao_count);
  });
  return to_json(*result);
}

Status test_blocking(const std::string& provider, const std::string& key, const std::string& secret,
                     std::string picture) {
  // Only a starting value: each branch that reaches the check below has assigned a real result.
  Result<TranslateResult> r = Error{};
  if (provider == "baidu" || is_baidu_variant(provider)) {
    if (key.empty() || secret.empty()) return "TRANSLATE_CREDENTIAL:百度未配置密钥";
    if (still_sealed(key, secret)) return "TRANSLATE_CREDENTIAL:百度密钥无法解密，请重新填写";
    r = baidu_picture_translate(std::move(picture), "auto", "en", key, secret);
  } else if (provider == "youdao") {
    if (key.empty() || secret.empty()) return "TRANSLATE_CREDENTIAL:有道未配置密钥";
    if (still_sealed(key, secret)) return "TRANSLATE_CREDENTIAL:有道密钥无法解密，请重新填写";
    r = youdao_ocr_translate(std::move(picture), "auto", "en", key, secret);
  } else {
    // Unlike translate_blocking, a test does not fall back to Youdao for a name it does not know.
    return settings::unknown_provider_text(provider);
  }
  // Only the exchange is judged; an answer without regions or picture still passes the test.
  if (!r) return r.error();
  return kOk;
}

Status test_translate_credential(const std::string& provider, std::string key, std::string secret) {
  // Pages only ever hold the mask of a stored credential; sent back, it stands for that one.
  if (key == settings::kSecretMask || secret == settings::kSecretMask) {
    const settings::Settings s = settings::load_settings();
    // Any other name reads the Baidu pair here; an unknown one is still refused later by
    // test_blocking.
    const bool youdao = provider == "youdao";
    // Key and secret are resolved separately, so a newly typed secret can be tested together with
    // the stored key behind the mask.
    key = settings::resolve_secret(key, youdao ? s.youdao_app_key : s.baidu_app_id);
    secret = settings::resolve_secret(secret, youdao ? s.youdao_app_secret : s.baidu_app_secret);
  }
  auto picture = base64::decode(sample_picture_base64());
  if (!picture) return fmt::format("解码测试图失败: {}", picture.error());
  // The task captures its own copies of the strings and takes over the picture's bytes, so it
  // holds no references to this function's variables.
  auto done = tasks::call_blocking<Status>([provider, key, secret, bytes = std::move(*picture)]() mutable {
    return test_blocking(provider, key, secret, std::move(bytes));
  });
  if (!done) return fmt::format("测试任务异常: {}", done.error());
  return *done;
}

}  // namespace online_translate
