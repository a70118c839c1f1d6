/*
 * Checks the theme rules of choose_icon_picture(), then decodes each embedded PNG and looks at its
 * size and at the transparency of chosen pixels. The second test needs the real resource bundle
 * and the platform decoder, so it also fails when a picture is missing from the bundle. Pixels are
 * read as four bytes each, row by row, with alpha last.
 */
#include "logo/icon_pictures.h"

#include <gtest/gtest.h>

#include "platform/tray_icon.h"

namespace logo {
namespace {

TEST(IconPictures, ThemeChoosesThePicture) {
  struct Case {
    const char* theme;
    uint32_t light;
    IconPicture picture;
  } cases[] = {
      {"auto", 1, IconPicture::Black}, {"auto", 0, IconPicture::White},   {"auto", 2, IconPicture::White},
      {"03", 1, IconPicture::C03},     {"05", 0, IconPicture::C05},       {"10", 1, IconPicture::C10},
      {"07", 1, IconPicture::Default}, {"01", 1, IconPicture::Default},   {"02", 1, IconPicture::Default},
      {"", 1, IconPicture::Default},   {"AUTO", 1, IconPicture::Default}, {"default", 0, IconPicture::Default},
      {" 05", 1, IconPicture::Default},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_icon_picture(c.theme, c.light), c.picture) << c.theme << c.light;
}

TEST(IconPictures, EveryPictureIsA128SquareWithTransparency) {
  for (IconPicture p : {IconPicture::Default, IconPicture::C03, IconPicture::C04, IconPicture::C05, IconPicture::C06,
                        IconPicture::C08, IconPicture::C09, IconPicture::C10, IconPicture::Black, IconPicture::White}) {
    auto image = platform::decode_png(icon_png(p));
    // Stops the test on a failed decode, since the lines below read through `image`.
    ASSERT_TRUE(image.ok()) << static_cast<int>(p) << ": " << image.error();
    EXPECT_EQ(image->width, 128u);
    EXPECT_EQ(image->height, 128u);
    EXPECT_EQ(image->pixels[3], 0) << "top-left corner is transparent";
    // The cross-shaped gap runs through the middle; the quadrant pieces are opaque.
    const auto alpha_at = [&](int x, int y) { return image->pixels[(y * 128 + x) * 4 + 3]; };
    // Pixel (100, 40) has its alpha at (40 * 128 + 100) * 4 + 3 = 20883.
    EXPECT_EQ(alpha_at(100, 40), 255);
    EXPECT_EQ(alpha_at(64, 20), 0);
  }
  auto black = platform::decode_png(icon_png(IconPicture::Black));
  const auto* px = &black->pixels[(40 * 128 + 100) * 4];
  // A sum of 0 means that each of the three colour bytes is 0.
  EXPECT_EQ(px[0] + px[1] + px[2], 0);
}

}  // namespace
}  // namespace logo
