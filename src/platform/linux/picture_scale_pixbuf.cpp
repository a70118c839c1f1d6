// Resampling by gdk-pixbuf, whose bilinear mode is the triangle filter.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <limits>

#include "platform/picture_scale.h"

namespace platform {

Result<Picture> scale_picture(const Picture& in, uint32_t width, uint32_t height) {
  constexpr uint32_t kIntMax = std::numeric_limits<int>::max();
  // gdk-pixbuf takes sizes as int, so each of the four must fit before the casts below.
  if (in.width == 0 || in.height == 0 || width == 0 || height == 0 || in.width > kIntMax || in.height > kIntMax ||
      width > kIntMax || height > kIntMax) {
    return Error{"图片尺寸无效"};
  }
  const int channels = in.has_alpha ? 4 : 3;
  const std::size_t row = std::size_t(in.width) * channels;
  // Rows must be packed without padding: a 3x2 picture without alpha has exactly 18 bytes.
  if (in.pixels.size() != row * in.height) return Error{"像素数据长度不符"};
  // Wraps the caller's pixels without copying or owning them, which holds because src is released
  // before this function returns.
  GdkPixbuf* src = gdk_pixbuf_new_from_data(in.pixels.data(), GDK_COLORSPACE_RGB, in.has_alpha, 8, int(in.width),
                                            int(in.height), int(row), nullptr, nullptr);
  if (!src) return Error{"无法创建图片缓冲"};
  GdkPixbuf* dst = gdk_pixbuf_scale_simple(src, int(width), int(height), GDK_INTERP_BILINEAR);
  g_object_unref(src);
  if (!dst) return Error{"内存不足，无法缩放图片"};
  Picture out;
  out.width = width;
  out.height = height;
  out.has_alpha = in.has_alpha;
  const std::size_t out_row = std::size_t(width) * channels;
  const int stride = gdk_pixbuf_get_rowstride(dst);
  const guint8* p = gdk_pixbuf_read_pixels(dst);
  out.pixels.resize(out_row * height);
  // Row by row, because the stride may include padding: five RGB pixels take 15 bytes, while the
  // next row may start at 16.
  for (uint32_t y = 0; y < height; ++y) std::copy_n(p + std::size_t(y) * stride, out_row, out.pixels.data() + y * out_row);
  g_object_unref(dst);
  return out;
}

}  // namespace platform
