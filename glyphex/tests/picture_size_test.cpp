/*
 * Tests ProbePictureSize, which takes the bytes of a picture file and answers the width and height
 * its header claims, or nothing. The first test feeds it headers put together by hand and pins the
 * exact answer or refusal for each. The second feeds it files from the image library's encoders,
 * where the true size is known. The third damages such files at random and asks only for a bound,
 * because the decoder itself decides what a broken header means. The tests share no state.
 */
#include "picture_size.h"

#include <random>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "forged_pictures.h"
#include "image_io.h"
#include "support/temp_home.h"

namespace glyphex {
namespace {

// The braces pick the constructor that takes a list of chars, so a zero byte counts like any
// other. The casts drop what lies above 16 bits. be16(30000), where 30000 is 0x7530, gives the
// bytes 75 30.
std::string be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le24(std::uint32_t v) { return le16(v & 0xFFFF) + static_cast<char>(v >> 16); }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// Zeros are built by count because a plain literal added to a string ends at its first zero byte.
std::string zeros(size_t n) { return std::string(n, '\0'); }

// A JPEG frame header (start of frame n) with the given height and width.
std::string jpeg_frame(unsigned n, std::uint32_t width, std::uint32_t height) {
  // The length field counts itself and what follows, but not the marker: 2 + 1 + 2 + 2 + 1 + 3 =
  // 11. The whole frame is therefore 13 bytes, the number the decoy case uses for the segment
  // around it. Height is written before width, unlike the parameters.
  return std::string("\xFF") + static_cast<char>(0xC0 + n) + be16(11) + "\x08" + be16(height) +
         be16(width) + std::string("\x01\x01\x11\x00", 4);
}

// One directory entry of 12 bytes with a count of one, its value held in the entry itself. Type 3
// is a 16-bit value, which takes the first two of the four value bytes in either byte order; other
// types are written as 32 bits.
std::string tiff_entry(bool little, std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
  if (little) {
    return le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(value) + zeros(2) : le32(value));
  }
  return be16(tag) + be16(type) + be32(1) + (type == 3 ? be16(value) + zeros(2) : be32(value));
}

const std::string kPng = "\x89PNG\r\n\x1A\n";
const std::string kSoi = "\xFF\xD8";
const std::string kHdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n";
// Starts with zero bytes, so without the explicit length of 12 the string would come out empty.
const std::string kJp2 = std::string("\0\0\0\x0CjP  \r\n\x87\n", 12);

struct Case {
  const char* name;
  std::string bytes;
  std::optional<PictureSize> size;
};

TEST(ProbePictureSize, ReadsTheSizeTheHeaderClaims) {
  // Some formats do not store the size itself. Both WebP forms with a VP8X or VP8L chunk store
  // each side less one: 29999 means 30000, and 16383 | 9999 << 14 packs 16384 by 10000 into 14
  // bits each. A JPEG 2000 codestream gives the grid and an offset: 30100 - 100 = 30000. OpenEXR
  // gives the first and last column, both included: 29989 - (-10) + 1 = 30000. A negative BMP
  // height means rows stored top-down, and its magnitude is the answer.
  const Case cases[] = {
      {"png", kPng + be32(13) + "IHDR" + be32(30000) + be32(20000) + "\x08\x02\0\0\0",
       PictureSize{30000, 20000}},
      {"png, another chunk first", kPng + be32(13) + "gAMA" + be32(1) + be32(1), std::nullopt},
      {"jpeg", test::jpeg_claiming(20000, 30000), PictureSize{20000, 30000}},
      // A frame header inside an application segment is data, not the frame.
      {"jpeg, decoy in a segment",
       kSoi + "\xFF\xE1" + be16(2 + 13) + jpeg_frame(0, 1, 1) + jpeg_frame(0, 30000, 30000),
       PictureSize{30000, 30000}},
      // Stray bytes, a stuffed zero and fill bytes are skipped as the JPEG library skips them.
      {"jpeg, stray bytes",
       kSoi + "\xFF\xE0" + be16(4) + "ab" + "junk\xFF" + zeros(1) + "\xFF\xFF" +
           jpeg_frame(2, 30000, 20000),
       PictureSize{30000, 20000}},
      {"jpeg, restart marker", kSoi + "\xFF\xD0" + jpeg_frame(9, 300, 200), PictureSize{300, 200}},
      {"jpeg, scan before any frame", kSoi + "\xFF\xDA" + be16(2) + jpeg_frame(0, 9, 9),
       std::nullopt},
      {"jpeg, no frame", kSoi + "\xFF\xE0" + be16(4) + "ab", std::nullopt},
      {"bmp, rows top-down",
       "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(30000) +
           le32(static_cast<std::uint32_t>(-20000)) + zeros(28),
       PictureSize{30000, 20000}},
      {"bmp, core header", "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(3000) + le16(2000),
       PictureSize{3000, 2000}},
      {"pgm, comments", "P5\n# 1 1\n30000 # 2 2\n\t20000\n255\n", PictureSize{30000, 20000}},
      {"pbm", "P4 30000 20000 ", PictureSize{30000, 20000}},
      // The byte behind a number goes with it, so this "#" starts no comment.
      {"pgm, number ends a comment early", "P5\n30000# 20000\n1 1\n", PictureSize{30000, 20000}},
      {"ppm, beyond int", "P6\n3000000000 1\n255\n", std::nullopt},
      {"ppm, sign", "P6\n-3 1\n255\n", std::nullopt},
      {"pam", "P7\nWIDTH 30000\nHEIGHT 20000\nDEPTH 3\nMAXVAL 255\nENDHDR\n",
       PictureSize{30000, 20000}},
      // A value may stand on the next line; a field hidden behind a decoy end counts too.
      {"pam, value on the next line", "P7\nWIDTH 30000\nHEIGHT \n20000\nENDHDR\n",
       PictureSize{30000, 20000}},
      {"pam, behind a decoy end", "P7\nWIDTH 3\nHEIGHT 2\n# ENDHDR\nHEIGHT 20000\nENDHDR\n",
       PictureSize{3, 20000}},
      {"pam, no height", "P7\nWIDTH 30000\nENDHDR\n", std::nullopt},
      {"pfm", "PF\n30000 20000\n-1.0\n", PictureSize{30000, 20000}},
      {"pfm, text behind the digits", "Pf\n+30000x 20000\n-1.0\n", PictureSize{30000, 20000}},
      {"pfm, leading space", "PF\n 30000 20000\n-1.0\n", std::nullopt},
      {"pfm, ends after the width", "Pf\n2", std::nullopt},
      {"pfm, ends after the magic", "PF", std::nullopt},
      {"hdr", kHdr + "\n-Y 20000 +X 30000\n", PictureSize{30000, 20000}},
      {"hdr, spaces", kHdr + "\n-Y20000  +X\t30000\n", PictureSize{30000, 20000}},
      // A line of 127 bytes reads as two pieces, the second one blank, which ends the header
      // early for the decoder: the size it reads is the line after.
      {"hdr, split line", kHdr + std::string(127, 'x') + "\n-Y 30000 +X 30000\n\n-Y 1 +X 1\n",
       PictureSize{30000, 30000}},
      // scanf keeps the low 32 bits of a long: 2^32 + 32704 reads as 32704.
      {"hdr, wrapping", kHdr + "\n-Y 4295000000 +X 4295000000\n", PictureSize{32704, 32704}},
      {"hdr, no size", kHdr + "\n+Y 20000 -X 30000\n", std::nullopt},
      {"sun raster", "\x59\xA6\x6A\x95" + be32(30000) + be32(20000) + be32(24),
       PictureSize{30000, 20000}},
      {"webp, extended", "RIFF" + le32(30) + "WEBPVP8X" + le32(10) + zeros(4) + le24(29999) +
                             le24(19999),
       PictureSize{30000, 20000}},
      {"webp, lossless", "RIFF" + le32(30) + "WEBPVP8L" + le32(10) + "\x2F" +
                             le32(16383 | 9999u << 14) + zeros(5),
       PictureSize{16384, 10000}},
      {"webp, lossy", "RIFF" + le32(30) + "WEBPVP8 " + le32(10) + zeros(3) + "\x9D\x01\x2A" +
                          le16(16383) + le16(16000) + zeros(2),
       PictureSize{16383, 16000}},
      {"tiff, little-endian longs",
       std::string("II*\0", 4) + le32(8) + le16(2) + tiff_entry(true, 256, 4, 30000) +
           tiff_entry(true, 257, 4, 20000) + le32(0),
       PictureSize{30000, 20000}},
      {"tiff, big-endian shorts",
       std::string("MM\0*", 4) + be32(8) + be16(3) + tiff_entry(false, 259, 3, 1) +
           tiff_entry(false, 257, 3, 20000) + tiff_entry(false, 256, 3, 30000) + be32(0),
       PictureSize{30000, 20000}},
      {"tiff, directory beyond the end", std::string("II*\0", 4) + le32(4000), std::nullopt},
      {"jpeg 2000 codestream",
       "\xFF\x4F\xFF\x51" + be16(41) + be16(0) + be32(30100) + be32(20200) + be32(100) +
           be32(200) + zeros(20),
       PictureSize{30000, 20000}},
      {"jpeg 2000 codestream, offset beyond the grid",
       "\xFF\x4F\xFF\x51" + be16(41) + be16(0) + be32(10) + be32(10) + be32(11) + be32(0) +
           zeros(20),
       std::nullopt},
      // The codestream's size counts, also when the image header box claims less.
      {"jpeg 2000 file", kJp2 + be32(8 + 22) + "jp2h" + be32(22) + "ihdr" + be32(2) + be32(3) +
                             zeros(6) + be32(0) + "jp2c" + "\xFF\x4F\xFF\x51" + be16(41) +
                             be16(0) + be32(30000) + be32(20000) + zeros(28),
       PictureSize{30000, 20000}},
      {"jpeg 2000 file, box beyond the end", kJp2 + be32(4000) + "jp2h" + zeros(40), std::nullopt},
      {"openexr", std::string("\x76\x2F\x31\x01\x02\0\0\0", 8) + "channels" + zeros(1) +
                      "chlist" + zeros(1) + le32(1) + zeros(1) + "dataWindow" + zeros(1) +
                      "box2i" + zeros(1) + le32(16) + le32(static_cast<std::uint32_t>(-10)) +
                      le32(5) + le32(29989) + le32(20004) + zeros(1),
       PictureSize{30000, 20000}},
      {"text", "hello", std::nullopt},
      {"nothing", "", std::nullopt},
      {"signature alone", "P5", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PictureSize> size = ProbePictureSize(c.bytes);
    // Has to stop the test on a mismatch: the comparisons below read c.size, which is empty if the
    // probe answered where nothing was expected.
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.name;
    if (size) {
      EXPECT_EQ(size->width, c.size->width) << c.name;
      EXPECT_EQ(size->height, c.size->height) << c.name;
    }
  }
}

// The probe against the image library's own encoders, and every such file still decodes.
TEST(ProbePictureSize, AgreesWithTheEncodersAndTheirFilesStillDecode) {
  // Mat takes rows before columns, so this is 37 wide and 23 high. The sides differ so that a swap
  // of width and height shows, and 37 is no multiple of eight, so rows of one-bit pixels end in a
  // partly used byte.
  const cv::Mat colour(23, 37, CV_8UC3, cv::Scalar(10, 120, 230));
  const cv::Mat grey(23, 37, CV_8UC1, cv::Scalar(99));
  const cv::Mat larger(71, 97, CV_8UC3, cv::Scalar(10, 120, 230));  // JPEG 2000 needs room
  cv::Mat real, real_grey;
  // The floating-point formats get samples scaled from 0..255 to 0..1, so 120 becomes about 0.47.
  colour.convertTo(real, CV_32FC3, 1.0 / 255.0);
  grey.convertTo(real_grey, CV_32FC1, 1.0 / 255.0);
  const struct {
    const char* extension;
    // A reference, so the pictures above must outlive the table. PFM is listed twice because its
    // colour and grey files begin with different magics, PF and Pf.
    const cv::Mat& picture;
  } formats[] = {
      {".png", colour}, {".jpg", colour}, {".bmp", colour}, {".pbm", grey},   {".pgm", grey},
      {".ppm", colour}, {".pam", colour}, {".pfm", real},   {".hdr", real},   {".sr", colour},
      {".webp", colour}, {".tiff", colour}, {".jp2", larger}, {".exr", real}, {".pfm", real_grey},
  };
  TempHome tmp;
  for (const auto& f : formats) {
    const std::string bytes = test::encode(f.extension, f.picture);
    ASSERT_FALSE(bytes.empty()) << f.extension;
    const std::optional<PictureSize> size = ProbePictureSize(bytes);
    ASSERT_TRUE(size) << f.extension;
    EXPECT_EQ(size->width, static_cast<std::uint64_t>(f.picture.cols)) << f.extension;
    EXPECT_EQ(size->height, static_cast<std::uint64_t>(f.picture.rows)) << f.extension;

    const std::string path = (tmp.root() / (std::string("picture") + f.extension)).string();
    ASSERT_TRUE(cv::imwrite(path, f.picture)) << f.extension;
    const cv::Mat decoded = LoadImageUtf8(path);
    EXPECT_EQ(decoded.size(), f.picture.size()) << f.extension;
    // Grey and floating-point pictures must come back as three 8-bit channels too.
    EXPECT_EQ(decoded.type(), CV_8UC3) << f.extension;
  }
}

// Damaged headers of every format: whatever the decoder makes of one, it never holds more pixels
// than the probe answered. A probe that answers nothing stops decoding, so those are skipped.
TEST(ProbePictureSize, NeverAnswersLessThanTheDecoderMakesOfADamagedHeader) {
  cv::Mat colour(23, 37, CV_8UC3);
  cv::randu(colour, 0, 255);
  cv::Mat larger(71, 97, CV_8UC3);
  cv::randu(larger, 0, 255);
  const cv::Mat grey(23, 37, CV_8UC1, cv::Scalar(99));
  cv::Mat real;
  colour.convertTo(real, CV_32FC3, 1.0 / 255.0);
  const struct {
    const char* extension;
    const cv::Mat& picture;
  } formats[] = {
      {".png", colour}, {".jpg", colour}, {".bmp", colour}, {".pbm", grey},   {".pgm", grey},
      {".ppm", colour}, {".pam", colour}, {".pfm", real},   {".hdr", real},   {".sr", colour},
      {".webp", colour}, {".tiff", colour}, {".jp2", larger}, {".exr", real},
  };
  // The call returns the level in force before, which the end of the test puts back. Silence keeps
  // the codecs' complaints about damaged files out of the test output.
  const cv::utils::logging::LogLevel level =
      cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  // With a fixed seed the same encoded files are damaged in the same way on each run, so a failing
  // round can be repeated.
  std::mt19937 random(17);
  int decoded = 0;
  // Digits, blanks and # change the numbers and comments of text headers, for example 37 into 937;
  // FF is the byte that starts a JPEG marker.
  const std::string filler = " \n\t#0123456789\xFF";
  for (const auto& f : formats) {
    const std::string original = test::encode(f.extension, f.picture);
    ASSERT_FALSE(original.empty()) << f.extension;
    for (int round = 0; round < 300; ++round) {
      std::string bytes = original;
      // Up to eight changes within the first 300 bytes: a byte replaced, a bit flipped, a
      // byte of header text put in, a byte taken out, a piece of the header repeated.
      for (unsigned n = 1 + random() % 8; n > 0; --n) {
        // Taken anew for each change because the length moves. At most eight bytes can be taken
        // out, so a longer file never becomes empty, which would make this a modulo by zero.
        const size_t at = random() % std::min<size_t>(bytes.size(), 300);
        switch (random() % 5) {
          case 0: bytes[at] = static_cast<char>(random()); break;
          case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << random() % 8)); break;
          case 2: bytes.insert(at, 1, filler[random() % filler.size()]); break;
          case 3: bytes.erase(at, 1); break;
          default: {
            const size_t from = random() % std::min<size_t>(bytes.size(), 300);
            // substr makes its copy first, so the string can be inserted into itself. The piece
            // has 0 to 23 bytes and is cut short where the string ends.
            bytes.insert(at, bytes.substr(from, random() % 24));
          }
        }
      }
      const std::optional<PictureSize> size = ProbePictureSize(bytes);
      // Claims above a million pixels are passed over, which keeps the time and memory of up to
      // 4200 decodes small.
      if (!size || size->width * size->height > 1'000'000) continue;
      cv::Mat picture;
      try {
        // The Mat only points at bytes and copies nothing. When a codec throws, the assignment
        // does not happen and picture stays empty, so a throw and a plain refusal are both skipped
        // below.
        picture = cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, bytes.data()),
                               cv::IMREAD_COLOR);
      } catch (const cv::Exception&) {
      }
      if (picture.empty()) continue;
      ++decoded;
      // Only the pixel count is bounded; the sides may differ. An answer of 37x23 allows 851
      // pixels, so a decoder that made 37x24, or 888, of that file would fail here.
      EXPECT_LE(picture.total(), size->width * size->height)
          << f.extension << " round " << round << ": " << picture.cols << "x" << picture.rows
          << " from a header of " << size->width << "x" << size->height;
    }
  }
  EXPECT_GT(decoded, 1000);  // the damage leaves many files readable, so the check has teeth
  cv::utils::logging::setLogLevel(level);
}

}  // namespace
}  // namespace glyphex
