/*
 * Checks the pieces both translation services share: reading rectangles, shortening answers for
 * the log, making salts, picking fields out of an answer, fitting a picture to the upload bound,
 * and limiting how deeply an answer may nest. The picture tests build a flat-coloured PNG and pad
 * it to an exact byte count, so the size rule can be tried at the bound and one byte past it. The
 * log tests compare whole output lines, which pins key order and character counts as well as
 * content. No test here touches the network.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "online_translate/request_support.h"
#include "online_translate/types.h"
#include "platform/picture_codec.h"
#include "platform/png_encode.h"

using namespace online_translate;
using nlohmann::json;

namespace {

// A one-colour picture compresses to very few bytes, which leaves room for padding up to any size
// a test wants. The alpha byte is 0x7f like the others, so the picture is half transparent.
std::string solid_png(uint32_t w, uint32_t h) {
  // Widening w first makes the whole product a size_t rather than a 32-bit number.
  std::string px(std::size_t(w) * h * 4, '\x7f');
  auto png = platform::encode_png(px, w, h, platform::PixelLayout::Rgba);
  // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a string;
  // the codec's error text is printed instead.
  EXPECT_TRUE(png) << png.error();
  return *png;
}

// A valid PNG of `w` × `h` padded after its end to exactly `size` bytes.
std::string png_of_size(uint32_t w, uint32_t h, std::size_t size) {
  // The PNG must come out no longer than size, because resize would otherwise cut it short. Zeros
  // after the end of the image data add bytes without changing the picture.
  std::string png = solid_png(w, h);
  EXPECT_LE(png.size(), size);
  png.resize(size, '\0');
  return png;
}

}  // namespace

TEST(ParseRect, ReadsFourUnsignedNumbersOrGivesTheZeroBox) {
  struct Case {
    const char* text;
    char sep;
    RectNumbers want;
  };
  const Case cases[] = {
      {"1 2 3 4", ' ', {1, 2, 3, 4}},
      {"+1 2 3 4", ' ', {1, 2, 3, 4}},
      {"  10\t20\u3000300 \n 40 ", ' ', {10, 20, 300, 40}},  // runs of Unicode white space
      {"1 2 -3 4 5", ' ', {1, 2, 4, 5}},                       // the negative piece is dropped
      {"1 2 3", ' ', {}},
      {"1 2 3 4 5", ' ', {}},
      {"1 2 3 4 5 6 7 8", ' ', {}},                            // a four-corner polygon
      {"4294967295 0 0 1", ' ', {4294967295u, 0, 0, 1}},
      {"4294967296 1 2 3 4", ' ', {1, 2, 3, 4}},               // past 32 bits: dropped
      {"1 2 3 4x", ' ', {}},
      {"1, 2 ,3,4", ',', {1, 2, 3, 4}},
      {"10,20,300,40", ',', {10, 20, 300, 40}},
      {"1,,2,3,4", ',', {1, 2, 3, 4}},                         // the empty piece is dropped
      {"1 2,3,4", ',', {}},                                    // "1 2" is no number
      {"", ',', {}},
      {"++1 2 3 4", ' ', {}},
  };
  // The input text is printed on failure, since one loop runs all the cases.
  for (const auto& c : cases) EXPECT_EQ(parse_rect(c.text, c.sep), c.want) << c.text;
}

TEST(LogShortening, CountsCharactersAndKeepsTheStructure) {
  const std::string ascii80(80, 'a');
  // The letter changes exactly at the cut: 64 b's are kept and none of the 17 c's may show up in
  // the output.
  const std::string ascii81 = std::string(64, 'b') + std::string(17, 'c');
  std::string han81;
  // Each of these characters takes three bytes, so 81 of them are 243 bytes. A count in bytes
  // would report len=243 and could cut inside a character.
  for (int i = 0; i < 81; ++i) han81 += "字";
  std::string han64;
  for (int i = 0; i < 64; ++i) han64 += "字";

  // Eighty characters stay whole and 81 are cut, which places the limit between them. The list
  // shows that nested values are reached and that null and booleans pass unchanged.
  const json in = {{"short", ascii80}, {"long", ascii81}, {"han", han81}, {"n", 5}, {"list", {ascii81, nullptr, true}}};
  const json out = truncate_json_for_log(in);
  EXPECT_EQ(out["short"], ascii80);
  EXPECT_EQ(out["long"], std::string(64, 'b') + "…(len=81)");
  EXPECT_EQ(out["han"], han64 + "…(len=81)");
  EXPECT_EQ(out["n"], 5);
  EXPECT_EQ(out["list"], json::array({std::string(64, 'b') + "…(len=81)", nullptr, true}));
  // Compact, and a whole Base64 picture costs only its prefix and length note.
  const json answer = {{"data", {{"pasteImg", std::string(100000, 'Q')}}}};
  const std::string line = redact_response_for_log(answer);
  EXPECT_EQ(line, R"({"data":{"pasteImg":")" + std::string(64, 'Q') + "…(len=100000)\"}}");
}

TEST(Salt, IsMillisecondsThenRandomBitsInLowercaseHex) {
  std::set<std::string> seen;
  // The random part is at most 64 bits, so 1 to 16 digits; it may be shorter because leading zeros
  // are not written.
  const std::regex shape("[0-9a-f]{11,}[0-9a-f]{1,16}");
  for (int i = 0; i < 50; ++i) {
    const std::string s = make_salt();
    EXPECT_TRUE(std::regex_match(s, shape)) << s;
    EXPECT_EQ(s.find_first_of("ABCDEF"), std::string::npos);
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 50u);  // never reused, even within one millisecond
  // The leading 11 hex digits are the clock (milliseconds since 1970 stay 11 digits until 2527).
  const uint64_t ms = std::stoull(make_salt().substr(0, 11), nullptr, 16);
  EXPECT_GT(ms, 1600000000000ull);
}

TEST(AnswerReaders, FirstStringFieldTriesObjectsBeforeNames) {
  // A null object is skipped, and an empty string counts as a miss, so the second name wins.
  const json second = {{"paste_img", ""}, {"pasteImg", "B"}};
  auto hit = first_string_field({nullptr, &second}, {"paste_img", "pasteImg"});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->first, "pasteImg");
  EXPECT_EQ(hit->second, "B");

  // The first object holds only the second name and the second object only the first name. Getting
  // "A" proves that all names are tried on one object before the next object is looked at.
  const json a = {{"pasteImg", "A"}}, b = {{"paste_img", "B"}};
  hit = first_string_field({&a, &b}, {"paste_img", "pasteImg"});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->second, "A");

  // Neither an array nor a number under the right name counts as a hit.
  const json not_object = json::array({"x"}), numbers = {{"paste_img", 5}};
  EXPECT_FALSE(first_string_field({&not_object, &numbers}, {"paste_img"}));
}

TEST(AnswerReaders, DataContentNeedsObjectsOnTheWay) {
  EXPECT_EQ(*read_data_content(json{{"data", {{"content", {1, 2}}}}}), json({1, 2}));
  EXPECT_EQ(read_data_content(json{{"data", json::array({1})}}), nullptr);
  EXPECT_EQ(read_data_content(json{{"data", {{"other", 1}}}}), nullptr);
  EXPECT_EQ(read_data_content(json::array()), nullptr);
  EXPECT_EQ(key_list_for_log(nullptr), "[]");
  // The default json object keeps its keys sorted, so b and a are listed as a and b.
  const json keys = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(key_list_for_log(&keys), R"(["a","b"])");
}

TEST(PreparePicture, SendsPicturesUpToTheBoundAsTheyCame) {
  // 3,145,728 bytes are exactly 4,194,304 Base64 characters.
  const std::string at_bound = png_of_size(100, 50, 3145728);
  auto p = prepare_png(at_bound);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->bytes, at_bound);
  EXPECT_EQ(p->width, 100u);
  EXPECT_EQ(p->height, 50u);

  // One byte more: s is just below 1, the box 99 × 49, the fit 98 × 49, a new PNG.
  p = prepare_png(png_of_size(100, 50, 3145729));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->width, 98u);
  // The height decides the fit: 49 rows at the picture's 2:1 shape give 98 columns, one fewer than
  // the box allows.
  EXPECT_EQ(p->height, 49u);
  EXPECT_LT(p->bytes.size(), 3145728u);
  auto decoded = platform::decode_picture(p->bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 98u);
  // The half-transparent source must keep its alpha channel through scaling and encoding again.
  EXPECT_TRUE(decoded->has_alpha);
}

TEST(PreparePicture, ScalesByTheSquareRootOfTheExcess) {
  // 12,582,912 bytes are 16,777,216 Base64 characters: s = 0.5.
  auto p = prepare_png(png_of_size(3000, 2000, 12582912));
  ASSERT_TRUE(p) << p.error();
  // Base64 length grows with the area, hence the root: 4,194,304 / 16,777,216 is 1/4, its root
  // 0.5, and 3000 × 2000 becomes 1500 × 1000.
  EXPECT_EQ(p->width, 1500u);
  EXPECT_EQ(p->height, 1000u);
}

TEST(PreparePicture, RefusesBytesThatAreNoPicture) {
  auto p = prepare_png("not a picture");
  ASSERT_FALSE(p);
  // rfind with position 0 can match only at the start, so this is a prefix test; the decoder's own
  // wording after it is left open.
  EXPECT_EQ(p.error().rfind("图片解码失败: ", 0), 0u) << p.error();
}

TEST(PageAnswer, KeysInTheirOrder) {
  TranslateResult r;
  r.img_w = 10;
  r.img_h = 20;
  r.regions.push_back({1, 2, 3, 4, "src", "dst", ""});
  // Comparing the dumped text catches a change of key order, which comparing json values might
  // not.
  EXPECT_EQ(to_json(r).dump(),
            R"({"img_w":10,"img_h":20,"regions":[{"x":1,"y":2,"w":3,"h":4,"context":"src","translated":"dst","bg_color":""}],"fused_image_base64":""})");
}

TEST(LogShortening, ShapeKeepsNoTextOfTheAnswer) {
  const json answer = {{"errorCode", "0"}, {"resRegions", {{{"context", "秘密文字"}, {"boundingBox", "1,2,3,4"}}}}, {"n", 3}};
  const std::string line = shape_for_log(answer);
  // Strings become their length in characters, so the four-character context reads 4 and not its
  // 12 bytes, while numbers stay readable.
  EXPECT_EQ(line, R"({"errorCode":"<len=1>","n":3,"resRegions":[{"boundingBox":"<len=7>","context":"<len=4>"}]})");
  EXPECT_EQ(line.find("秘密"), std::string::npos);
}

// A service's answer nested a million deep (2 MB) would overflow the stack of the log
// lines that walk it.
TEST(ParseAnswer, RefusesNestingBeyondSixtyFourLevels) {
  // The outer object is itself one level, so nested(63) is 64 levels deep and still accepted, and
  // nested(64) is 65 and refused.
  const auto nested = [](size_t depth) {
    return R"({"error_code":"52001","data":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  const json ok = parse_answer(nested(63));
  EXPECT_EQ(ok["error_code"], "52001");
  EXPECT_FALSE(redact_response_for_log(ok).empty());
  EXPECT_THROW(parse_answer(nested(64)), std::exception);
  EXPECT_THROW(parse_answer(nested(1000000)), std::exception);
  EXPECT_THROW(parse_answer("not json"), std::exception);
}
