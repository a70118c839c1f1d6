/*
 * Checks raw request bodies before a command uses them and answers views instead of copies, so the
 * Call must outlive what the readers return. The picture reader finds its two size headers, parses
 * them strictly and then compares the size they claim with the bytes that came.
 */
#include "bridge/raw_body.h"

#include <fmt/format.h>

#include <strings.h>

namespace bridge {
namespace {

// Takes the decimal digits from the lowest up and puts each in front; zero needs its own answer
// because the loop would leave the text empty.
std::string u128_text(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

}  // namespace

// Names match without regard to ASCII case and the first match wins. The pointer is into headers,
// valid only while they are.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [k, v] : headers) {
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return &v;
  }
  return nullptr;
}

std::optional<uint32_t> parse_size_header(std::string_view value) {
  for (char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return std::nullopt;
  }
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so n stays below 2^32 before the next step and the 64-bit sum
    // cannot overflow: "4294967295" passes, "4294967296" is refused at its last digit.
    if (n > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(n);
}

Result<RgbaPicture> read_rgba_body(const Call& call) {
  const auto* raw = std::get_if<RawBytes>(&call.body);
  if (!raw) return Error{fmt::format("{} 需要二进制请求体(裸 RGBA)", call.name)};
  uint32_t size[2] = {0, 0};
  const char* names[2] = {"x-img-w", "x-img-h"};
  for (int i = 0; i < 2; ++i) {
    const std::string* v = find_header(call.headers, names[i]);
    auto n = v ? parse_size_header(*v) : std::nullopt;
    if (!n) return Error{fmt::format("缺少或非法的 header {}", names[i])};
    size[i] = *n;
  }
  const uint32_t w = size[0], h = size[1];
  if (w == 0 || h == 0) return Error{fmt::format("非法图像尺寸 {}×{}", w, h)};
  // w × h × 4 can exceed 64 bits for two u32 sizes; count it in 128 bits so that a tiny
  // body with huge sizes is refused instead of wrapping around to a small number.
  const unsigned __int128 need = static_cast<unsigned __int128>(w) * h * 4;
  if (need > raw->bytes.size()) {
    return Error{fmt::format("RGBA 字节数不足: 收到 {} 字节，{}×{} 需要 {} 字节", raw->bytes.size(), w, h,
                             u128_text(need))};
  }
  // Extra bytes are allowed but cut off: 2×3 needs 24 bytes, so a body of 30 yields its first 24.
  // The cast loses nothing, as need is at most the body's size here.
  return RgbaPicture{w, h, std::string_view(raw->bytes).substr(0, static_cast<size_t>(need))};
}

Result<std::string_view> read_png_body(const Call& call) {
  const auto* raw = std::get_if<RawBytes>(&call.body);
  if (!raw) return Error{"save_pending_capture 需要二进制请求体(裸 PNG)"};
  if (raw->bytes.empty()) return Error{"save_pending_capture 收到空 PNG"};
  return std::string_view(raw->bytes);
}

}  // namespace bridge
