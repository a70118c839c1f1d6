/*
 * Checks the report reader and the answer writer of the OCR module. A table of raw program outputs
 * is run through parse_report, and each row expects either the exact lines or the start of an
 * error text. Two further tests pin details the table leaves out: what a parse error quotes, and
 * the key order of the JSON built from a result.
 */
#include "ocr/report.h"

#include <gtest/gtest.h>

namespace ocr {
namespace {

struct Case {
  const char* name;
  const char* output;
  // Members left out of an entry take their defaults, so {"a"} expects a line with a zero box.
  std::vector<OcrTextLine> lines;  // expected when ok
  const char* error_start;         // expected error prefix, or nullptr
};

TEST(Report, ReadsOnlyResultsUnderItsRules) {
  // 4294967297 is 2^32 + 1, so its low 32 bits give 1, while 9223372036854775808 is one past the
  // int64 maximum and must be refused instead of wrapped.
  const Case cases[] = {
      {"banner skipped, other keys ignored",
       "glyphex 1.0 (small)\n{\"engine\":\"small\",\"results\":[{\"text\":\"Hi\",\"confidence\":0.9,\"box\":[1,2,3,4]}],\"count\":1}\n",
       {{"Hi", 1, 2, 3, 4}}, nullptr},
      {"negative box numbers become 0", R"({"results":[{"text":"a","confidence":1,"box":[-5,10,20,30]}]})",
       {{"a", 0, 10, 20, 30}}, nullptr},
      {"box of another length, null or none gives zeros",
       R"({"results":[{"text":"a","confidence":1,"box":[1,2,3]},{"text":"b","confidence":1,"box":[1,2,3,4,5]},)"
       R"({"text":"c","confidence":1,"box":null},{"text":"d","confidence":1}]})",
       {{"a"}, {"b"}, {"c"}, {"d"}}, nullptr},
      {"low 32 bits of a large box number", R"({"results":[{"text":"a","confidence":1,"box":[4294967297,0,0,0]}]})",
       {{"a", 1, 0, 0, 0}}, nullptr},
      {"blank texts dropped, spaces around letters kept",
       "{\"results\":[{\"text\":\"  \",\"confidence\":1},{\"text\":\"\\u3000\",\"confidence\":1},{\"text\":\" x \",\"confidence\":1}]}",
       {{" x "}}, nullptr},
      {"empty results", R"({"results":[]})", {}, nullptr},
      {"no brace at all", "Segmentation fault", {}, "OCR CLI 未输出 JSON，stdout: Segmentation fault"},
      {"text after the report", R"({"results":[]} trailing)", {}, "解析 OCR JSON 失败: "},
      {"fraction in a box", R"({"results":[{"text":"a","confidence":1,"box":[1.5,2,3,4]}]})", {}, "解析 OCR JSON 失败: "},
      {"box number past int64", R"({"results":[{"text":"a","confidence":1,"box":[9223372036854775808,2,3,4]}]})", {},
       "解析 OCR JSON 失败: "},
      {"missing confidence", R"({"results":[{"text":"a"}]})", {}, "解析 OCR JSON 失败: "},
      {"missing text", R"({"results":[{"confidence":1}]})", {}, "解析 OCR JSON 失败: "},
      {"missing results", R"({"count":0})", {}, "解析 OCR JSON 失败: "},
      {"repeated key in an item", R"({"results":[{"text":"a","text":"b","confidence":1}]})", {}, "解析 OCR JSON 失败: "},
      {"repeated key in the record", R"({"results":[],"results":[]})", {}, "解析 OCR JSON 失败: "},
      {"garbage after a brace", "{garbage", {}, "解析 OCR JSON 失败: "},
  };
  for (const auto& c : cases) {
    auto r = parse_report(c.output);
    if (c.error_start) {
      // ASSERT leaves the whole test at the first wrong outcome, so the rows after it do not run;
      // it also keeps error() from being read on a success.
      ASSERT_FALSE(r) << c.name;
      // rfind with position 0 can match only at the start, which makes this a prefix test; the
      // parser's own wording after the prefix stays free.
      EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << c.name << ": " << r.error();
    } else {
      ASSERT_TRUE(r) << c.name << ": " << r.error();
      EXPECT_EQ(*r, c.lines) << c.name;
    }
  }
}

TEST(Report, ParseErrorNamesPlaceAndQuotesTheJson) {
  auto r = parse_report("banner {\"results\": [}");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("line 1"), std::string::npos) << r.error();
  // The quote begins at the brace, so the banner before it must not appear between the label and
  // the JSON.
  EXPECT_NE(r.error().find("，JSON内容: {\"results\": [}"), std::string::npos) << r.error();
}

TEST(Report, AnswerKeepsKeyOrder) {
  OcrTextResult r{10, 20, {{"你好", 1, 2, 3, 4}}};
  // Comparing the dumped text, not parsed values, is what makes the order of the keys count.
  EXPECT_EQ(to_json(r).dump(), R"({"img_w":10,"img_h":20,"lines":[{"text":"你好","x":1,"y":2,"w":3,"h":4}]})");
}

}  // namespace
}  // namespace ocr
