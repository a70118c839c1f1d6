/*
 * Holds the steps shared by the translation services' requests and answers. Before a request, a
 * picture is checked and shrunk if its Base64 form would be too long, and a salt is made.
 * Afterwards the answer is parsed with a depth limit, and small readers pick out fields without
 * throwing on missing or wrongly typed members. The log helpers work on copies of the answer, so
 * the caller's JSON stays as it was.
 */
#include "online_translate/request_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "common/bounded_json.h"
#include "common/unicode_space.h"
#include "platform/picture_codec.h"
#include "platform/picture_scale.h"
#include "platform/png_encode.h"

namespace online_translate {
namespace {

using nlohmann::json;

// Rounds down and stays within 1 to UINT32_MAX, so that a very thin picture keeps at least one
// pixel and the cast stays in range.
uint32_t clamp_box(double v) {
  if (!(v >= 1.0)) return 1;  // also catches NaN
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(std::floor(v));
}

uint32_t round_side(double v) {
  const double r = std::round(v);  // halves away from zero
  if (r < 1.0) return 1;
  if (r >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(r);
}

// Unsigned 32-bit decimal with an optional leading "+"; nothing else.
std::optional<uint32_t> read_u32(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + uint64_t(c - '0');
    // Checked after each digit, so v stays far below the 64-bit limit however long the text is.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Byte offsets of each code point's start; malformed bytes count one each.
std::vector<std::size_t> code_point_starts(std::string_view s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size();) {
    starts.push_back(i);
    std::size_t len = 0;
    unicode_space::detail::decode_at(s, i, len);
    i += len;
  }
  return starts;
}

}  // namespace

// The picture is decoded even when it is small enough to send unchanged: the result needs its
// width and height, and undecodable bytes are refused here.
Result<PreparedPicture> prepare_png(std::string bytes) {
  auto pic = platform::decode_picture(bytes);
  if (!pic) return Error{fmt::format("图片解码失败: {}", pic.error())};
  const uint32_t w = pic->width, h = pic->height;
  // Padded Base64 turns each started group of 3 bytes into 4 characters. 3145728 bytes give
  // exactly 4194304 and pass; one byte more gives 4194308 and is scaled.
  const uint64_t b64_len = 4 * ((uint64_t(bytes.size()) + 2) / 3);
  if (b64_len <= kSizeBound) return PreparedPicture{std::move(bytes), w, h};

  // The pixel count changes with the square of the side, hence the root. At four times the bound s
  // is 0.5, so 4000x3000 becomes 2000x1500, a quarter of the pixels.
  const double s = std::sqrt(double(kSizeBound) / double(b64_len));
  const uint32_t box_w = clamp_box(s * w), box_h = clamp_box(s * h);
  platform::Picture out = std::move(*pic);
  // Since s is below 1, the box equals the picture only at 1x1, which is then re-encoded without
  // scaling.
  if (box_w != w || box_h != h) {
    // Rounding down can shift the two ratios apart; one shared factor, the smaller, keeps the
    // proportions. With s = 0.5, 1001x500 has the box 500x250, r is about 0.4995, and the result
    // is 500x250.
    const double r = std::min(double(box_w) / w, double(box_h) / h);
    auto scaled = platform::scale_picture(out, round_side(w * r), round_side(h * r));
    if (!scaled) return Error{fmt::format("缩放重编码失败: {}", scaled.error())};
    out = std::move(*scaled);
  }
  const std::string_view px(reinterpret_cast<const char*>(out.pixels.data()), out.pixels.size());
  auto png = platform::encode_png(px, out.width, out.height,
                                  out.has_alpha ? platform::PixelLayout::Rgba : platform::PixelLayout::Rgb);
  if (!png) return Error{fmt::format("缩放重编码失败: {}", png.error())};
  // Reports the scaled size, not the original one, so it describes the bytes that are sent.
  return PreparedPicture{std::move(*png), out.width, out.height};
}

std::string make_salt() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // One generator for each thread, seeded once from two 32-bit draws, so calls on different
  // threads share no state and need no lock.
  static thread_local std::mt19937_64 rng{[] {
    std::random_device rd;
    return (uint64_t(rd()) << 32) ^ rd();
  }()};
  // Neither number is padded with zeros, so the salt's length can vary.
  return fmt::format("{:x}{:x}", ms < 0 ? 0 : uint64_t(ms), rng());
}

// The pointer leads into `answer` and is valid only while that object lives unchanged. The value
// may have any type, so callers check for an array themselves.
const json* read_data_content(const json& answer) {
  if (!answer.is_object()) return nullptr;
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return nullptr;
  auto content = data->find("content");
  return content == data->end() ? nullptr : &*content;
}

std::optional<std::pair<std::string, std::string>> first_string_field(std::initializer_list<const json*> candidates,
                                                                      std::initializer_list<std::string_view> names) {
  for (const json* obj : candidates) {
    if (!obj || !obj->is_object()) continue;
    for (std::string_view name : names) {
      auto it = obj->find(name);
      // An empty string counts as missing, and the search goes on with the next name.
      if (it != obj->end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        return std::make_pair(std::string(name), it->get<std::string>());
      }
    }
  }
  return std::nullopt;
}

RectNumbers parse_rect(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  if (separator == ' ') {
    // npos means no piece is open; otherwise this is the byte offset where the current piece
    // began.
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t len = 0;
      const bool space = unicode_space::is_white_space(unicode_space::detail::decode_at(text, i, len));
      if (space && start != std::string_view::npos) {
        pieces.push_back(text.substr(start, i - start));
        start = std::string_view::npos;
      } else if (!space && start == std::string_view::npos) {
        start = i;
      }
      i += len;
    }
    // Closes a last piece that runs to the end of the text with no space after it.
    if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  } else {
    std::size_t from = 0;
    while (true) {
      const std::size_t at = text.find(separator, from);
      // Two separators in a row yield an empty piece, which read_u32 rejects, so "1,,2,3,4" still
      // reads as four numbers.
      pieces.push_back(unicode_space::trim(text.substr(from, at == std::string_view::npos ? at : at - from)));
      if (at == std::string_view::npos) break;
      from = at + 1;
    }
  }
  std::vector<uint32_t> numbers;
  for (auto p : pieces) {
    if (auto v = read_u32(p)) numbers.push_back(*v);
  }
  // Counted after the unreadable pieces are dropped: "1 2 x 3 4" gives 1, 2, 3, 4, while "-5 1 2
  // 3" has three left and gives zeros.
  if (numbers.size() != 4) return {};
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

json parse_answer(std::string_view body) { return bounded_json::parse(body, 64); }

json truncate_json_for_log(const json& value) {
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    const auto starts = code_point_starts(s);
    // Lengths are in code points, not bytes. Strings of 65 to 80 stay whole; one of 81 is cut to
    // 64 and ends in "…(len=81)".
    if (starts.size() <= 80) return value;
    // starts[64] is the byte where the 65th character begins, so the cut cannot split a character;
    // the check above guarantees that the index exists.
    return fmt::format("{}…(len={})", s.substr(0, starts[64]), starts.size());
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& v : value) out.push_back(truncate_json_for_log(v));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    // Only values are shortened; member names are copied in full.
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = truncate_json_for_log(it.value());
    return out;
  }
  return value;
}

