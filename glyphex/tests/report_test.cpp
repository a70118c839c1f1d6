/*
 * Compares the two output formats, JSON and plain text, with complete expected strings, so a
 * changed space or line break fails too. Both reports are fed the same two-line result, then an
 * empty one. Escaping and number formatting are also tested alone, because the JSON report depends
 * on both.
 */
#include "report.h"

#include <gtest/gtest.h>

namespace glyphex {
namespace {

TEST(JsonEscape, EscapesControlBytesQuotesAndBackslashesOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/"},
      {std::string("x\x01y"), "x\\u0001y"},
      {std::string("\x1f"), "\\u001f"},
      {std::string("\0", 1), "\\u0000"},
      {"中文 ü", "中文 ü"},
      {"/\x7f", "/\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.in), c.out);
}

// Trailing zeros and a bare decimal point are dropped, so 1.0 prints as "1". The seventh digit
// onwards is rounded away, and very small values switch to an exponent.
TEST(FormatConfidence, UsesSixSignificantDigitsInTheShorterNotation) {
  EXPECT_EQ(FormatConfidence(1.0f), "1");
  EXPECT_EQ(FormatConfidence(0.5f), "0.5");
  EXPECT_EQ(FormatConfidence(0.987654f), "0.987654");
  EXPECT_EQ(FormatConfidence(0.98765432f), "0.987654");
  EXPECT_EQ(FormatConfidence(1e-05f), "1e-05");
  EXPECT_EQ(FormatConfidence(0.0f), "0");
}

// Chosen to show differences: 123.987 must print as 123, so it is cut and not rounded; the quotes
// and the tab need escaping in JSON but not in text; the negative x must survive.
OcrResult two_lines() {
  OcrResult r;
  r.inference_ms = 123.987;
  r.memory_mb = 57;
  r.lines.push_back({"Hello \"World\"", 0.5f, 10, 20, 41, 21});
  r.lines.push_back({"第二行\ttab", 1.0f, -3, 0, 7, 8});
  return r;
}

// The picture path given as the fourth setting does not appear in the JSON. A comma follows each
// result except the last.
TEST(JsonReport, WritesTheKeysInOrderAndOneResultPerLine) {
  const std::string expected =
      "{\n"
      "  \"engine\": \"small\",\n"
      "  \"backend\": \"CPU\",\n"
      "  \"cls\": true,\n"
      "  \"inference_ms\": 123,\n"
      "  \"memory_mb\": 57,\n"
      "  \"count\": 2,\n"
      "  \"results\": [\n"
      "    {\"text\": \"Hello \\\"World\\\"\", \"confidence\": 0.5, \"box\": [10,20,41,21]},\n"
      "    {\"text\": \"第二行\\ttab\", \"confidence\": 1, \"box\": [-3,0,7,8]}\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(JsonReport({"small", "CPU", true, "p.png"}, two_lines()), expected);
}

// The brackets stay on separate lines even with nothing between them, and the counters of a
// default result print as 0.
TEST(JsonReport, EmptyResultClosesTheListAtOnce) {
  const std::string expected =
      "{\n"
      "  \"engine\": \"tiny\",\n"
      "  \"backend\": \"CPU\",\n"
      "  \"cls\": false,\n"
      "  \"inference_ms\": 0,\n"
      "  \"memory_mb\": 0,\n"
      "  \"count\": 0,\n"
      "  \"results\": [\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(JsonReport({"tiny", "CPU", false, "p.png"}, OcrResult{}), expected);
}

// Numbering starts at 1. Texts are written raw, so the quotes and the tab appear unescaped, and
// the box reads as position, then width x height.
TEST(TextReport, NumbersTheLinesAndSumsUp) {
  const std::string expected =
      "========================================\n"
      " PP-OCRv6 CLI  engine=small  backend=CPU  cls=on\n"
      " image: dir/p ü.png\n"
      "----------------------------------------\n"
      "[1] Hello \"World\"  (conf=0.5, box=10,20 41x21)\n"
      "[2] 第二行\ttab  (conf=1, box=-3,0 7x8)\n"
      "----------------------------------------\n"
      " lines=2  time=123ms  mem=57MB\n"
      "========================================\n";
  EXPECT_EQ(TextReport({"small", "CPU", true, "dir/p ü.png"}, two_lines()), expected);
}

// The placeholder takes the place of the numbered lines; header and summary remain.
TEST(TextReport, SaysSoWhenNothingWasFound) {
  const std::string expected =
      "========================================\n"
      " PP-OCRv6 CLI  engine=tiny  backend=CPU  cls=off\n"
      " image: p.png\n"
      "----------------------------------------\n"
      "(no text detected)\n"
      "----------------------------------------\n"
      " lines=0  time=0ms  mem=0MB\n"
      "========================================\n";
  EXPECT_EQ(TextReport({"tiny", "CPU", false, "p.png"}, OcrResult{}), expected);
}

}  // namespace
}  // namespace glyphex
