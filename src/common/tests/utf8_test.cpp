#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"

namespace {

using namespace std::string_literals;

TEST(Utf8, ValidityIsStrict) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", true},  // CJK and an emoji
      {"a\0b"s, true},                                       // NUL is a character
      {"\xEF\xBF\xBF", true},                                // U+FFFF
      {"\xF4\x8F\xBF\xBF", true},                            // U+10FFFF
      {"\xC0\xAF", false},                                   // overlong "/"
      {"\xE0\x80\xAF", false},                               // overlong, three bytes
      {"\xED\xA0\x80", false},                               // a surrogate
      {"\xF4\x90\x80\x80", false},                           // above U+10FFFF
      {"\xE4\xB8", false},                                   // cut short
      {"\x80", false},                                       // a lone continuation byte
      {"\xFF", false},
      {"ok\0\xFF"s, false},                                  // after a NUL too
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::is_valid(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8, LossyReplacesWhatIsNotUtf8AndKeepsTheRest) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"/home/\xE4\xB8\xAD", "/home/\xE4\xB8\xAD"},
      {"a\xFF", "a" + r},
      {"\xFF\xFEz", r + r + "z"},
      {"x\0\xFFy"s, "x\0"s + r + "y"},  // NUL stays, as is_valid counts it valid
      {"\xED\xA0\x80!", r + r + r + "!"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string got = utf8::lossy(c.in);
    EXPECT_EQ(got, c.out) << testing::PrintToString(c.in);
    EXPECT_TRUE(utf8::is_valid(got));
  }
}

}  // namespace