std::string redact_response_for_log(const json& value) {
  try {
    // Replace rather than throw on text that is not UTF-8: the log line must still be written.
    return truncate_json_for_log(value).dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "<无法序列化响应>";
  }
}

namespace {

// Numbers, booleans, nulls and member names pass through unchanged; only string values are hidden.
// "你好" becomes "<len=2>".
json shape_of(const json& value) {
  if (value.is_string()) return fmt::format("<len={}>", code_point_starts(value.get_ref<const std::string&>()).size());
  if (value.is_array()) {
    json out = json::array();
    for (const auto& v : value) out.push_back(shape_of(v));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = shape_of(it.value());
    return out;
  }
  return value;
}

}  // namespace

std::string shape_for_log(const json& value) {
  return shape_of(value).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Accepts a null pointer, so a caller can pass the result of a failed lookup directly.
std::string key_list_for_log(const json* value) {
  std::vector<std::string> keys;
  if (value && value->is_object()) {
    for (auto it = value->begin(); it != value->end(); ++it) keys.push_back(it.key());
  }
  std::sort(keys.begin(), keys.end());
  return json(keys).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A missing member, one of another type and an empty string all give the same empty result, so
// callers cannot tell them apart.
std::string string_member(const json& obj, const char* name) {
  if (!obj.is_object()) return {};
  auto it = obj.find(name);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace online_translate
