#pragma once
// Strict reading of the settings file. Unlike a plain JSON object model this keeps every
// member of an object in order, repeated keys included, and keeps the kind of each number
// (unsigned, negative, with fraction or exponent), because the file's rules depend on both.
//
// Error texts name positions and kinds of values, never the text read: the file holds
// credentials, and a reader's message ends up in the log and in the diagnostics package.
#include <cstddef>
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
  // Where the reader stood just after the value: 1-based line, and the column of the
  // value's last byte (0 for a node that was not read from text).
  uint32_t line = 0;
  uint32_t column = 0;
};

// Arrays and objects nested deeper than this make the text unreadable. A file of nothing
// but "[" must not exhaust the stack of whatever walks or frees the tree.
inline constexpr size_t kMaxDepth = 64;

// Parses one JSON value with nothing but JSON whitespace around it. A byte-order mark is an
// error, as is any text after the value, or nesting deeper than kMaxDepth.
Result<Node> parse(std::string_view text);

// How an unexpected value is named in error texts: its kind only ("integer", "map", ...).
std::string describe(const Node& n);

// " at line 3 column 17" for a node read from text; empty otherwise.
std::string position_text(const Node& n);

using ReadError = std::optional<std::string>;

inline std::string invalid_type(const Node& n, std::string_view expected) {
  return "invalid type: " + describe(n) + ", expected " + std::string(expected) + position_text(n);
}

}  // namespace settings::json
