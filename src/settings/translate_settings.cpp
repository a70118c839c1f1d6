/*
 * Validates a provider name, then changes the matching settings fields through update_settings, or
 * reads the counters for the statistics answer. The setters return kOk or an error text: an
 * unknown name is refused before anything is stored, and a failed save is passed on unchanged. The
 * provider and language setters log success only after the save went through.
 */
#include "settings/translate_settings.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "settings/secrets.h"
#include "settings/settings_file.h"

namespace settings {
namespace {

bool is_baidu_family(const std::string& p) { return p == "baidu" || p == "baidu_v1" || p == "baidu_v2"; }

// Adds in 64 bits, where two 32-bit values cannot overflow, then caps: 4294967295 + 1 gives
// 4294967295.
uint32_t add_saturating(uint32_t a, uint32_t b) {
  const uint64_t sum = uint64_t{a} + b;
  return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

}  // namespace

std::string unknown_provider_text(const std::string& provider) {
  return fmt::format("未知翻译服务商: {}", provider);
}

Status set_translate_provider(const std::string& provider) {
  // Plain "baidu" is refused here although the other two setters take it, as a switch must name
  // one variant.
  if (provider != "youdao" && provider != "baidu_v2" && provider != "baidu_v1") {
    spdlog::warn("[翻译] 切换服务商失败：未知服务商 provider={}", provider);
    return unknown_provider_text(provider);
  }
  if (auto err = update_settings([&](Settings& s) { s.translate_provider = provider; })) return err;
  spdlog::info("[翻译] 切换服务商 = {}", provider);
  return kOk;
}

Status set_translate_langs(const std::string& provider, const std::string& source, const std::string& target) {
  const bool youdao = provider == "youdao";
  if (!youdao && !is_baidu_family(provider)) {
    spdlog::warn("[翻译] 保存语言失败：未知服务商 provider={}", provider);
    return unknown_provider_text(provider);
  }
  // Both codes change in one update, so a failed save cannot come between source and target.
  auto err = update_settings([&](Settings& s) {
    (youdao ? s.youdao_source_lang : s.baidu_source_lang) = source;
    (youdao ? s.youdao_target_lang : s.baidu_target_lang) = target;
  });
  if (err) return err;
  spdlog::info("[翻译] 保存语言：provider={} source={} target={}", provider, source, target);
  return kOk;
}

Status set_translate_credentials(const std::string& provider, const std::string& app_key, const std::string& app_secret) {
  // Unlike the other setters this one writes no log line, even for a refusal.
  if (provider != "youdao" && provider != "baidu") return unknown_provider_text(provider);
  const bool youdao = provider == "youdao";
  return update_settings([&](Settings& s) {
    std::string& key = youdao ? s.youdao_app_key : s.baidu_app_id;
    std::string& secret = youdao ? s.youdao_app_secret : s.baidu_app_secret;
    // The stored value goes in as the fallback and is read inside the update, so a mask resolves
    // to the credential held at that moment.
    key = resolve_secret(app_key, key);
    secret = resolve_secret(app_secret, secret);
  });
}

nlohmann::ordered_json get_translate_stats() {
  const Settings s = load_settings();
  nlohmann::ordered_json out;
  out["youdao"] = s.youdao_count;
  out["baidu_v2"] = s.baidu_v2_count;
  out["baidu_v1"] = s.baidu_v1_count;
  // Capping after each addition keeps the total at the maximum once it is reached.
  out["total"] = add_saturating(add_saturating(s.youdao_count, s.baidu_v2_count), s.baidu_v1_count);
  out["limit"] = 0;
  out["unlimited"] = true;
  return out;
}

}  // namespace settings
