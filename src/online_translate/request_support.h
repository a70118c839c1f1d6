#pragma once
// What both services' requests share: the picture to send, the salt, and the readers of
// their JSON answers, including the shortened copy of an answer that may go into the log.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace online_translate {

// Largest padded Base64 length of a picture that is sent as it came.
inline constexpr uint64_t kSizeBound = 4194304;

struct PreparedPicture {
  std::string bytes;  // the caller's bytes unchanged, or a new PNG
  uint32_t width = 0;
  uint32_t height = 0;
};

// Decodes the picture (any format the codecs know) and, when its Base64 form would pass
// the size bound, scales it down once by the square root of the excess and re-encodes it
// as PNG. Errors: "图片解码失败: {}", "缩放重编码失败: {}".
Result<PreparedPicture> prepare_png(std::string bytes);

// The millisecond clock and 64 random bits, both in lowercase hexadecimal.
std::string make_salt();

// The value at "/data/content", when the root and "data" are objects holding it.
const nlohmann::json* read_data_content(const nlohmann::json& answer);

// The first member, trying every name on the first candidate object before the next
// object, whose value is a non-empty string: its name and value.
std::optional<std::pair<std::string, std::string>> first_string_field(
    std::initializer_list<const nlohmann::json*> candidates, std::initializer_list<std::string_view> names);

struct RectNumbers {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const RectNumbers&) const = default;
};

// Reads "x y w h"; `separator` ' ' means runs of Unicode white space, any other character
// splits at each occurrence with the pieces trimmed. Pieces that are not unsigned 32-bit
// decimals are dropped; anything but exactly four numbers gives the zero rectangle.
RectNumbers parse_rect(std::string_view text, char separator);

// A service's answer as JSON. Throws on text that is no JSON, and on arrays and objects
// nested more than 64 deep: everything that walks an answer (its log lines) recurses.
nlohmann::json parse_answer(std::string_view body);

// Strings past 80 characters become their first 64 characters, "…" and "(len=N)".
nlohmann::json truncate_json_for_log(const nlohmann::json& value);
// The compact text of the shortened copy, for log lines.
std::string redact_response_for_log(const nlohmann::json& value);

// The compact text of a value with every string replaced by its length ("<len=N>"): the
// shape of a successful answer without the recognised or translated text in it.
std::string shape_for_log(const nlohmann::json& value);

// The member names of an object, sorted, as ["a","b"]; [] for anything else.
std::string key_list_for_log(const nlohmann::json* value);

// The string member `name` of an object, else empty.
std::string string_member(const nlohmann::json& obj, const char* name);

}  // namespace online_translate
