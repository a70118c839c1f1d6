/*
 * Checks how a call with a binary body becomes an image: the grammar of the size headers, the
 * order of the RGBA checks with their exact error texts, and the cutting of the pixel bytes. The
 * PNG reader is checked for body kind and emptiness.
 */
#include "bridge/raw_body.h"

#include <gtest/gtest.h>

namespace bridge {
namespace {

Call rgba_call(std::string bytes, std::vector<std::pair<std::string, std::string>> headers) {
  return Call{"set_clipboard_image_raw", RawBytes{std::move(bytes)}, std::move(headers), "annotator"};
}

// Folds success and failure into one string, so that a single table can hold both; "<ok>" stands
// for a body that was accepted.
std::string rgba_error(const Call& c) {
  auto r = read_rgba_body(c);
  return r ? std::string("<ok>") : r.error();
}

TEST(RawBody, SizeHeaderGrammar) {
  // A size is ASCII digits with at most one leading plus, up to 4294967295. An empty want means
  // the text is refused, as for surrounding spaces, a unit, a minus sign or full-width digits.
  struct Case {
    const char* value;
    std::optional<uint32_t> want;
  } cases[] = {
      {"640", 640u},   {"+640", 640u},  {"0", 0u},          {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
      {" 640", std::nullopt}, {"640 ", std::nullopt}, {"640px", std::nullopt}, {"-1", std::nullopt}, {"+", std::nullopt},
      {"", std::nullopt}, {"++1", std::nullopt}, {"6\x7f", std::nullopt}, {"６４０", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_size_header(c.value), c.want) << '"' << c.value << '"';
}

TEST(RawBody, RgbaChecksInOrder) {
  // The rows follow the order of the checks: body kind, width, height, zero size, byte count. In
  // the 2147483648 row the need is exactly 2^64 bytes, which 64-bit arithmetic would wrap to 0,
  // and three bytes would then pass as enough.
  struct Case {
    Call call;
    std::string want;
  } cases[] = {
      {Call{"set_clipboard_image_raw", Json::object(), {}, "annotator"}, "set_clipboard_image_raw 需要二进制请求体(裸 RGBA)"},
      {rgba_call("abcd", {{"x-img-h", "1"}}), "缺少或非法的 header x-img-w"},
      {rgba_call("abcd", {{"x-img-w", " 1"}, {"x-img-h", "1"}}), "缺少或非法的 header x-img-w"},
      {rgba_call("abcd", {{"x-img-w", "1px"}, {"x-img-h", "1"}}), "缺少或非法的 header x-img-w"},
      {rgba_call("abcd", {{"x-img-w", "1"}, {"x-img-h", "x"}}), "缺少或非法的 header x-img-h"},
      {rgba_call("abcd", {{"x-img-w", "0"}, {"x-img-h", "480"}}), "非法图像尺寸 0×480"},
      {rgba_call("abc", {{"x-img-w", "1"}, {"x-img-h", "1"}}), "RGBA 字节数不足: 收到 3 字节，1×1 需要 4 字节"},
      // Sizes whose byte count passes 64 bits must not wrap around to a small number.
      {rgba_call("abc", {{"x-img-w", "4294967295"}, {"x-img-h", "4294967295"}}),
       "RGBA 字节数不足: 收到 3 字节，4294967295×4294967295 需要 73786976260478468100 字节"},
      {rgba_call("abc", {{"x-img-w", "2147483648"}, {"x-img-h", "2147483648"}}),
       "RGBA 字节数不足: 收到 3 字节，2147483648×2147483648 需要 18446744073709551616 字节"},
      {rgba_call("abcd", {{"X-Img-W", "+1"}, {"X-IMG-H", "1"}}), "<ok>"},
  };
  for (const auto& c : cases) EXPECT_EQ(rgba_error(c.call), c.want);
}

TEST(RawBody, RgbaPixelsAreTheFirstWidthTimesHeightTimesFourBytes) {
  // 2×1 pixels need 8 bytes, so of the ten sent the trailing "89" is left out and is no error.
  const Call call = rgba_call("0123456789", {{"x-img-w", "2"}, {"x-img-h", "1"}});
  auto r = read_rgba_body(call);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->width, 2u);
  EXPECT_EQ(r->height, 1u);
  EXPECT_EQ(r->pixels, "01234567");
}

TEST(RawBody, PngBody) {
  EXPECT_EQ(read_png_body(Call{"save_pending_capture", Json::object(), {}, "editor"}).error(),
            "save_pending_capture 需要二进制请求体(裸 PNG)");
  EXPECT_EQ(read_png_body(Call{"save_pending_capture", RawBytes{}, {}, "editor"}).error(), "save_pending_capture 收到空 PNG");
  // Four bytes are no complete PNG, yet they are accepted and returned unchanged: the reader does
  // not decode the image.
  const Call png{"save_pending_capture", RawBytes{"\x89PNG"}, {}, "editor"};
  auto ok = read_png_body(png);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "\x89PNG");
}

}  // namespace
}  // namespace bridge
