#include <gtest/gtest.h>

#include <string>

#include "common/base64.h"

namespace {

using namespace std::string_literals;

TEST(Base64, RoundTripsAnyBytes) {
  // Sealed secrets carry nonces and tags; files and pictures carry every byte value.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (const std::string& bytes : {""s, "f"s, "fo"s, "foo"s, "foob"s, "\0\0\0"s, "\xFF\xFE"s, all}) {
    const std::string text = base64::encode(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    auto back = base64::decode(text);
    ASSERT_TRUE(bool(back)) << text << ": " << back.error();
    EXPECT_EQ(*back, bytes);
  }
}

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  EXPECT_EQ(base64::encode("fake png"), "ZmFrZSBwbmc=");
  EXPECT_EQ(base64::encode("\xFB\xFF"s), "+/8=");
  EXPECT_EQ(base64::encode(""), "");
}

TEST(Base64, UrlFormSwapsTheTwoSymbolsAndDropsPadding) {
  EXPECT_EQ(base64::encode_url_unpadded("\xFB\xFF"s), "-_8");
  EXPECT_EQ(base64::encode_url_unpadded("fake png"), "ZmFrZSBwbmc");
  EXPECT_EQ(base64::encode_url_unpadded(std::string(32, '\xFF')).size(), 43u);
}

TEST(Base64, RefusesAnythingButTheCanonicalEncoding) {
  struct Case {
    const char* text;
    const char* reason;  // the start of the error
  };
  const Case cases[] = {
      {"ZmFrZ$==", "位置 5 的字符非法"},           // a character outside the alphabet
      {"ZmFr ZSBw", "长度 9 不是 4 的倍数"},       // white space
      {"ZmFrZSBwbmc", "长度 11 不是 4 的倍数"},    // padding left off
      {"Zm=rZSBw", "位置 2 的字符非法"},           // padding inside the text
      {"ZmFrZSBwbmc=ZmFr", "位置 11 的字符非法"},  // data after the padding
      {"Zg==Zg==", "位置 2 的字符非法"},           // two encodings glued together
      {"Zh==", "位置 0 的填充前有多余的位"},       // stray bits before the padding
      {"Zmc=", ""},                                // canonical: accepted
      {"ZmFrZm9=", "位置 4 的填充前有多余的位"},
      {"ZmFrZSBwbmc=\n", "长度 13 不是 4 的倍数"},
      {"-_-_", "位置 0 的字符非法"},  // the URL-safe alphabet is another encoding
      {"====", "位置 0 的字符非法"},
  };
  for (const Case& c : cases) {
    auto r = base64::decode(c.text);
    if (*c.reason == '\0') {
      EXPECT_TRUE(bool(r)) << c.text;
      continue;
    }
    ASSERT_FALSE(bool(r)) << c.text << " decoded to " << *r;
    EXPECT_EQ(r.error().rfind(c.reason, 0), 0u) << c.text << ": " << r.error();
  }
}

}  // namespace
