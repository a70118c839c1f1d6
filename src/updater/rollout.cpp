/*
 * Maps an id to a repeatable bucket from 0 to 99; digest bytes 0x12 0x34 give 4660, hence 60.
 */
#include "updater/rollout.h"

#include <openssl/sha.h>

namespace updater {

uint32_t rollout_bucket(std::string_view id) {
  if (id.empty()) return 0;
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(id.data()), id.size(), d);
  return ((uint32_t(d[0]) << 8) | d[1]) % 100;
}

}  // namespace updater
