#include "picture_size.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Each reader follows the way its decoder reads the same header, quirks included. Where the
// two could part, a reader answers the larger size or nothing: the answer only ever decides
// whether decoding may start, so too small an answer is the one mistake it must not make.

namespace glyphex {
namespace {

using Size = std::optional<PictureSize>;

unsigned byte_at(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }

std::uint32_t be16(std::string_view b, size_t at) {
  return byte_at(b, at) << 8 | byte_at(b, at + 1);
}
std::uint32_t be32(std::string_view b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
std::uint32_t le16(std::string_view b, size_t at) {
  return byte_at(b, at) | byte_at(b, at + 1) << 8;
}
std::uint32_t le24(std::string_view b, size_t at) { return le16(b, at) | byte_at(b, at + 2) << 16; }
std::uint32_t le32(std::string_view b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

bool starts_with(std::string_view b, std::string_view prefix) {
  return b.substr(0, prefix.size()) == prefix;
}

bool is_space(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(unsigned c) { return c >= '0' && c <= '9'; }

std::uint64_t pixels(const PictureSize& s) { return s.width * s.height; }

// Of two readings, the one with more pixels.
Size larger(Size a, Size b) {
  if (!a) return b;
  if (!b) return a;
  return pixels(*a) >= pixels(*b) ? a : b;
}

Size png(std::string_view b) {
  // The header chunk must come first, right after the eight-byte signature.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
  return PictureSize{be32(b, 16), be32(b, 20)};
}

// Walks the markers as the JPEG library does: bytes that are no marker are skipped, repeated
// 0xFF fill bytes too, and the first frame header gives the size.
Size jpeg(std::string_view b) {
  size_t at = 2;  // behind the start-of-image marker
  while (true) {
    unsigned marker = 0;
    while (marker == 0) {  // 0xFF 0x00 is a stuffed data byte, no marker
      while (at < b.size() && byte_at(b, at) != 0xFF) ++at;
      while (at < b.size() && byte_at(b, at) == 0xFF) ++at;
      if (at >= b.size()) return std::nullopt;
      marker = byte_at(b, at++);
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      // length (2), sample precision (1), height (2), width (2)
      if (at + 7 > b.size()) return std::nullopt;
      return PictureSize{be16(b, at + 5), be16(b, at + 3)};
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame
    if (at + 2 > b.size()) return std::nullopt;
    const std::uint32_t length = be16(b, at);
    if (length < 2) return std::nullopt;
    at += length;
  }
}

Size bmp(std::string_view b) {
  if (b.size() < 22) return std::nullopt;
  const std::uint32_t header = le32(b, 14);
  if (header == 12) return PictureSize{le16(b, 18), le16(b, 20)};
  if (b.size() < 26) return std::nullopt;
  // A negative height marks rows stored top-down; the count of rows is its magnitude.
  const auto magnitude = [](std::uint32_t v) {
    return static_cast<std::uint64_t>(std::llabs(static_cast<std::int32_t>(v)));
  };
  return PictureSize{magnitude(le32(b, 18)), magnitude(le32(b, 22))};
}

// A decimal of the any-map headers: white space and comments ("#" to the line's end) before
// it; anything else, or a value beyond int, makes the header unreadable. The byte that ends the
// number is used up with it, whatever it is.
std::optional<std::uint64_t> any_map_number(std::string_view b, size_t& at) {
  while (at < b.size() && !is_digit(byte_at(b, at))) {
    if (byte_at(b, at) == '#') {
      while (at < b.size() && b[at] != '\n' && b[at] != '\r') ++at;
    } else if (is_space(byte_at(b, at))) {
      ++at;
    } else {
      return std::nullopt;
    }
  }
  if (at >= b.size()) return std::nullopt;
  std::uint64_t value = 0;
  while (at < b.size() && is_digit(byte_at(b, at))) {
    value = value * 10 + (byte_at(b, at++) - '0');
    if (value > INT_MAX) return std::nullopt;
  }
  ++at;
  return value;
}

Size any_map(std::string_view b) {
  size_t at = 2;
  const std::optional<std::uint64_t> width = any_map_number(b, at);
  if (!width) return std::nullopt;
  const std::optional<std::uint64_t> height = any_map_number(b, at);
  if (!height) return std::nullopt;
  return PictureSize{*width, *height};
}

// The value C's atoi and scanf's %d give on glibc: white space, a sign and digits, read as a
// long that saturates and then cut to its low 32 bits. Nothing when no digit comes.
std::optional<std::int32_t> c_int(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && is_space(byte_at(text, at))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at >= text.size() || !is_digit(byte_at(text, at))) return std::nullopt;
  constexpr std::uint64_t kLongMax = static_cast<std::uint64_t>(LONG_MAX);
  std::uint64_t value = 0;
  for (; at < text.size() && is_digit(byte_at(text, at)); ++at) {
    value = std::min(value * 10 + (byte_at(text, at) - '0'), kLongMax + 1);
  }
  std::uint64_t as_long = negative ? (value > kLongMax ? kLongMax + 1 : value)
                                   : std::min(value, kLongMax);
  if (negative) as_long = ~as_long + 1;  // two's complement of the magnitude
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(as_long));
}

std::uint64_t positive_or_zero(std::int32_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

// PAM: the fields "WIDTH" and "HEIGHT", each value read with atoi after any white space, line
// feeds included. Where the decoder's header ends depends on comments, long values and stray
// words, so every occurrence in the file counts and the largest value of each wins; a header
// without both fields does not decode.
Size pam(std::string_view b) {
  std::optional<std::uint64_t> width, height;
  for (const std::string_view name : {std::string_view("WIDTH"), std::string_view("HEIGHT")}) {
    std::optional<std::uint64_t>& field = name == "WIDTH" ? width : height;
    for (size_t at = b.find(name, 3); at != std::string_view::npos; at = b.find(name, at + 1)) {
      const size_t value = at + name.size();
      if (value >= b.size() || !is_space(byte_at(b, value))) continue;
      const std::optional<std::int32_t> v = c_int(b.substr(value));
      field = std::max(field.value_or(0), v ? positive_or_zero(*v) : 0);
    }
  }
  if (!width || !height) return std::nullopt;
  return PictureSize{*width, *height};
}

// PFM: each number is the bytes up to the next white space, read as std::stoi reads them.
Size pfm(std::string_view b) {
  size_t at = 3;
  std::uint64_t values[2] = {};
  for (std::uint64_t& value : values) {
    if (at > b.size()) return std::nullopt;  // the header ends before its second number
    size_t end = at;
    while (end < b.size() && end - at < 2048 && !is_space(byte_at(b, end))) ++end;
    std::string_view token = b.substr(at, end - at);
    at = end + 1;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
      if (token[0] == '-') return std::nullopt;
      token.remove_prefix(1);
    }
    if (token.empty() || !is_digit(byte_at(token, 0))) return std::nullopt;
    value = 0;
    for (size_t i = 0; i < token.size() && is_digit(byte_at(token, i)); ++i) {
      value = value * 10 + (byte_at(token, i) - '0');
      if (value > INT_MAX) return std::nullopt;
    }
  }
  return PictureSize{values[0], values[1]};
}

// Radiance: the header is read in pieces of at most 127 bytes, each ending at a line feed
// (fgets into 128 bytes), and the size comes from a piece "-Y <height> +X <width>". Which piece
// that is depends on the lines around it, so every such piece counts and the largest wins.
Size radiance(std::string_view b) {
  Size best;
  size_t at = 0;
  while (at < b.size()) {
    size_t end = at;
    while (end < b.size() && end - at < 127 && b[end] != '\n') ++end;
    if (end < b.size() && end - at < 127) ++end;  // the line feed belongs to the piece
    std::string_view piece = b.substr(at, end - at);
    at = end;
    piece = piece.substr(0, piece.find('\0'));  // the string ends at a zero byte
    if (!starts_with(piece, "-Y")) continue;
    piece.remove_prefix(2);
    const std::optional<std::int32_t> height = c_int(piece);
    if (!height) continue;
    size_t x = piece.find_first_not_of(" \t\n\v\f\r");
    if (x != std::string_view::npos && (piece[x] == '+' || piece[x] == '-')) ++x;
    while (x < piece.size() && is_digit(byte_at(piece, x))) ++x;
    while (x < piece.size() && is_space(byte_at(piece, x))) ++x;
    if (piece.substr(x, 2) != "+X") continue;
    const std::optional<std::int32_t> width = c_int(piece.substr(x + 2));
    if (!width) continue;
    best = larger(best, PictureSize{positive_or_zero(*width), positive_or_zero(*height)});
  }
  return best;
}

Size sun_raster(std::string_view b) {
  if (b.size() < 12) return std::nullopt;
  return PictureSize{be32(b, 4), be32(b, 8)};
}

Size webp(std::string_view b) {
  if (b.size() < 30) return std::nullopt;
  const std::string_view chunk = b.substr(12, 4);
  if (chunk == "VP8X") return PictureSize{le24(b, 24) + 1ull, le24(b, 27) + 1ull};
  if (chunk == "VP8L") {
    if (byte_at(b, 20) != 0x2F) return std::nullopt;
    const std::uint32_t bits = le32(b, 21);
    return PictureSize{(bits & 0x3FFF) + 1ull, (bits >> 14 & 0x3FFF) + 1ull};
  }
  if (chunk == "VP8 ") {
    if (b.substr(23, 3) != "\x9D\x01\x2A") return std::nullopt;
    return PictureSize{le16(b, 26) & 0x3FFFu, le16(b, 28) & 0x3FFFu};
  }
  return std::nullopt;
}

// TIFF: the first directory's ImageWidth (256) and ImageLength (257), each one value of an
// integer type held in the entry itself.
Size tiff(std::string_view b) {
  if (b.size() < 8) return std::nullopt;
  const bool little = b[0] == 'I';
  const auto u16 = [&](size_t at) { return little ? le16(b, at) : be16(b, at); };
  const auto u32 = [&](size_t at) { return little ? le32(b, at) : be32(b, at); };
  const std::uint64_t directory = u32(4);
  if (directory + 2 > b.size()) return std::nullopt;
  const std::uint32_t count = u16(directory);
  std::uint64_t width = 0, height = 0;
  bool has_width = false, has_height = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = directory + 2 + 12ull * i;
    if (entry + 12 > b.size()) return std::nullopt;
    const std::uint32_t tag = u16(entry);
    if (tag != 256 && tag != 257) continue;
    const std::uint32_t type = u16(entry + 2);
    const size_t value_at = entry + 8;
    std::uint64_t value = 0;
    if (type == 1 || type == 6) {
      value = byte_at(b, value_at);
    } else if (type == 3 || type == 8) {
      value = u16(value_at);
    } else if (type == 4 || type == 9 || type == 13) {
      value = u32(value_at);
    } else {
      return std::nullopt;  // a type that we cannot size; the decoder may still convert it
    }
    if (tag == 256) {
      width = std::max(width, value);
      has_width = true;
    } else {
      height = std::max(height, value);
      has_height = true;
    }
  }
  if (!has_width || !has_height) return std::nullopt;
  return PictureSize{width, height};
}

// JPEG 2000 codestream: the image size marker follows the start marker; the picture spans from
// the offset to the end of the reference grid.
Size codestream(std::string_view b, size_t start) {
  if (start + 28 > b.size() || b.substr(start, 4) != "\xFF\x4F\xFF\x51") return std::nullopt;
  const std::uint32_t x = be32(b, start + 8), y = be32(b, start + 12);
  const std::uint32_t x0 = be32(b, start + 16), y0 = be32(b, start + 20);
  if (x0 >= x || y0 >= y) return std::nullopt;
  return PictureSize{x - x0, y - y0};
}

std::uint64_t be64(std::string_view b, size_t at) {
  return static_cast<std::uint64_t>(be32(b, at)) << 32 | be32(b, at + 4);
}

struct Box {
  std::string_view type;
  size_t content = 0;  // where its content starts
  size_t end = 0;      // where the next box starts
};

// The box at `at` of a JPEG 2000 file inside [at, limit): four bytes of length, four of type,
// an eight-byte length after them when the first is 1, and 0 for "up to the limit".
std::optional<Box> box_at(std::string_view b, size_t at, size_t limit) {
  if (at + 8 > limit) return std::nullopt;
  std::uint64_t length = be32(b, at);
  size_t header = 8;
  if (length == 1) {
    if (at + 16 > limit) return std::nullopt;
    length = be64(b, at + 8);
    header = 16;
  } else if (length == 0) {
    length = limit - at;
  }
  if (length < header || length > limit - at) return std::nullopt;
  return Box{b.substr(at + 4, 4), at + header, at + static_cast<size_t>(length)};
}

// JPEG 2000 file: the boxes in order up to the first codestream box, whose size marker gives
// the size; an image header box ("ihdr") in the header box counts as well.
Size jp2(std::string_view b) {
  Size best;
  for (size_t at = 0; at < b.size();) {
    const std::optional<Box> box = box_at(b, at, b.size());
    if (!box) return std::nullopt;
    if (box->type == "jp2h") {
      for (size_t in = box->content; in < box->end;) {
        const std::optional<Box> inner = box_at(b, in, box->end);
        if (!inner) break;
        if (inner->type == "ihdr" && inner->content + 8 <= inner->end) {
          best = larger(best, PictureSize{be32(b, inner->content + 4), be32(b, inner->content)});
        }
        in = inner->end;
      }
    }
    if (box->type == "jp2c") {
      const Size size = codestream(b, box->content);
      return size ? larger(best, size) : std::nullopt;
    }
    at = box->end;
  }
  return std::nullopt;
}

// OpenEXR: the first header's attributes up to an empty name; "dataWindow" (box2i: four 32-bit
// integers, min x, min y, max x, max y) spans the pixels that are read.
Size exr(std::string_view b) {
  Size best;
  size_t at = 8;  // magic number and version
  while (true) {
    const size_t name_end = b.find('\0', at);
    if (name_end == std::string_view::npos) return std::nullopt;
    if (name_end == at) break;  // the empty name ends the header
    const std::string_view name = b.substr(at, name_end - at);
    const size_t type_end = b.find('\0', name_end + 1);
    if (type_end == std::string_view::npos || type_end + 5 > b.size()) return std::nullopt;
    const std::uint32_t length = le32(b, type_end + 1);
    const size_t value = type_end + 5;
    if (length > b.size() - value) return std::nullopt;
    if (name == "dataWindow") {
      if (length < 16) return std::nullopt;
      const auto span = [&](size_t min_at, size_t max_at) -> std::uint64_t {
        const auto signed_at = [&](size_t at) {
          return static_cast<std::int64_t>(static_cast<std::int32_t>(le32(b, at)));
        };
        const std::int64_t count = signed_at(max_at) - signed_at(min_at) + 1;
        return count > 0 ? static_cast<std::uint64_t>(count) : 0;
      };
      best = larger(best, PictureSize{span(value, value + 8), span(value + 4, value + 12)});
    }
    at = value + length;
  }
  return best;
}

}  // namespace

std::optional<PictureSize> ProbePictureSize(std::string_view b) {
  if (starts_with(b, "\x89PNG\r\n\x1A\n")) return png(b);
  if (starts_with(b, "\xFF\xD8\xFF")) return jpeg(b);
  if (starts_with(b, "BM")) return bmp(b);
  if (b.size() >= 3 && b[0] == 'P' && is_space(byte_at(b, 2))) {
    if (b[1] >= '1' && b[1] <= '6') return any_map(b);
    if (b[1] == '7') return pam(b);
    if (b[1] == 'F' || b[1] == 'f') return pfm(b);
  }
  if (starts_with(b, "#?RGBE") || starts_with(b, "#?RADIANCE")) return radiance(b);
  if (starts_with(b, "\x59\xA6\x6A\x95")) return sun_raster(b);
  if (b.size() >= 12 && starts_with(b, "RIFF") && b.substr(8, 4) == "WEBP") return webp(b);
  if (starts_with(b, std::string_view("II*\0", 4)) ||
      starts_with(b, std::string_view("MM\0*", 4))) {
    return tiff(b);
  }
  if (starts_with(b, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12))) return jp2(b);
  if (starts_with(b, "\xFF\x4F\xFF\x51")) return codestream(b, 0);
  if (starts_with(b, "\x76\x2F\x31\x01")) return exr(b);
  return std::nullopt;
}

}  // namespace glyphex
