/*
 * Reduces pasted or closed content to a string that can be compared for equality. Text and colours
 * are kept whole behind a prefix, while pictures are represented by a SipHash and their length.
 * The hasher collects bytes into 8-byte words, absorbs each full word, and mixes the remainder
 * with the total length at the end.
 */
#include "pins/signature.h"

#include <algorithm>

#include <fmt/format.h>

namespace pins {
namespace {

// `b` must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined.
constexpr uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0 = 0x736f6d6570736575ULL;
  uint64_t v1 = 0x646f72616e646f6dULL;
  uint64_t v2 = 0x6c7967656e657261ULL;
  uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }

  // One round per word is the "1" in SipHash-1-3; finish runs the "3".
  void absorb(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Takes at most 8 bytes and reads them the same on any byte order: 01 02 gives 0x0201, with the
// missing high bytes zero.
uint64_t le64(const unsigned char* p, std::size_t n) {
  uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= uint64_t(p[i]) << (8 * i);
  return m;
}

// Streaming form, so that a large picture is hashed where it lies.
class SipHasher13 {
 public:
  void write(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    total_ += n;
    while (n > 0) {
      // Fills the pending word first, so the hash does not depend on how the input is split: with
      // 5 bytes pending and 10 given, it takes 3, absorbs, then keeps 7.
      const std::size_t take = std::min<std::size_t>(8 - pending_len_, n);
      for (std::size_t i = 0; i < take; ++i) pending_[pending_len_ + i] = p[i];
      pending_len_ += take;
      p += take;
      n -= take;
      if (pending_len_ == 8) {
        state_.absorb(le64(pending_, 8));
        pending_len_ = 0;
      }
    }
  }

  uint64_t finish() {
    SipState s = state_;
    // The shift keeps only the low byte of the total (300 gives 44). At most 7 bytes are pending,
    // so the top byte is free for it.
    s.absorb((uint64_t(total_) << 56) | le64(pending_, pending_len_));
    s.v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  }

 private:
  SipState state_;  // a zero key leaves the initial constants as they are
  unsigned char pending_[8] = {};
  std::size_t pending_len_ = 0;
  uint64_t total_ = 0;
};

}  // namespace

uint64_t siphash13(std::string_view bytes) {
  SipHasher13 h;
  h.write(bytes);
  return h.finish();
}

std::string image_signature(std::string_view png) {
  char len[8];
  // Widened to 64 bits so that shifts up to 56 stay valid where size_t is narrower. A size of 300
  // gives 2c 01 and six zero bytes.
  for (int i = 0; i < 8; ++i) len[i] = static_cast<char>((uint64_t(png.size()) >> (8 * i)) & 0xff);
  SipHasher13 h;
  h.write(std::string_view(len, 8));
  h.write(png);
  return fmt::format("image:{:x}:{}", h.finish(), png.size());
}

std::optional<std::string> content_signature(const clipboard::PasteContent& c) {
  switch (c.kind) {
    case clipboard::PasteKind::Image: return image_signature(c.value);
    case clipboard::PasteKind::Text: return "text:" + c.value;
    case clipboard::PasteKind::Color: return "color:" + c.value;
    case clipboard::PasteKind::Nothing: break;
  }
  return std::nullopt;
}

// The prefixes must stay equal to those in content_signature, or a reopened pin would not match a
// paste of the same content. A picture's bytes come from the record itself, not its payload.
std::optional<std::string> closed_pin_signature(const ClosedPin& pin) {
  const PastePayload& p = pin.payload;
  if (p.kind == "text" && p.text) return "text:" + *p.text;
  if (p.kind == "color" && p.hex) return "color:" + *p.hex;
  if (p.kind == "image" && pin.bytes) return image_signature(*pin.bytes);
  return std::nullopt;
}

}  // namespace pins
