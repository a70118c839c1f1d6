// The direct PNG decoder against OpenCV's codec: the same pixels for every kind
// of PNG, and everything it does not take left to the codec.
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "png_decode.h"

namespace glyphex {
namespace {

struct PngKind {
  const char *name;
  int color_type;
  int bit_depth;
  bool interlaced;
  bool transparency; // a tRNS chunk
};

// libpng calls this for each piece of output. The pointer handed to png_set_write_fn comes back
// through png_get_io_ptr and is the string being built.
void append(png_structp png, png_bytep data, png_size_t size) {
  auto *out = static_cast<std::string *>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char *>(data), size);
}

// A picture of varied samples in the given kind, written with libpng itself,
// since OpenCV's encoder writes neither palettes, low bit depths nor interlaced
// files.
std::string write_png(const PngKind &kind, int width, int height) {
  std::string out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns nonzero. Both
  // structs are freed, and the empty string tells the caller that writing failed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append, nullptr);
  png_set_IHDR(png, info, width, height, kind.bit_depth, kind.color_type,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(16);
  for (int i = 0; i < 16; ++i) {
    // Red goes up to 240, green down to 120 and blue up to 75, so each fits a byte. No two entries
    // are alike, so a wrong index shows as a wrong pixel.
    palette[i] = {static_cast<png_byte>(i * 16),
                  static_cast<png_byte>(255 - i * 9),
                  static_cast<png_byte>(i * 5)};
  }
  if (kind.color_type == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette.data(), 16);
  // For a palette this is the opacity of its first three entries; the other 13 stay opaque. Grey
  // and colour pictures use the key below instead, which makes the sample value 1 transparent.
  png_byte alpha[3] = {0, 128, 255};
  png_color_16 key{};
  key.red = key.green = key.blue = key.gray = 1;
  if (kind.transparency) {
    png_set_tRNS(png, info,
                 kind.color_type == PNG_COLOR_TYPE_PALETTE ? alpha : nullptr,
                 kind.color_type == PNG_COLOR_TYPE_PALETTE ? 3 : 0, &key);
  }
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  // Rounds up to whole bytes: 23 pixels of 4 bits are 92 bits, and (92 + 7) / 8 = 12 bytes.
  const size_t row_bytes =
      (static_cast<size_t>(width) * channels * kind.bit_depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(height,
                                          std::vector<png_byte>(row_bytes));
  // Interlacing goes over the picture several times, so libpng gets all rows at once. The pointers
  // stay valid because rows is not resized after this.
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) {
    for (size_t x = 0; x < row_bytes; ++x) {
      // The x * y term makes the step between samples change from row to row. In a 4-bit palette
      // picture each half byte is an index of at most 15 already, so only 8-bit palettes need the
      // reduction below.
      unsigned v = static_cast<unsigned>(x * 37 + y * 101 + x * y);
      // Palette indices stay within the 16 entries.
      if (kind.color_type == PNG_COLOR_TYPE_PALETTE && kind.bit_depth == 8)
        v %= 16;
      rows[y][x] = static_cast<png_byte>(v);
    }
    pointers.push_back(rows[y].data());
  }
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

cv::Mat opencv_decode(const std::string &bytes) {
  // Wraps the bytes without copying them. Mat accepts only a non-const pointer, hence the cast;
  // decoding just reads.
  const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1,
                    const_cast<char *>(bytes.data()));
  return cv::imdecode(raw, cv::IMREAD_COLOR);
}

TEST(DecodePlainPng, GivesOpenCvsPixelsForEveryKindOfPng) {
  const PngKind kinds[] = {
      {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1, false, false},
      {"grey 2 bit", PNG_COLOR_TYPE_GRAY, 2, false, false},
      {"grey 4 bit", PNG_COLOR_TYPE_GRAY, 4, false, true},
      {"grey 8 bit", PNG_COLOR_TYPE_GRAY, 8, false, false},
      {"grey 16 bit", PNG_COLOR_TYPE_GRAY, 16, false, false},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {"grey and alpha 16 bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
      {"colour", PNG_COLOR_TYPE_RGB, 8, false, false},
      {"colour with a transparent key", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"colour 16 bit", PNG_COLOR_TYPE_RGB, 16, false, false},
      {"colour and alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
      {"colour and alpha 16 bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, false},
      {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"palette 4 bit", PNG_COLOR_TYPE_PALETTE, 4, false, false},
      {"interlaced colour", PNG_COLOR_TYPE_RGB, 8, true, false},
      {"interlaced palette", PNG_COLOR_TYPE_PALETTE, 8, true, true},
  };
  for (const PngKind &kind : kinds) {
    const std::string bytes = write_png(kind, 23, 11);
    ASSERT_FALSE(bytes.empty()) << kind.name;
    const cv::Mat expected = opencv_decode(bytes);
    ASSERT_FALSE(expected.empty()) << kind.name;
    const std::optional<cv::Mat> got = DecodePlainPng(bytes);
    ASSERT_TRUE(got.has_value()) << kind.name;
    ASSERT_EQ(got->type(), CV_8UC3) << kind.name;
    // cv::norm throws on unequal sizes or types, so both are settled first. NORM_INF is the
    // largest difference of any sample, so 0 means identical pictures.
    ASSERT_EQ(got->size(), expected.size()) << kind.name;
    EXPECT_EQ(cv::norm(*got, expected, cv::NORM_INF), 0) << kind.name;
  }
}

TEST(DecodePlainPng, LeavesToTheCodecWhatItDoesNotTake) {
  const std::string good =
      write_png({"colour", PNG_COLOR_TYPE_RGB, 8, false, false}, 8, 8);
  // An unknown chunk (here an orientation record) placed after the header
  // chunk.
  std::string with_exif = good;
  const std::string exif("\0\0\0\0eXIf\0\0\0\0", 12);
  // The signature takes 8 bytes and the header chunk 25 (4 length, 4 type, 13 data, 4 checksum),
  // so the new chunk goes in at offset 33.
  with_exif.insert(8 + 25, exif);
  // The end chunk is only 12 bytes long, so cutting 30 takes the tail of the image data as well.
  const std::string truncated = good.substr(0, good.size() - 30);
  std::string damaged = good;
  // The image data chunk starts at 33 and its length and type take 8 bytes, so its data begins at
  // 41.
  damaged[45] = static_cast<char>(damaged[45] ^ 0x55); // inside the image data
  const std::string not_png = "GIF89a and more bytes";

  // The damaged file is left out of these checks: its chunks are laid out as before, and only
  // decoding it has to come back with nothing.
  EXPECT_TRUE(IsPlainPng(good));
  EXPECT_FALSE(IsPlainPng(with_exif));
  EXPECT_FALSE(IsPlainPng(truncated));
  EXPECT_FALSE(IsPlainPng(not_png));
  for (const std::string *bytes : std::vector<const std::string *>{
           &with_exif, &truncated, &damaged, &not_png}) {
    EXPECT_FALSE(DecodePlainPng(*bytes).has_value());
  }
}

} // namespace
} // namespace glyphex
