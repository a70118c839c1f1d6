/*
 * Checks a call's arguments against a command's specs and hands them on as typed values.
 * decode_args takes the specs in order and lets check_value pick the test for each kind; a test
 * returns a reason, or nothing when the value passes, and the first reason ends the decoding as a
 * framed error. The getters of Args then convert without testing range again, so a key must be
 * read with the getter that matches its declared kind.
 */
#include "bridge/args.h"

#include <limits>

namespace bridge {
namespace {

using Reason = std::optional<std::string>;

std::string invalid_type(const Json& v, std::string_view expected) {
  return "invalid type: " + describe_json(v) + ", expected " + std::string(expected);
}

// Integers only: a fraction, a text or anything else is a type error; an integer outside
// [lo, hi] is a value error, named like the reader of the kind names it.
Reason check_integer(const Json& v, int64_t lo, uint64_t hi, std::string_view name) {
  // Unsigned comes first because is_number_integer is also true for unsigned values, and one above
  // the int64 maximum would turn negative when read as int64_t. No lower bound is tested here:
  // every caller's lo is zero or less.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > hi) return "invalid value: " + describe_json(v) + ", expected " + std::string(name);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    // The n > 0 test guards the cast: -1 as uint64_t is 18446744073709551615 and would exceed an
    // i32's hi, though -1 is a valid i32.
    if (n < lo || (n > 0 && static_cast<uint64_t>(n) > hi)) return "invalid value: " + describe_json(v) + ", expected " + std::string(name);
    return std::nullopt;
  }
  return invalid_type(v, name);
}

Reason check_i32(const Json& v) {
  return check_integer(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "i32");
}

Reason check_text(const Json& v) { return v.is_string() ? Reason() : invalid_type(v, "a string"); }

// An empty list passes. The first bad item's reason is returned as it is, without its position:
// [1, "a"] as an i32 list gives: invalid type: string "a", expected i32.
Reason check_list(const Json& v, Reason (*item)(const Json&)) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  for (const auto& e : v) {
    if (auto r = item(e)) return r;
  }
  return std::nullopt;
}

// Optional kinds share the test of their plain kind, since decode_args has already dealt with null
// and missing values.
Reason check_value(const ArgSpec& arg, const Json& v) {
  switch (arg.kind) {
    case Kind::Text:
    case Kind::OptText:
      return check_text(v);
    case Kind::Flag:
    case Kind::OptFlag:
      return v.is_boolean() ? Reason() : invalid_type(v, "a boolean");
    case Kind::U32:
    case Kind::OptU32:
      return check_integer(v, 0, std::numeric_limits<uint32_t>::max(), "u32");
    case Kind::OptU16:
      return check_integer(v, 0, std::numeric_limits<uint16_t>::max(), "u16");
    case Kind::I32:
    case Kind::OptI32:
      return check_i32(v);
    case Kind::U64:
    case Kind::OptU64:
      return check_integer(v, 0, std::numeric_limits<uint64_t>::max(), "u64");
    case Kind::F64:
    case Kind::OptF64:
      // Whole numbers pass too: 3 is accepted here and read as 3.0.
      return v.is_number() ? Reason() : invalid_type(v, "f64");
    case Kind::OptI32List:
      return check_list(v, check_i32);
    case Kind::OptTextList:
      return check_list(v, check_text);
    case Kind::Object:
    case Kind::OptObject:
      return v.is_object() ? Reason() : invalid_type(v, "a map");
    case Kind::Record:
      // A record's own check, when it has one, replaces the object test entirely, so it must also
      // refuse values of the wrong type.
      if (arg.check) return arg.check(v);
      return v.is_object() ? Reason() : invalid_type(v, "struct " + arg.record);
    case Kind::OneOf: {
      if (!v.is_string()) return invalid_type(v, "a string");
      const auto& s = v.get_ref<const std::string&>();
      for (const auto& c : arg.choices) {
        if (c == s) return std::nullopt;
      }
      std::string expected;
      // Choices a and b are listed as `a`, `b`.
      for (const auto& c : arg.choices) expected += (expected.empty() ? "`" : ", `") + c + "`";
      return "unknown variant `" + s + "`, expected one of " + expected;
    }
  }
  // Reached by a kind without a case above; it is refused rather than let through unchecked.
  return "unknown argument kind";
}


