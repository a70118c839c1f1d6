#pragma once
// One call from a page to a native command, and the one reply it gets.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace bridge {

using Json = nlohmann::ordered_json;

// Raw request bytes, as the raw-body commands receive them.
struct RawBytes {
  std::string bytes;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Call {
  std::string name;                  // exactly as the page sent it
  std::variant<Json, RawBytes> body;  // JSON arguments, or the bytes of a raw-body call
  Headers headers;                   // raw-body calls only
  std::string window;                // label of the calling window
};

// A command's answer: its result as JSON (null for none), or one error text.
using Reply = Result<Json>;

// Receives the reply; called exactly once, from whatever thread the command finished on.
using ReplyFn = std::function<void(Reply)>;

inline bool is_raw(const Call& c) { return std::holds_alternative<RawBytes>(c.body); }

// A request header's value by its name, which HTTP compares without case; null when absent.
const std::string* find_header(const Headers& headers, std::string_view name);

}  // namespace bridge
