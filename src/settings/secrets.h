#pragma once
// Credentials in the settings file are never kept in the clear: each non-empty value is
// sealed with AES-256-GCM under a per-user key that lives in its own 0600 file in the local
// data folder (not beside the settings, so that copying "settings.json" alone leaks nothing).
#include <array>
#include <string>
#include <string_view>

#include "common/result.h"
#include "settings/settings.h"

namespace settings {

// The key's file name inside the local data folder.
inline constexpr const char* kCredentialsKeyFile = "credentials.key";

// The five fields that hold credentials.
inline constexpr std::array<std::string Settings::*, 5> kCredentialFields = {
    &Settings::youdao_app_key, &Settings::youdao_app_secret, &Settings::baidu_app_id,
    &Settings::baidu_app_secret, &Settings::update_proxy_pass};
inline constexpr std::array<const char*, 5> kCredentialKeys = {
    "youdao_app_key", "youdao_app_secret", "baidu_app_id", "baidu_app_secret", "update_proxy_pass"};

// Marks a sealed value inside its JSON string, so that a plain value of an older file is
// still accepted as it is.
inline constexpr std::string_view kSealedPrefix = "vxsec1:";

// What pages see in place of a stored credential. A setter that receives this text back
// keeps the stored value.
inline constexpr std::string_view kSecretMask = "********";

Result<std::string> seal_secret(std::string_view plain);
// A plain (older) value is answered unchanged; a sealed one that cannot be opened (another
// user's file, a lost key) is an error.
Result<std::string> open_secret(std::string_view stored);

// Whether `stored` has the form seal_secret gives. Loading leaves a sealed value it cannot
// open in the record as it is, and saving writes such a value back unchanged: a key that
// is unusable for a while (wrong mode, unreadable, a full or read-only disk) must not cost
// the user a credential, and a value nobody could read is never replaced by another.
bool is_sealed(std::string_view stored);

// The value a setter should store when a page sends `incoming` for a credential.
std::string resolve_secret(std::string_view incoming, const std::string& stored);

}  // namespace settings
