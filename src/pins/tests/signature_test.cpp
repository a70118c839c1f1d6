/*
 * Pins down the signature strings that identify pasted content: a kind prefix followed by the text
 * or colour itself, or by a hash and byte count for images. Live content and closed pins must
 * yield identical strings for the same content, so both paths are checked against the same
 * literals.
 */
#include <gtest/gtest.h>

#include "pins/signature.h"

namespace pins {
namespace {

using clipboard::PasteContent;
using clipboard::PasteKind;

TEST(Signature, SipHash13WithZeroKeyMatchesKnownValues) {
  // Reference values: SipHash-1-3 with a zero key (CPython's bytes hash with hash seed 0).
  std::string sixty_four;
  // Starts with a NUL byte, so the hash must use the string's length and not stop at a terminator.
  for (int i = 0; i < 64; ++i) sixty_four += static_cast<char>(i);
  EXPECT_EQ(siphash13("a"), 0x407448d2b89b1813ULL);
  EXPECT_EQ(siphash13("abcdefgh"), 0x3f7b849c0b8e35eaULL);
  EXPECT_EQ(siphash13("0123456789abcdef!"), 0x9463628f6c8882caULL);
  EXPECT_EQ(siphash13(sixty_four), 0x75e05fd5bbc870c6ULL);
}

TEST(Signature, ImageHashesItsLengthThenItsBytes) {
  // Eight header bytes plus "fake" make the 12 at the end of the signature.
  const std::string png = "\x89PNG\r\n\x1a\nfake";
  EXPECT_EQ(image_signature(png), "image:f36abafb43182732:12");
  EXPECT_EQ(*content_signature({PasteKind::Image, png}), "image:f36abafb43182732:12");
  // One changed byte is another picture.
  std::string other = png;
  // The last byte goes from 'e' to 'g'; the length stays 12, so only the hash can differ.
  other.back() = 'f' + 1;
  EXPECT_NE(image_signature(other), image_signature(png));
}

TEST(Signature, TextAndColourKeepTheirContentAsRead) {
  EXPECT_EQ(*content_signature({PasteKind::Text, "  hello\n"}), "text:  hello\n");
  EXPECT_EQ(*content_signature({PasteKind::Color, "#AABBCC"}), "color:#AABBCC");
  EXPECT_FALSE(content_signature(PasteContent{}));
}

TEST(Signature, ClosedPinsNeedTheirContent) {
  ClosedPin text;
  text.payload = {"text", "hi", std::nullopt, std::nullopt};
  EXPECT_EQ(*closed_pin_signature(text), "text:hi");
  ClosedPin colour;
  colour.payload = {"color", std::nullopt, "#010203", std::nullopt};
  EXPECT_EQ(*closed_pin_signature(colour), "color:#010203");
  ClosedPin image;
  image.payload = {"image", std::nullopt, std::nullopt, std::nullopt};
  // An image's content is in `bytes`, outside the payload, so without it there is nothing to hash.
  EXPECT_FALSE(closed_pin_signature(image));
  image.bytes = "\x89PNG\r\n\x1a\nfake";
  EXPECT_EQ(*closed_pin_signature(image), "image:f36abafb43182732:12");
  ClosedPin text_without_text;
  text_without_text.payload = {"text", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_FALSE(closed_pin_signature(text_without_text));
}

}  // namespace
}  // namespace pins
