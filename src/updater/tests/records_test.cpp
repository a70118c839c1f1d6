/*
 * Checks the text formats the updater reads and writes: release lists, the update manifest, the
 * release cache and checksum files. The JSON readers return either a value or an error, and a
 * single bad field rejects the document, while the checksum parser skips a bad line and keeps the
 * rest. Between them sits the filter that turns a release list into version candidates. The tests
 * feed literal text or hand-built records and share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "updater/checksums.h"
#include "updater/release_records.h"

using namespace updater;

namespace {

// Sets only what the candidate filter tests vary; the other fields keep their defaults.
GhRelease rel(const char* tag, bool prerelease = false, bool draft = false) {
  GhRelease r;
  r.tag_name = tag;
  r.prerelease = prerelease;
  r.draft = draft;
  return r;
}

TEST(ReleaseRecords, ReadsAListWithDefaultsAndSkipsUnknownKeys) {
  // The first entry carries only some of the fields, plus the unknown keys "id" and "uploader".
  // The second sets the optional ones, so defaults and given values are checked in one read.
  auto r = read_release_list(
      R"([{"tag_name":"v7.6.0","id":5,"assets":[{"name":"a","browser_download_url":"u","uploader":{}}]},
          {"tag_name":"x","name":"N","body":"B","prerelease":true,"draft":true,"published_at":"P","assets":[],"html_url":"H"}])");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 2u);
  const GhRelease& a = (*r)[0];
  EXPECT_EQ(a.name, "");
  EXPECT_EQ(a.body, "");
  EXPECT_FALSE(a.prerelease);
  EXPECT_FALSE(a.draft);
  ASSERT_EQ(a.assets.size(), 1u);
  // The asset gives no size, which reads as 0 and is not an error.
  EXPECT_EQ(a.assets[0].size, 0u);
  EXPECT_TRUE((*r)[1].prerelease && (*r)[1].draft);
  EXPECT_EQ((*r)[1].html_url, "H");
}

TEST(ReleaseRecords, OneBadFieldRejectsTheWholeDocument) {
  struct Case {
    const char* text;
    const char* error_start;
  };
  // In the first case the entry "a" is good and "b" has a null body, yet no partial list comes
  // back: null is not the same as an absent field. A repeated key is refused too, unlike a
  // repeated language in the manifest notes.
  for (const Case& c : {Case{R"([{"tag_name":"a"},{"tag_name":"b","body":null}])", "invalid type: null"},
                        Case{R"([{"name":"x"}])", "missing field `tag_name`"},
                        Case{R"([{"tag_name":"a","tag_name":"b"}])", "duplicate field `tag_name`"},
                        Case{R"([{"tag_name":"a","assets":[{"name":"n"}]}])", "missing field `browser_download_url`"},
                        Case{R"([{"tag_name":"a","assets":[{"name":"n","browser_download_url":"u","size":-1}]}])",
                             "invalid type"},
                        Case{R"({"tag_name":"a"})", "invalid type"}}) {
    auto r = read_release_list(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << c.text << " -> " << r.error();
  }
}

TEST(ReleaseRecords, ManifestDefaultsAndRefusals) {
  auto empty = read_update_manifest_text("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->schema_version, 0u);
  EXPECT_EQ(empty->policy.severity, "recommended");
  // An absent percentage means everyone, 100, while an explicit 0 below must stay 0 and not fall
  // back to the default.
  EXPECT_EQ(empty->policy.rollout_percentage, 100);
  EXPECT_TRUE(empty->notes.empty());
  auto zero = read_update_manifest_text(R"({"policy":{"rollout_percentage":0},"notes":{"en":"a","en":"b"}})");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->policy.rollout_percentage, 0);
  EXPECT_EQ(zero->notes.at("en"), "b");  // a repeated language: the last text
  for (const char* bad : {R"({"policy":{"rollout_percentage":256}})", R"({"policy":null})", R"({"latest":null})",
                          R"({"schema_version":1.5})", R"({"notes":{"en":3}})", R"({"notes":{"en":null}})"}) {
    EXPECT_FALSE(read_update_manifest_text(bad)) << bad;
  }
}

TEST(ReleaseRecords, ACacheWrittenReadsBackTheSame) {
  // The values contain quotes and a line break, so the round trip also tests the escaping.
  ReleaseCache c{"W/\"x\"", {{"v7.6.0-rc.1", "T \"q\"", "line\nnext", true, true, "P", {{"n", "u", 123}}, "H"}, rel("v1.0.0")}};
  const std::string text = write_release_cache(c);
  // The break inside the body must be written as an escape, which keeps the whole cache on one
  // line.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.rfind(R"({"etag":"W/\"x\"","releases":[{"tag_name":"v7.6.0-rc.1","name":"T \"q\"",)", 0), 0u) << text;
  auto back = read_release_cache(text);
  ASSERT_TRUE(back) << back.error();
  // Comparing the text written again covers every field the writer puts out, without a comparison
  // operator on the records.
  EXPECT_EQ(write_release_cache(*back), text);
  EXPECT_FALSE(read_release_cache(R"({"releases":[]})"));
}

TEST(ReleaseRecords, CandidatesDropDraftsNonVersionsAndUnwantedBetas) {
  // Spaces around a tag are trimmed. "7.6" lacks a third number and "release-7.6.0" has a foreign
  // prefix, so neither is a version. v7.7.0 is a draft and v7.8.0 is flagged as a prerelease.
  std::vector<GhRelease> list = {rel(" v7.6.0 "), rel("7.6"),  rel("release-7.6.0"), rel("v7.7.0", false, true),
                                 rel("v7.8.0", true),  rel("7.6.1-rc.1")};
  auto stable = release_candidates(list, false);
  ASSERT_EQ(stable.size(), 2u);
  EXPECT_EQ(version_text(stable[0].version), "7.6.0");
  EXPECT_EQ(version_text(stable[1].version), "7.6.1-rc.1");  // not flagged: a candidate
  // Allowing betas adds v7.8.0 to the two above; the draft stays out.
  EXPECT_EQ(release_candidates(list, true).size(), 3u);
}

TEST(Checksums, ReadsUpperCaseCrlfAndBinaryMarksAndSkipsMalformedLines) {
  const std::string upper(64, 'A');
  const std::string text = upper + " *Vantrix-a.tar.gz\r\n" +                  // binary mark, CRLF
                           std::string(63, 'b') + "  short.deb\r\n" +          // 63 digits: skipped
                           std::string(63, 'c') + "G  nonhex.deb\n" +          // not hexadecimal: skipped
                           std::string(64, 'd') + "\n" +                       // one token: skipped
                           std::string(64, 'e') + "  **plain.deb extra\n" +    // more than one "*"
                           std::string(64, 'f') + "  plain.deb";               // a later line wins, no end
  const auto map = parse_checksums(text);
  // Six lines give two names: three are malformed, and the last two both name plain.deb.
  EXPECT_EQ(map.size(), 2u);
  // The digest was given in upper case and is stored in lower case, so lookups can be compared
  // with lower-case digests directly.
  EXPECT_EQ(map.at("Vantrix-a.tar.gz"), std::string(64, 'a'));
  EXPECT_EQ(map.at("plain.deb"), std::string(64, 'f'));
  EXPECT_FALSE(map.contains("short.deb"));
  EXPECT_FALSE(map.contains("nonhex.deb"));
}

}  // namespace
