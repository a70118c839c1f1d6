#pragma once
// Reading a command's arguments from a call's JSON body, with the texts pages receive when
// an argument is missing or of the wrong kind.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/call.h"
#include "common/result.h"

namespace bridge {

enum class Kind {
  Text, OptText,
  Flag, OptFlag,
  U32, OptU32, OptU16,
  I32, OptI32,
  U64, OptU64,
  F64, OptF64,
  OptI32List, OptTextList,
  Object, OptObject,
  Record,  // an object read by a named record's reader
  OneOf,   // a text from a closed set
};

// Answers the reason a value does not fit a record, or nothing when it fits.
using RecordCheck = std::function<std::optional<std::string>(const Json&)>;

struct ArgSpec {
  std::string key;  // camelCase, as pages send it
  Kind kind;
  std::string record = {};               // Record: the record's name
  RecordCheck check = {};                // Record: its reader; without one any object fits
  std::vector<std::string> choices = {};  // OneOf: the accepted texts
};

// The decoded arguments of one call: every key of the command's list, absent optional ones
// as null. The accessors assume the key was declared with a matching kind.
class Args {
 public:
  Args() = default;
  explicit Args(Json values) : values_(std::move(values)) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool flag(std::string_view key) const;
  std::optional<bool> opt_flag(std::string_view key) const;
  uint32_t u32(std::string_view key) const;
  std::optional<uint32_t> opt_u32(std::string_view key) const;
  std::optional<uint16_t> opt_u16(std::string_view key) const;
  int32_t i32(std::string_view key) const;
  std::optional<int32_t> opt_i32(std::string_view key) const;
  uint64_t u64(std::string_view key) const;
  std::optional<uint64_t> opt_u64(std::string_view key) const;
  double f64(std::string_view key) const;
  std::optional<double> opt_f64(std::string_view key) const;
  std::optional<std::vector<int32_t>> opt_i32_list(std::string_view key) const;
  std::optional<std::vector<std::string>> opt_text_list(std::string_view key) const;
  const Json& value(std::string_view key) const;  // objects and records, as sent
  std::optional<Json> opt_value(std::string_view key) const;

 private:
  const Json& at(std::string_view key) const;
  Json values_ = Json::object();
};

// Reads the declared arguments in order; the first that fails ends the reading with the
// page-facing error text. A command with no arguments never looks at the body.
// Whether a missing key (or null) is accepted for an argument of this kind.
bool is_optional(Kind k);

Result<Args> decode_args(const std::string& command, const std::vector<ArgSpec>& specs, const Call& call);

// How a JSON value is named in type errors: "integer `5`", "string \"a\"", "map", ...
std::string describe_json(const Json& v);

}  // namespace bridge
