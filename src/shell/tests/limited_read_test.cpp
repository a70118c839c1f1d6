/*
 * Checks that a stream is read whole up to a byte cap and refused beyond it, with the cap named in
 * the error.
 */
#include "shell/limited_read.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

Result<std::string> read_all(const std::string& content, uint64_t cap) {
  // The stream borrows the bytes, so content must outlive it.
  GInputStream* in = g_memory_input_stream_new_from_data(content.data(), static_cast<gssize>(content.size()), nullptr);
  auto r = read_limited(in, cap);
  g_object_unref(in);
  return r;
}

TEST(LimitedRead, ReadsUpToTheCapAndRefusesOneByteMore) {
  const std::string big(200 * 1024 + 7, 'x');  // several reads' worth
  auto whole = read_all(big, big.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, big);
  // The text has 204807 bytes, one above this cap.
  auto over = read_all(big, big.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "请求体超过上限 204806 字节");
  EXPECT_EQ(*read_all("", 0), "");
  EXPECT_EQ(*read_limited(nullptr, 0), "");
}

}  // namespace
}  // namespace shell
