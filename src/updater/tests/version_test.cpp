/*
 * Pins the ordering of versions, the strict grammar that parsing accepts, and the text and prefix
 * helpers around it.
 */
#include <gtest/gtest.h>

#include "updater/version.h"

using namespace updater;

namespace {

// A text that does not parse is recorded as a failure and replaced by a default Version, so the
// test goes on instead of reading an empty result.
Version v(const char* text) {
  auto r = parse_version(text);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error());
  return r ? *r : Version{};
}

TEST(Version, OrdersByPrecedenceThenBuildMetadata) {
  // Each list is strictly ascending.
  const std::vector<std::vector<const char*>> chains = {
      {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
       "1.0.0-rc.1", "1.0.0"},
      {"7.5.0", "7.5.1", "7.6.0-rc.1", "7.6.0", "7.10.0", "10.0.0"},
      {"1.0.0", "1.0.0+1", "1.0.0+2", "1.0.0+10", "1.0.0+010", "1.0.0+a"},
      {"1.0.0+1", "1.0.0+1.0"},
  };
  // Neighbours are compared in both directions, so a comparison that is wrong one way round is
  // caught too. Build metadata takes part: +2 comes before +10 as a number, and +010 follows +10.
  for (const auto& chain : chains) {
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      EXPECT_TRUE(compare_versions(v(chain[i]), v(chain[i + 1])) < 0) << chain[i] << " < " << chain[i + 1];
      EXPECT_TRUE(compare_versions(v(chain[i + 1]), v(chain[i])) > 0) << chain[i + 1] << " > " << chain[i];
    }
  }
  EXPECT_TRUE(compare_versions(v("1.2.3-x+b"), v("1.2.3-x+b")) == 0);
}

TEST(Version, RefusesAnythingButTheStrictGrammar) {
  // The last entry is above the largest 64-bit number.
  for (const char* bad : {"", "7.6", "7.6.0.1", "07.6.0", "7.06.0", "v7.6.0", " 7.6.0", "7.6.0-", "7.6.0-01",
                          "7.6.0-a..b", "7.6.0+", "7.6.0+a/b", "7.6.0-../x", "7.6.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
  EXPECT_TRUE(parse_version("7.6.0-0.rc-1+001"));  // leading zeros are fine in build metadata
}

TEST(Version, CanonicalTextAndTagPrefix) {
  EXPECT_EQ(version_text(v("7.6.0-rc.1+b.5")), "7.6.0-rc.1+b.5");
  // More than one leading v goes, in either case.
  EXPECT_EQ(strip_version_prefix("  vV7.6.0\t"), "7.6.0");
  EXPECT_EQ(strip_version_prefix("\xE3\x80\x80v7.6.0"), "7.6.0");  // an ideographic space too
}

}  // namespace
