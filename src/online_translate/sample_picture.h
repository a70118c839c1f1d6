#pragma once
// The built-in picture of the credential test.
#include <string_view>

namespace online_translate {

std::string_view sample_picture_base64();

}  // namespace online_translate
