#include "shell/raw_upload.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Clock = UploadStore::Clock;
using namespace std::chrono_literals;

const Headers kPath = {{"x-path", "%2Ftmp%2Fa.png"}};

UploadPiece at(uint64_t offset, uint64_t total) { return {"u1", offset, total}; }

UploadStore store(uint64_t cap = 1000) { return UploadStore(UploadLimits{cap, 30s}); }

TEST(RawUpload, PiecesInAnyOrderMakeTheWholeBodyOnce) {
  auto s = store();
  const auto t = Clock::now();
  auto a = s.add("k", at(6, 10), kPath, "ghij", t);
  ASSERT_TRUE(a);
  EXPECT_FALSE(*a);
  auto b = s.add("k", at(0, 10), kPath, "abc", t);
  ASSERT_TRUE(b);
  EXPECT_FALSE(*b);
  EXPECT_EQ(s.held_bytes(), 10u);
  // The same piece again changes nothing.
  auto again = s.add("k", at(0, 10), kPath, "abc", t);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  auto c = s.add("k", at(3, 10), kPath, "def", t);
  ASSERT_TRUE(c);
  ASSERT_TRUE(*c);
  EXPECT_EQ(**c, "abcdefghij");
  EXPECT_EQ(s.open_uploads(), 0u);
  EXPECT_EQ(s.held_bytes(), 0u);
}

TEST(RawUpload, KeysKeepUploadsApart) {
  auto s = store();
  const auto t = Clock::now();
  ASSERT_TRUE(s.add("page1", at(0, 4), kPath, "ab", t));
  ASSERT_TRUE(s.add("page2", at(0, 4), kPath, "xy", t));
  auto done = s.add("page2", at(2, 4), kPath, "zw", t);
  ASSERT_TRUE(done && *done);
  EXPECT_EQ(**done, "xyzw");
  EXPECT_EQ(s.open_uploads(), 1u);
}

// Each case opens an upload with "abcd" at 0 of 10 bytes (or not, when `first` is empty),
// then sends the bad piece: refused, and the upload is gone with what it held.
TEST(RawUpload, ABadPieceIsRefusedAndDropsItsUpload) {
  struct Case {
    const char* what;
    UploadPiece piece;
    Headers headers;
    std::string bytes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"overlaps the piece before", at(3, 10), kPath, "xy", "分段上传的片段相互重叠"},
      {"overlaps the piece after", {"u1", 0, 10}, kPath, "abcdX", "分段上传的片段相互重叠"},
      {"same offset, other bytes", at(0, 10), kPath, "abcX", "分段上传的片段相互重叠"},
      {"runs past the end", at(8, 10), kPath, "xyz", "分段上传的片段超出总长"},
      {"offset past the end", at(11, 10), kPath, "x", "分段上传的片段超出总长"},
      {"empty piece", at(4, 10), kPath, "", "分段上传的片段超出总长"},
      {"other total", at(4, 11), kPath, "x", "分段上传的总长前后不一"},
      {"other path", at(4, 10), {{"x-path", "%2Fetc%2Fpasswd"}}, "x", "分段上传的请求头前后不一"},
      {"path dropped", at(4, 10), {}, "x", "分段上传的请求头前后不一"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = store();
    const auto t = Clock::now();
    ASSERT_TRUE(s.add("k", at(0, 10), kPath, "abcd", t));
    auto r = s.add("k", c.piece, c.headers, c.bytes, t);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(s.open_uploads(), 0u);
    EXPECT_EQ(s.held_bytes(), 0u);
    // The rest of the body no longer completes anything: it opens a new upload.
    auto rest = s.add("k", at(4, 10), kPath, "efghij", t);
    ASSERT_TRUE(rest);
    EXPECT_FALSE(*rest);
  }
}

TEST(RawUpload, HeaderNamesCompareWithoutCaseAndUploadHeadersAside) {
  auto s = store();
  const auto t = Clock::now();
  ASSERT_TRUE(s.add("k", at(0, 2), {{"X-Path", "p"}, {"x-upload-offset", "0"}}, "a", t));
  auto done = s.add("k", at(1, 2), {{"x-upload-offset", "1"}, {"x-path", "p"}}, "b", t);
  ASSERT_TRUE(done && *done);
  EXPECT_EQ(**done, "ab");
}

TEST(RawUpload, TheCapCountsEveryOpenUpload) {
  auto s = store(100);
  const auto t = Clock::now();
  ASSERT_TRUE(s.add("a", at(0, 60), kPath, "x", t));
  auto over = s.add("b", at(0, 41), kPath, "y", t);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "分段上传超过上限 100 字节");
  EXPECT_EQ(s.open_uploads(), 1u);
  EXPECT_TRUE(s.add("b", at(0, 40), kPath, "y", t));
  EXPECT_EQ(s.held_bytes(), 100u);
  EXPECT_FALSE(s.add("c", at(0, uint64_t{1} << 62), kPath, "z", t));
}

TEST(RawUpload, AQuietUploadExpiresAndFreesItsShare) {
  auto s = store(100);
  const auto t = Clock::now();
  ASSERT_TRUE(s.add("old", at(0, 100), kPath, "x", t));
  ASSERT_TRUE(s.add("old", at(1, 100), kPath, "y", t + 20s));
  s.expire(t + 45s);  // quiet for 25 s: kept
  EXPECT_EQ(s.open_uploads(), 1u);
  s.expire(t + 51s);
  EXPECT_EQ(s.open_uploads(), 0u);
  EXPECT_EQ(s.held_bytes(), 0u);
  // A new piece sweeps too: the cap is free again for another upload.
  auto s2 = store(100);
  ASSERT_TRUE(s2.add("old", at(0, 100), kPath, "x", t));
  auto fresh = s2.add("new", at(0, 100), kPath, "y", t + 31s);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(s2.open_uploads(), 1u);
}

TEST(RawUpload, ReadsThePieceHeaders) {
  EXPECT_FALSE(upload_piece({{"x-path", "p"}}).has_value());
  auto ok = upload_piece({{"X-Upload-Id", "ab-1"}, {"x-upload-offset", "262144"}, {"x-upload-total", "6600000"}});
  ASSERT_TRUE(ok && *ok);
  EXPECT_EQ((*ok)->id, "ab-1");
  EXPECT_EQ((*ok)->offset, 262144u);
  EXPECT_EQ((*ok)->total, 6600000u);
  const std::vector<Headers> bad = {
      {{"x-upload-offset", "0"}, {"x-upload-total", "5"}},
      {{"x-upload-id", ""}, {"x-upload-offset", "0"}, {"x-upload-total", "5"}},
      {{"x-upload-id", std::string(65, 'a')}, {"x-upload-offset", "0"}, {"x-upload-total", "5"}},
      {{"x-upload-id", "a"}, {"x-upload-total", "5"}},
      {{"x-upload-id", "a"}, {"x-upload-offset", "-1"}, {"x-upload-total", "5"}},
      {{"x-upload-id", "a"}, {"x-upload-offset", "0"}, {"x-upload-total", "5 "}},
      {{"x-upload-id", "a"}, {"x-upload-offset", "0"}, {"x-upload-total", "99999999999999999999"}},
  };
  for (const auto& h : bad) {
    auto r = upload_piece(h);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(*r);
  }
}

}  // namespace
}  // namespace shell
