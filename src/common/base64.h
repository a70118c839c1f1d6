#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding), the one codec of the program.
#include <string>
#include <string_view>

#include "common/result.h"

namespace base64 {

std::string encode(std::string_view bytes);

// The URL-safe alphabet ("-" and "_" for "+" and "/") without "=" padding (RFC 4648 §5),
// for identifiers that travel in addresses and file names.
std::string encode_url_unpadded(std::string_view bytes);

// Strict: only the canonical encoding is accepted (no white space, no missing or extra
// padding, no stray bits before the padding); anything else is refused with the reason.
Result<std::string> decode(std::string_view text);

}  // namespace base64
