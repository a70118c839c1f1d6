/*
 * Computes MD5 and SHA-256 digests with OpenSSL and spells them as lowercase hexadecimal, two
 * digits for each byte.
 */
#include "online_translate/digest.h"

#include <openssl/evp.h>

namespace online_translate::digest {
namespace {

std::string hex_digest(const EVP_MD* md, std::string_view data) {
  // Sized for the largest digest OpenSSL offers; len receives the length of the one chosen.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0xAF becomes "af".
    hex += kHex[out[i] >> 4];
    hex += kHex[out[i] & 15];
  }
  return hex;
}

}  // namespace

std::string md5_hex(std::string_view data) { return hex_digest(EVP_md5(), data); }
std::string sha256_hex(std::string_view data) { return hex_digest(EVP_sha256(), data); }

}  // namespace online_translate::digest
