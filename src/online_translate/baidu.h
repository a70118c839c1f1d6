#pragma once
// Baidu picture translation ("paste" mode): one multipart POST signed with MD5.
#include <string>

#include "common/result.h"
#include "online_translate/types.h"

namespace online_translate {

// MD5 of app id, the picture's MD5, salt, "APICUID", "mac" and the secret, joined.
std::string baidu_sign(const std::string& app_id, const std::string& picture_md5, const std::string& salt,
                       const std::string& secret);

// Blocks for up to the request's time-out; the secret enters only the signature.
Result<TranslateResult> baidu_picture_translate(std::string picture, const std::string& from, const std::string& to,
                                                const std::string& app_id, const std::string& secret);

}  // namespace online_translate
