#pragma once
// Downloaded code is installed only on the word of the release's signing key: the digest
// list ("checksums.txt") carries a detached Ed25519 signature ("checksums.txt.sig", the 64
// raw signature bytes over the list's exact bytes). The public key is a build setting.
#include <string>
#include <string_view>

#include "common/result.h"

namespace updater {

inline constexpr const char* kSigningKeyMissing = "本构建未配置更新签名公钥，不能安装更新（检查与下载不受影响）";
inline constexpr const char* kSignatureMissing = "更新校验和缺少签名，已拒绝安装";
inline constexpr const char* kSignatureInvalid = "更新校验和签名无效，已拒绝安装";
inline constexpr const char* kSignedDigestMismatch = "更新包与已签名的校验和不符，已拒绝安装";

// The key this build trusts: the Base64 of the 32 raw public-key bytes; empty when none.
std::string update_public_key();

// Checks `signature` over `list` with `public_key_b64`; kSigningKeyMissing for an empty key,
// kSignatureInvalid for a key that is not one or a signature that does not verify.
Status verify_signature(std::string_view list, std::string_view signature, std::string_view public_key_b64);

// The whole decision: the list and its signature as stored beside the package (either may
// be missing), the package's name and its digest. The signed list must name that digest.
Status verify_signed_package(const std::string* list, const std::string* signature, const std::string& package_name,
                             const std::string& package_sha256, std::string_view public_key_b64);

}  // namespace updater
