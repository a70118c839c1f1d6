#include "device_id/device_id.h"

#include <openssl/sha.h>

#include "common/base64.h"
#include "common/unicode_space.h"
#include "platform/machine_id.h"

namespace device_id {
namespace {

std::string sha256(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace

std::string device_id_from(std::string_view machine_id) {
  const std::string_view trimmed = unicode_space::trim(machine_id);
  if (trimmed.empty()) return {};
  std::string input(kMachineIdPrefix);
  input += trimmed;
  return base64::encode_url_unpadded(sha256(input));
}

std::string device_id() { return device_id_from(platform::machine_guid()); }

}  // namespace device_id
