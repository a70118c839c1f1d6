/*
 * Decides whether a downloaded package may be installed: verify_signed_package first has
 * verify_signature check the digest list against the Ed25519 key, and only then parses that list
 * and compares the package's digest with its entry. Both return nothing on acceptance and a
 * refusal text otherwise. update_public_key supplies the Base64 key.
 */
#include "updater/signature.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <memory>

#include "common/base64.h"
#include "updater/build_config.h"
#include "updater/checksums.h"

namespace updater {

std::string update_public_key() {
#if VANTRIX_UPDATER_TEST_OVERRIDES
  // A variable set to an empty string still wins, so a test can act as a build without a key.
  if (const char* v = std::getenv("VANTRIX_TEST_UPDATE_PUBLIC_KEY")) return v;
#endif
  return build_config::kUpdatePublicKey;
}

Status verify_signature(std::string_view list, std::string_view signature, std::string_view public_key_b64) {
  if (public_key_b64.empty()) return std::string(kSigningKeyMissing);
  auto raw = base64::decode(public_key_b64);
  // An Ed25519 public key has 32 bytes and a signature 64; other sizes are refused before OpenSSL
  // sees them.
  if (!raw || raw->size() != 32 || signature.size() != 64) return std::string(kSignatureInvalid);
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->data()),
                                  raw->size()),
      EVP_PKEY_free);
  if (!key) return std::string(kSignatureInvalid);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 hashes internally, so the digest argument has to be null.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return std::string(kSignatureInvalid);
  }
  const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                  reinterpret_cast<const unsigned char*>(list.data()), list.size());
  // The call can also return 0 or a negative value, so anything but 1 refuses.
  if (ok != 1) return std::string(kSignatureInvalid);
  return std::nullopt;
}

Status verify_signed_package(const std::string* list, const std::string* signature, const std::string& package_name,
                             const std::string& package_sha256, std::string_view public_key_b64) {
  if (public_key_b64.empty()) return std::string(kSigningKeyMissing);
  if (!list || !signature) return std::string(kSignatureMissing);
  if (auto err = verify_signature(*list, *signature, public_key_b64)) return err;
  const auto sums = parse_checksums(*list);
  auto it = sums.find(package_name);
  std::string mine = package_sha256;
  for (char& c : mine) if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
  if (it == sums.end() || it->second != mine) return std::string(kSignedDigestMismatch);
  return std::nullopt;
}

}  // namespace updater
