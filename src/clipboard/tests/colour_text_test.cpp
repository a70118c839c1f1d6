/*
 * Two tables pin down colour_of_text: one pairs accepted notations with the exact colour, the
 * other lists near misses that must give none.
 */
#include <gtest/gtest.h>

#include "clipboard/colour_text.h"

namespace clipboard {
namespace {

// The rows fix how numbers are read: "1, 0, 0" is level 1 of 255, while "1.0, 0, 0" is a full
// fraction and gives FF. A half is rounded up: 0.5 × 255 = 127.5 becomes 128, or 80 in hex.
TEST(ColourText, NotationsThatNameAColour) {
  struct Case {
    const char* text;
    const char* colour;
  } cases[] = {
      {"#abc", "#AABBCC"},
      {"  #abc \n", "#AABBCC"},
      {"#A1b2C3", "#A1B2C3"},
      {"# 12ab34", "#12AB34"},
      {"\u3000#fff\u00a0", "#FFFFFF"},
      {"rgb(255, 128, 0)", "#FF8000"},
      {"RGB(255 128 0)", "#FF8000"},
      {"255,128,0", "#FF8000"},
      {"(255 128 0)", "#FF8000"},
      {"rgba(255,128,0)", "#FF8000"},
      {"rgbrgb(1,2,3)", "#010203"},
      {"1, 0, 0", "#010000"},
      {"+1, +0, 0", "#010000"},
      {"1.0, 0, 0", "#FF0000"},
      {"0.5 0.5 0.5", "#808080"},
      {".5,1.,0", "#80FF00"},
      {"0, 0, 1e0", "#0000FF"},
      {"255\t0\n0", "#FF0000"},
  };
  for (const auto& c : cases) {
    auto got = colour_of_text(c.text);
    // The assertion stops the test before an empty optional would be dereferenced.
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.colour) << c.text;
  }
}

// 4294967296 is 2 to the 32nd power: it would wrap to 0 in 32 bits and pass for black, so overflow
// has to be refused.
TEST(ColourText, TextsThatAreNotColours) {
  for (const char* text : {"#ABCD", "#AABBCCDD", "#abg", "#", "##abc", "hello", "", "   ", "rgba(255, 0, 0, 0.5)",
                           "256, 0, 0", "-1, 0, 0", "1.5, 0, 0", "0.5, 0.5", "1, 2, 3, 4", "nan, 0, 0",
                           "0x1, 0, 0", "1,,2", "rgb(1;2;3)", "4294967296, 0, 0", "inf, 0, 0"}) {
    EXPECT_FALSE(colour_of_text(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace clipboard
