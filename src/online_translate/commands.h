#pragma once
// The page commands of online picture translation: translating a selection with the
// service the settings choose, and testing a pair of keys with the built-in picture.
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "online_translate/types.h"

namespace online_translate {

// `preferred` unless empty, else `generic` unless empty, else `fallback`. Nothing trimmed.
std::string pick_lang(const std::string& preferred, const std::string& generic, const std::string& fallback);

// Everything the blocking work needs, resolved from the settings on the calling thread.
struct TranslateRequest {
  std::string png_base64;
  std::string provider;
  std::string source;
  std::string target;
  std::string baidu_app_id;
  std::string baidu_secret;
  std::string youdao_app_key;
  std::string youdao_secret;
};

// The request the current settings describe for one picture.
TranslateRequest request_from_settings(std::string png_base64);

// On the blocking pool: decode, choose the service, run its request.
Result<TranslateResult> translate_blocking(TranslateRequest req);

// `online_translate_image`: the page's answer object, or an error text; a success raises
// the service's counter in the settings.
Result<nlohmann::ordered_json> online_translate_image(std::string png_base64);

// The credential test's work: the sample through the named service with exactly these keys.
Status test_blocking(const std::string& provider, const std::string& key, const std::string& secret,
                     std::string picture);

// `test_translate_credential`. A key or secret that is the pages' mask means the stored one.
Status test_translate_credential(const std::string& provider, std::string key, std::string secret);

}  // namespace online_translate
