#pragma once
// The commands that take raw request bytes instead of JSON arguments: an RGBA picture sized
// by two headers, and a PNG file.
#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/call.h"
#include "common/result.h"

namespace bridge {

// The largest request body the raw transport accepts. It bounds every raw picture too: a
// picture must fit in the body that carries it.
inline constexpr uint64_t kMaxRawBodyBytes = uint64_t{1} << 30;

struct RgbaPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string_view pixels;  // width × height × 4 bytes, rows top-down, no padding
};

// Checks a call that carries an RGBA picture ("set_clipboard_image_raw", "encode_webp"): raw
// body, the "x-img-w" and "x-img-h" headers, and enough bytes for the picture. The view
// points into the call's body.
Result<RgbaPicture> read_rgba_body(const Call& call);

// Checks a "save_pending_capture" call: a raw, non-empty body. The view points into it.
Result<std::string_view> read_png_body(const Call& call);

// A header value as the raw commands accept it: visible ASCII (or tab) that is an unsigned
// 32-bit decimal number with an optional leading "+".
std::optional<uint32_t> parse_size_header(std::string_view value);

}  // namespace bridge
