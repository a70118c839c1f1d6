/*
 * Looks up the embedded start page with and without a leading slash, expecting the same bytes, and
 * checks that an unknown, climbing or empty path finds nothing.
 */
#include <gtest/gtest.h>

#include "assets/assets.h"

TEST(Assets, ConsolePageIsEmbedded) {
  auto page = assets::find("index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->mime, "text/html; charset=utf-8");
  EXPECT_NE(page->bytes.find("<div id=\"app\">"), std::string::npos);
  EXPECT_EQ(assets::find("/index.html")->bytes, page->bytes);
}

TEST(Assets, UnknownAndClimbingPathsAreNotFound) {
  EXPECT_FALSE(assets::find("nope.html").has_value());
  EXPECT_FALSE(assets::find("../index.html").has_value());
  EXPECT_FALSE(assets::find("").has_value());
}
