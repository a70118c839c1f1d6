/*
 * Decodes a PNG held in memory into an OpenCV picture through libpng, but only after a walk over
 * its chunk types finds nothing outside a fixed set. The decoding then starts again from the first
 * byte, pulling data through a cursor that a read callback advances. An error inside libpng takes
 * a long jump to one cleanup point, which frees its structures and reports failure. The picture
 * and the row table belong to the caller of that step, so they are destroyed normally either way.
 */
#include "png_decode.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <string_view>
#include <vector>

namespace glyphex {
namespace {

// Chunks that change nothing in OpenCV's 8-bit colour result beyond what libpng
// does here.
constexpr std::array<std::string_view, 18> kPlainChunks = {
    "IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM", "sRGB", "iCCP",
    "sBIT", "bKGD", "hIST", "pHYs", "sPLT", "tIME", "iTXt", "tEXt", "zTXt"};

std::uint32_t be32(std::string_view b, size_t at) {
  const auto *p = reinterpret_cast<const unsigned char *>(b.data() + at);
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
         std::uint32_t{p[2]} << 8 | p[3];
}

// True when the file is a sequence of known chunks from the signature to IEND.
bool only_plain_chunks(std::string_view b) {
  size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::uint64_t length = be32(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    bool known = false;
    for (std::string_view plain : kPlainChunks)
      known = known || plain == type;
    if (!known)
      return false;
    if (type == "IEND")
      return true;
    // Length, type and checksum take 12 bytes besides the data, so a 13-byte IHDR moves `at` from
    // 8 to 33. A file that ends before IEND leaves the loop and is refused.
    at += 12 + length;
  }
  return false;
}

struct Source {
  const unsigned char *data;
  size_t size;
  size_t at;
};

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto *source = static_cast<Source *>(png_get_io_ptr(png));
  // `at` never passes `size`, so this subtraction cannot wrap, whereas adding `count` to `at`
  // could. png_error does not return, so the copy runs only when enough bytes remain.
  if (count > source->size - source->at)
    png_error(png, "truncated");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

void quiet(png_structp, png_const_charp) {}

// libpng requires that an error handler never returns; this one resumes at the setjmp in
// decode_into.
[[noreturn]] void fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// The libpng part, kept free of objects with destructors: a failure jumps back
// into it.
bool decode_into(Source &source, cv::Mat &picture,
                 std::vector<png_bytep> &rows) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
  if (png == nullptr)
    return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 on the first pass and 1 after a failure. Both pointers are still valid then,
  // since neither is reassigned between here and the reads that may fail.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, read_bytes);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr,
               nullptr, nullptr);

  // OpenCV's order of transforms for an 8-bit, three-channel read.
  if (bit_depth == 16)
    png_set_strip_16(png);
  png_set_strip_alpha(png);
  if (color_type == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0 && bit_depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if ((color_type & PNG_COLOR_MASK_COLOR) != 0) {
    png_set_bgr(png);
  } else {
    // Grey is tripled so that it too fills three bytes per pixel, as the CV_8UC3 rows require.
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  // Transforms must be requested before this call, which settles the row layout that the reads
  // below produce.
  png_read_update_info(png, info);

  picture.create(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  rows.resize(height);
  // libpng writes straight into the picture's memory, so the picture must not be reallocated until
  // the image is read.
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = picture.ptr<png_byte>(static_cast<int>(y));
  png_read_image(png, rows.data());
  // Reads on to IEND; an error here still discards the picture, although its pixels are already
  // complete.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

} // namespace

bool IsPlainPng(const std::string &bytes) {
  const std::string_view b(bytes);
  // The size test comes first because the signature check reads eight bytes.
  return b.size() >= 8 &&
         png_sig_cmp(reinterpret_cast<png_const_bytep>(b.data()), 0, 8) == 0 &&
         only_plain_chunks(b);
}

std::optional<cv::Mat> DecodePlainPng(const std::string &bytes) {
  if (!IsPlainPng(bytes))
    return std::nullopt;
  Source source{reinterpret_cast<const unsigned char *>(bytes.data()),
                bytes.size(), 0};
  cv::Mat picture;
  std::vector<png_bytep> rows;
  if (!decode_into(source, picture, rows))
    return std::nullopt;
  return picture;
}

} // namespace glyphex
