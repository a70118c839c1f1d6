// PNG encoding by gdk-pixbuf, over the caller's pixels without a copy.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <limits>

#include "platform/png_encode.h"

namespace platform {

Result<std::string> encode_png(std::string_view pixels, uint32_t width, uint32_t height, PixelLayout layout) {
  const int channels = layout == PixelLayout::Rgba ? 4 : 3;
  constexpr uint64_t kIntMax = std::numeric_limits<int>::max();
  const uint64_t stride = uint64_t{width} * channels;
  // Limiting the stride also limits the width. With stride and height both below 2^31, their
  // product below cannot overflow 64 bits.
  if (width == 0 || height == 0 || stride > kIntMax || height > kIntMax) return Error{"图片尺寸无效"};
  // A longer buffer is accepted and its surplus ignored: a 2x2 picture of three channels reads 12
  // bytes.
  if (pixels.size() < stride * height) return Error{"像素数据不足"};
  // Borrows the caller's pixels with no free function, so they must stay valid until the unref
  // after encoding.
  GdkPixbuf* pix = gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(pixels.data()), GDK_COLORSPACE_RGB,
                                            layout == PixelLayout::Rgba, 8, static_cast<int>(width),
                                            static_cast<int>(height), static_cast<int>(stride), nullptr, nullptr);
  if (!pix) return Error{"无法建立图片"};
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* err = nullptr;
  // Level 1: a full-desktop picture encodes several times faster than at the default level.
  const bool ok = gdk_pixbuf_save_to_buffer(pix, &buffer, &size, "png", &err, "compression", "1", nullptr);
  g_object_unref(pix);
  if (!ok) {
    std::string why = err ? err->message : "PNG 编码失败";
    if (err) g_error_free(err);
    return Error{why};
  }
  // The size is passed because PNG data contains zero bytes, at which a plain C string would end.
  std::string png(buffer, size);
  g_free(buffer);
  return png;
}

}  // namespace platform