std::string frame(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

}  // namespace

// Decides whether null or a missing key is accepted. A new optional kind must be listed here, or
// it falls to the default and is treated as required.
bool is_optional(Kind k) {
  switch (k) {
    case Kind::OptText:
    case Kind::OptFlag:
    case Kind::OptU32:
    case Kind::OptU16:
    case Kind::OptI32:
    case Kind::OptU64:
    case Kind::OptF64:
    case Kind::OptI32List:
    case Kind::OptTextList:
    case Kind::OptObject:
      return true;
    default:
      return false;
  }
}

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // The replace handler keeps dump from throwing on invalid UTF-8, so a malformed text still
    // yields an error message.
    case Json::value_t::string: return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

Result<Args> decode_args(const std::string& command, const std::vector<ArgSpec>& specs, const Call& call) {
  // A command without arguments accepts whatever body it is called with.
  if (specs.empty()) return Args();
  const Json* body = std::get_if<Json>(&call.body);
  Json values = Json::object();
  for (const auto& arg : specs) {
    // A bytes payload fails at the first spec, even an optional one.
    if (!body) {
      return Error{frame(arg.key, command,
                         "command " + command + " expected a value for key " + arg.key +
                             " but the IPC call used a bytes payload")};
    }
    const Json* v = nullptr;
    if (body->is_object()) {
      auto it = body->find(arg.key);
      if (it != body->end()) v = &*it;
    }
    // A body that is not an object leaves v null for every key, so its arguments count as missing.
    // An explicit null is treated the same way.
    if (!v || v->is_null()) {
      if (is_optional(arg.kind)) {
        // Stored as null so that every declared key exists and the optional getters find it. Keys
        // of the body that no spec names are not carried over.
        values[arg.key] = nullptr;
        continue;
      }
      return Error{frame(arg.key, command, "command " + command + " missing required key " + arg.key)};
    }
    if (auto reason = check_value(arg, *v)) return Error{frame(arg.key, command, *reason)};
    values[arg.key] = *v;
  }
  return Args(std::move(values));
}

// Throws for a key that was not declared, even when the call sent it.
const Json& Args::at(std::string_view key) const { return values_.at(std::string(key)); }

// The plain getters throw on null, so an optional argument needs its opt_ getter.
std::string Args::text(std::string_view key) const { return at(key).get<std::string>(); }
std::optional<std::string> Args::opt_text(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<std::string>());
}
bool Args::flag(std::string_view key) const { return at(key).get<bool>(); }
std::optional<bool> Args::opt_flag(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<bool>());
}
uint32_t Args::u32(std::string_view key) const { return at(key).get<uint32_t>(); }
std::optional<uint32_t> Args::opt_u32(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<uint32_t>());
}
std::optional<uint64_t> Args::opt_u64(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<uint64_t>());
}
// The conversion itself does not check the range: 70000 would become 4464 here, had check_integer
// not refused it earlier.
std::optional<uint16_t> Args::opt_u16(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<uint16_t>());
}
int32_t Args::i32(std::string_view key) const { return at(key).get<int32_t>(); }
std::optional<int32_t> Args::opt_i32(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<int32_t>());
}
uint64_t Args::u64(std::string_view key) const { return at(key).get<uint64_t>(); }
double Args::f64(std::string_view key) const { return at(key).get<double>(); }
std::optional<double> Args::opt_f64(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<double>());
}
std::optional<std::vector<int32_t>> Args::opt_i32_list(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<std::vector<int32_t>>());
}
std::optional<std::vector<std::string>> Args::opt_text_list(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v.get<std::vector<std::string>>());
}
// Refers into this Args and must not outlive it; opt_value returns a copy instead.
const Json& Args::value(std::string_view key) const { return at(key); }
std::optional<Json> Args::opt_value(std::string_view key) const {
  const auto& v = at(key);
  return v.is_null() ? std::nullopt : std::optional(v);
}

}  // namespace bridge
