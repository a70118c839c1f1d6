#pragma once
// Strict reading of the settings file. Unlike a plain JSON object model this keeps every
// member of an object in order, repeated keys included, and keeps the kind of each number
// (unsigned, negative, with fraction or exponent), because the file's rules depend on both.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace settings::json {

struct Node {
  enum class Kind { Null, Bool, Unsigned, Negative, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0.0;
  std::string text;  // the string, or the literal text of a float
  std::vector<Node> items;
  std::vector<std::pair<std::string, Node>> members;
};

// Parses one JSON value with nothing but JSON whitespace around it. A byte-order mark is an
// error, as is any text after the value.
Result<Node> parse(std::string_view text);

// How an unexpected value is named in error texts ("integer `5`", "map", ...).
std::string describe(const Node& n);

using ReadError = std::optional<std::string>;

inline std::string invalid_type(const Node& n, std::string_view expected) {
  return "invalid type: " + describe(n) + ", expected " + std::string(expected);
}

}  // namespace settings::json
