/*
 * Checks html_fragment_text from raw clipboard data to trimmed text, with and without a header. A
 * helper builds headers whose byte offsets really match the markup, and the last test feeds
 * nesting deep enough to exhaust a recursive walk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "clipboard/html_text.h"

namespace clipboard {
namespace {

// A fragment with a header whose offsets point at it, as programs copy HTML.
std::string with_header(const std::string& before, const std::string& fragment, const std::string& after) {
  // The %010zu fields pad each offset to ten digits, which makes this header 105 bytes long
  // whatever the offsets are.
  const std::string head_tmpl = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
  char head[256];
  std::size_t start = 0;
  // The header's length does not depend on the numbers (ten digits each).
  std::snprintf(head, sizeof head, head_tmpl.c_str(), std::size_t(0), std::size_t(0));
  // Offsets count from the first byte of the header. For the row below that uses this helper,
  // start is 105 + 12 = 117 and end is 117 + 13 = 130.
  start = std::strlen(head) + before.size();
  std::snprintf(head, sizeof head, head_tmpl.c_str(), start, start + fragment.size());
  return head + before + fragment + after;
}

// An expected nullopt means the data is refused, while an empty string means it was read and held
// no text. In the last row the first line takes 18 bytes, so offset 19 points at the second byte
// of a two-byte character. The row of ten zeros leaves no digits once leading zeros are stripped,
// so the default bounds hold and the header line itself comes out as text. "&amp;lt;" must be
// decoded once, to "&lt;" and not to "<".
TEST(HtmlText, FragmentsBecomePlainText) {
  struct Case {
    const char* what;
    std::string data;
    std::optional<std::string> text;
  } cases[] = {
      {"tags removed, entities decoded", "<b>a &lt; b</b> &amp;&nbsp;<i>c</i>&quot;&#39;&gt;", "a < b & c\"'>"},
      {"the ampersand last", "<p>&amp;lt;</p>", "&lt;"},
      {"a trailing no-break space is trimmed", "  <div>x&nbsp;</div>\n", "x"},
      {"only tags", "<br><img src=\"x\">", ""},
      {"a > outside a tag is text", "a > b", "a > b"},
      {"scripts and style sheets are no text", "<style>p{color:red}</style><p>shown</p><script>alert(1)</script>", "shown"},
      {"an upper-case script too", "x<SCRIPT type=\"text/javascript\">var y = '<b>';</SCRIPT>z", "xz"},
      {"comments are no text", "a<!-- <b>hidden</b> -->b", "ab"},
      {"every entity is decoded", "caf&eacute; &#x4E2D; &euro;", "caf\xC3\xA9 \xE4\xB8\xAD \xE2\x82\xAC"},
      {"a < that opens no tag is text", "1 < 2", "1 < 2"},
      {"the header's fragment only", with_header("<html><body>", "<b>picked</b>", "</body></html>"), "picked"},
      {"an offset beyond the data", "StartFragment:10\r\nEndFragment:999\r\n<b>x</b>", std::nullopt},
      {"start after end", "StartFragment:20\r\nEndFragment:10\r\n<b>xxxxxxxxxxxxxx</b>", std::nullopt},
      {"ten zeros end the header", "StartFragment:0000000000\r\n<b>all</b>", "StartFragment:0000000000\r\nall"},
      {"other keys are skipped", "Version:1.0\r\nSourceURL:https://example.org/\r\n<i>t</i>", "Version:1.0\r\nSourceURL:https://example.org/\r\nt"},
      {"not UTF-8", std::string("<b>\xff</b>"), std::nullopt},
      {"the middle of a character", "StartFragment:19\r\n\xc3\xa9", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(html_fragment_text(c.data), c.text) << c.what;
}

TEST(HtmlText, DeepNestingIsReadOrRefusedSafely) {
  // The spans are never closed, so the text sits at the innermost level and closing them is left
  // to the parser.
  const auto nested = [](int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<span>";
    return html + "deep";
  };
  EXPECT_EQ(html_fragment_text(nested(200)), "deep");
  // Beyond the parser's depth limit the text is left out; nothing overflows.
  const auto deep = html_fragment_text(nested(100000));
  // Whatever the depth, the input is valid UTF-8 with no header, so an answer is due; it must
  // exist before it is dereferenced below.
  ASSERT_TRUE(deep.has_value());
  // Both outcomes pass because the depth limit belongs to the parser library.
  EXPECT_TRUE(*deep == "deep" || deep->empty()) << *deep;
}

}  // namespace
}  // namespace clipboard
