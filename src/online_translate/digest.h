#pragma once
// Lowercase hexadecimal digests for the services' request signatures.
#include <string>
#include <string_view>

namespace online_translate::digest {

std::string md5_hex(std::string_view data);
std::string sha256_hex(std::string_view data);

}  // namespace online_translate::digest
