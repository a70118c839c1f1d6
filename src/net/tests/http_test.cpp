/*
 * Checks the HTTP helpers that need no server: header validation, host extraction from a URL and
 * reason phrases, plus a post that must fail on its header alone.
 */
#include <gtest/gtest.h>

#include "net/http.h"

using namespace net::http;

TEST(HttpHeaders, NamesAreTokensAndValuesHaveNoControlBytes) {
  EXPECT_TRUE(valid_header_name("X-Signature"));
  EXPECT_FALSE(valid_header_name(""));
  EXPECT_FALSE(valid_header_name("X Sig"));
  EXPECT_FALSE(valid_header_name("X:Sig"));
  // A tab is the one control character accepted here; CR, LF and DEL (0x7f) are refused.
  EXPECT_TRUE(valid_header_value("Bearer a\tb"));
  EXPECT_FALSE(valid_header_value("a\r\nInjected: 1"));
  EXPECT_FALSE(valid_header_value(std::string("a\x7f")));
}

TEST(HttpHeaders, ARefusedHeaderIsATransportFailureWithoutAConnection) {
  Request r;
  r.url = "https://127.0.0.1:9/x";
  r.headers = {{"X-Bad", "line\nbreak"}};
  const auto res = post(r);
  ASSERT_TRUE(res.transport_error);
  EXPECT_EQ(res.status, 0);
}

TEST(HttpUrl, HostOfAUrl) {
  EXPECT_EQ(url_host("https://ingest.example.com"), "ingest.example.com");
  EXPECT_EQ(url_host("https://ingest.example.com:8443/v1"), "ingest.example.com");
  // The port and the IPv6 brackets are both dropped.
  EXPECT_EQ(url_host("https://[::1]:8443/v1"), "::1");
  EXPECT_EQ(url_host("no scheme"), "");
}

TEST(HttpStatus, ReasonPhrases) {
  EXPECT_EQ(reason_phrase(503), "Service Unavailable");
  EXPECT_EQ(reason_phrase(299), "<unknown status code>");
}
