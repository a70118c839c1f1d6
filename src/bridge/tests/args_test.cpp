/*
 * Checks how decode_args turns a call's JSON body into typed values from a list of argument specs,
 * and pins the exact error texts. Table rows go through json_call, which wraps a body in a Call,
 * and then through decode_error, which flattens the result into one string. The tests of readable
 * values keep the decoded result and query it by argument name. The tests share no state.
 */
#include "bridge/args.h"

#include <gtest/gtest.h>

namespace bridge {
namespace {

Call json_call(const char* name, Json body) { return Call{name, std::move(body), {}, "main"}; }

// Success becomes "<ok>", so rows that pass and rows that fail use the same string comparison. The
// command name in the error text comes from cmd, not from the call: ClosedSetsAndRecords sends
// calls named x and still expects the name given here.
std::string decode_error(const char* cmd, const std::vector<ArgSpec>& specs, const Call& call) {
  auto r = decode_args(cmd, specs, call);
  return r ? std::string("<ok>") : r.error();
}

TEST(Args, MissingAndWrongKindTexts) {
  const std::vector<ArgSpec> dbg = {{"msg", Kind::Text}, {"level", Kind::OptText}};
  const std::vector<ArgSpec> cursor = {{"x", Kind::I32}, {"y", Kind::I32}};
  // Rows point at the two spec lists above instead of copying them. "Invalid type" is expected
  // where the JSON value is of the wrong kind, "invalid value" where it is an integer out of
  // range: 2147483648 is one past the largest i32. A body that is an array, or a null under a
  // required key, counts as a missing key.
  struct Case {
    const char* cmd;
    const std::vector<ArgSpec>* specs;
    Json body;
    std::string want;
  } cases[] = {
      {"dbg_log", &dbg, Json::object(), "invalid args `msg` for command `dbg_log`: command dbg_log missing required key msg"},
      {"dbg_log", &dbg, Json::array({1}), "invalid args `msg` for command `dbg_log`: command dbg_log missing required key msg"},
      {"dbg_log", &dbg, {{"msg", nullptr}}, "invalid args `msg` for command `dbg_log`: command dbg_log missing required key msg"},
      {"dbg_log", &dbg, {{"msg", "hi"}, {"level", 3}}, "invalid args `level` for command `dbg_log`: invalid type: integer `3`, expected a string"},
      {"set_cursor_pos", &cursor, {{"x", 1.5}, {"y", 0}}, "invalid args `x` for command `set_cursor_pos`: invalid type: floating point `1.5`, expected i32"},
      {"set_cursor_pos", &cursor, {{"x", "1"}, {"y", 0}}, "invalid args `x` for command `set_cursor_pos`: invalid type: string \"1\", expected i32"},
      {"set_cursor_pos", &cursor, {{"x", 2147483648u}, {"y", 0}}, "invalid args `x` for command `set_cursor_pos`: invalid value: integer `2147483648`, expected i32"},
      {"set_cursor_pos", &cursor, {{"x", -2147483649LL}, {"y", 0}}, "invalid args `x` for command `set_cursor_pos`: invalid value: integer `-2147483649`, expected i32"},
      {"set_cursor_pos", &cursor, {{"x", 0}, {"y", true}}, "invalid args `y` for command `set_cursor_pos`: invalid type: boolean `true`, expected i32"},
      {"set_cursor_pos", &cursor, {{"x", -2147483648LL}, {"y", 2147483647}}, "<ok>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_error(c.cmd, *c.specs, json_call(c.cmd, c.body)), c.want) << c.body.dump();
  }
}

// Tries both sides of each limit: 65535 fits OptU16 and 65536 does not. Number kinds convert one
// way only, so F64 takes the integer 3 while U64 refuses 2.0 although it is whole. Flag does not
// take 0 for false.
TEST(Args, IntegerRangesPerKind) {
  struct Case {
    Kind kind;
    Json value;
    bool ok;
  } cases[] = {
      {Kind::U32, 0, true},           {Kind::U32, 4294967295u, true}, {Kind::U32, 4294967296u, false},
      {Kind::U32, -1, false},         {Kind::OptU16, 65535, true},    {Kind::OptU16, 65536, false},
      {Kind::U64, UINT64_MAX, true},  {Kind::U64, -1, false},         {Kind::U64, 2.0, false},
      {Kind::F64, 3, true},           {Kind::F64, -0.25, true},       {Kind::F64, "1", false},
      {Kind::Flag, false, true},      {Kind::Flag, 0, false},         {Kind::Object, Json::object(), true},
      {Kind::Object, Json::array(), false},
  };
  for (const auto& c : cases) {
    auto r = decode_args("cmd", {{"v", c.kind}}, json_call("cmd", {{"v", c.value}}));
    EXPECT_EQ(r.ok(), c.ok) << c.value.dump() << " " << static_cast<int>(c.kind) << (r ? "" : r.error());
  }
  // A negative number for an unsigned kind is a range error, so the text says "invalid value" and
  // not "invalid type".
  EXPECT_EQ(decode_error("c", {{"v", Kind::U32}}, json_call("c", {{"v", -1}})),
            "invalid args `v` for command `c`: invalid value: integer `-1`, expected u32");
}

TEST(Args, OptionalNullIsAbsentAndAbsentKeysAreNone) {
  const std::vector<ArgSpec> specs = {{"discard", Kind::OptFlag}, {"fps", Kind::OptU32}, {"region", Kind::OptI32List}};
  // A body that is a bare string or null has no keys at all, so with only optional arguments it
  // decodes like an empty object.
  for (Json body : {Json::object(), Json{{"discard", nullptr}}, Json("text"), Json(nullptr)}) {
    auto r = decode_args("stop_record", specs, json_call("stop_record", body));
    // Must be an ASSERT: the lines below dereference r, which holds no arguments after a failure.
    ASSERT_TRUE(r) << body.dump();
    EXPECT_FALSE(r->opt_flag("discard").has_value());
    EXPECT_FALSE(r->opt_u32("fps").has_value());
    EXPECT_FALSE(r->opt_i32_list("region").has_value());
  }
  auto r = decode_args("stop_record", specs, json_call("stop_record", {{"discard", true}, {"region", {1, -2, 3, 4}}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->opt_flag("discard"), true);
  EXPECT_EQ(r->opt_i32_list("region"), (std::vector<int32_t>{1, -2, 3, 4}));
  // A bad list element is reported under the key of the list, with the type expected of the
  // element and no index.
  EXPECT_EQ(decode_error("stop_record", specs, json_call("stop_record", {{"region", {1, "2"}}})),
            "invalid args `region` for command `stop_record`: invalid type: string \"2\", expected i32");
}

TEST(Args, RawBytesRefusedForEveryArgumentButNoArgumentCommandsIgnoreTheBody) {
  // One call serves all three commands, since decode_error takes the command name separately.
  Call raw{"dbg_log", RawBytes{"abc"}, {}, "main"};
  EXPECT_EQ(decode_error("dbg_log", {{"msg", Kind::Text}}, raw),
            "invalid args `msg` for command `dbg_log`: command dbg_log expected a value for key msg but the IPC call used a bytes payload");
  // A bytes payload is not treated as an absent key, so even an optional argument is refused.
  EXPECT_EQ(decode_error("stop_record", {{"discard", Kind::OptFlag}}, raw),
            "invalid args `discard` for command `stop_record`: command stop_record expected a value for key discard but the IPC call used a bytes payload");
  // With no specs there is nothing to look up, so neither bytes nor a bare number can fail.
  EXPECT_EQ(decode_error("get_settings", {}, raw), "<ok>");
  EXPECT_EQ(decode_error("get_settings", {}, json_call("get_settings", 42)), "<ok>");
}

TEST(Args, ClosedSetsAndRecords) {
  // After name and kind come the type name used in error texts, the check function and the list of
  // permitted variants.
  ArgSpec kind{"kind", Kind::OneOf, {}, {}, {"nsis", "msi", "portable", "store"}};
  EXPECT_EQ(decode_error("set_distribution_kind", {kind}, json_call("x", {{"kind", "zip"}})),
            "invalid args `kind` for command `set_distribution_kind`: unknown variant `zip`, expected one of `nsis`, `msi`, `portable`, `store`");
  EXPECT_EQ(decode_error("set_distribution_kind", {kind}, json_call("x", {{"kind", "msi"}})), "<ok>");

  ArgSpec timing{"timing", Kind::Record, "FrontendCaptureTiming"};
  EXPECT_EQ(decode_error("capture_presented", {timing}, json_call("x", {{"timing", "fast"}})),
            "invalid args `timing` for command `capture_presented`: invalid type: string \"fast\", expected struct FrontendCaptureTiming");
  // The check returns nullopt to accept the value, or a reason that is appended to the usual
  // prefix. Here the empty object has no w, so its text ends the message.
  ArgSpec checked{"prefs", Kind::Record, "P", [](const Json& v) -> std::optional<std::string> {
                    if (v.contains("w")) return std::nullopt;
                    return "missing field `w`";
                  }};
  EXPECT_EQ(decode_error("c", {checked}, json_call("c", {{"prefs", Json::object()}})),
            "invalid args `prefs` for command `c`: missing field `w`");
}

TEST(Args, UnknownKeysAreIgnoredAndValuesReadBack) {
  const std::vector<ArgSpec> specs = {{"label", Kind::Text}, {"x", Kind::I32}, {"scale", Kind::F64}, {"big", Kind::U64},
                                      {"props", Kind::OptObject}, {"source", Kind::OptTextList}};
  // UINT64_MAX would be rounded if it passed through a double, and scale is sent as the integer 2
  // but read as a double. No spec names "extra", which must not make the call fail.
  auto r = decode_args("c", specs,
                       json_call("c", {{"label", "pin-3"}, {"x", -5}, {"scale", 2}, {"big", UINT64_MAX},
                                       {"props", {{"a", 1}}}, {"source", {"x", "y"}}, {"extra", "ignored"}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text("label"), "pin-3");
  EXPECT_EQ(r->i32("x"), -5);
  EXPECT_DOUBLE_EQ(r->f64("scale"), 2.0);
  EXPECT_EQ(r->u64("big"), UINT64_MAX);
  EXPECT_EQ(r->opt_value("props")->at("a"), 1);
  EXPECT_EQ(r->opt_text_list("source"), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace bridge
