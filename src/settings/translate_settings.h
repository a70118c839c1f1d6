#pragma once
// The settings side of online picture translation: the chosen service, the language pair and
// the credentials of each service, and the count of successful translations.
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace settings {

// "youdao", "baidu_v2" or "baidu_v1"; anything else is refused.
Status set_translate_provider(const std::string& provider);

// "youdao" sets the Youdao pair; "baidu", "baidu_v1" and "baidu_v2" the one Baidu pair.
// Codes are stored exactly as received.
Status set_translate_langs(const std::string& provider, const std::string& source, const std::string& target);

// "youdao" or "baidu" (the one pair both Baidu variants share). The mask that pages see in
// place of a stored credential keeps that credential. Nothing of it is logged.
Status set_translate_credentials(const std::string& provider, const std::string& app_key, const std::string& app_secret);

// {"youdao", "baidu_v2", "baidu_v1", "total", "limit", "unlimited"} in this order.
nlohmann::ordered_json get_translate_stats();

// The answer every command gives for a service name it does not take.
std::string unknown_provider_text(const std::string& provider);

}  // namespace settings
