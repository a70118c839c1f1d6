#pragma once
// Youdao OCR translation: one URL-encoded POST signed with the version-3 SHA-256 signature.
#include <string>
#include <string_view>

#include "common/result.h"
#include "online_translate/types.h"

namespace online_translate {

// `q` itself up to 20 characters, else its first 10, its length and its last 10.
std::string youdao_sign_input(std::string_view q);

// SHA-256 of app key, signing input, salt, curtime and the secret, joined.
std::string youdao_sign(const std::string& app_key, std::string_view q, const std::string& salt,
                        const std::string& curtime, const std::string& secret);

// Blocks for up to the request's time-out; the secret enters only the signature.
Result<TranslateResult> youdao_ocr_translate(std::string picture, const std::string& from, const std::string& to,
                                             const std::string& app_key, const std::string& secret);

}  // namespace online_translate
