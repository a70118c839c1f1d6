// Picture decoding by gdk-pixbuf, whose loaders recognise the format from
// the bytes themselves.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

#include <fmt/format.h>

#include "platform/fs.h"
#include "platform/picture_codec.h"

namespace platform {
namespace {

// A picture above this many pixels is refused before its pixels are decoded, so that a
// hostile file cannot make the program allocate without bound.
constexpr uint64_t kMaxPixels = uint64_t{1} << 27;

std::string take_error(GError* err, const char* fallback) {
  std::string why = err ? err->message : fallback;
  if (err) g_error_free(err);
  return why;
}

struct SizeCheck {
  int width = 0;
  int height = 0;
  bool too_large = false;
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  check->width = width;
  check->height = height;
  check->too_large = width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxPixels;
  // The loaders allocate the whole picture right after this signal, in the same write: a size
  // of zero makes them stop there instead (a 65-byte file may claim 100000 x 100000 pixels).
  if (check->too_large) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

Picture copy_out(GdkPixbuf* pix) {
  Picture out;
  out.width = static_cast<uint32_t>(gdk_pixbuf_get_width(pix));
  out.height = static_cast<uint32_t>(gdk_pixbuf_get_height(pix));
  out.has_alpha = gdk_pixbuf_get_has_alpha(pix);
  // gdk-pixbuf's pictures are 8-bit RGB, with alpha as a fourth channel.
  const std::size_t row = std::size_t(out.width) * (out.has_alpha ? 4 : 3);
  const int stride = gdk_pixbuf_get_rowstride(pix);
  const guint8* src = gdk_pixbuf_read_pixels(pix);
  out.pixels.resize(row * out.height);
  for (uint32_t y = 0; y < out.height; ++y) std::copy_n(src + std::size_t(y) * stride, row, out.pixels.data() + y * row);
  return out;
}

}  // namespace

Result<Picture> decode_picture(std::string_view bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  SizeCheck check;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &check);
  GError* err = nullptr;
  bool ok = true;
  // In pieces, so that an oversized picture stops before its pixels are decoded.
  constexpr std::size_t kChunk = 256 * 1024;
  for (std::size_t pos = 0; ok && pos < bytes.size() && !check.too_large; pos += kChunk) {
    const std::size_t n = std::min(kChunk, bytes.size() - pos);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + pos), n, &err);
  }
  // A file shorter than the loader's look at its first bytes is only decoded by the close, so
  // its size is known after it.
  const bool closed = check.too_large ? gdk_pixbuf_loader_close(loader, nullptr)
                                      : gdk_pixbuf_loader_close(loader, ok ? &err : nullptr);
  if (check.too_large) {
    g_object_unref(loader);
    if (err) g_error_free(err);
    return Error{fmt::format("图片尺寸过大: {}×{}", check.width, check.height)};
  }
  GdkPixbuf* pix = ok && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pix) {
    g_object_unref(loader);
    return Error{take_error(err, bytes.empty() ? "没有图片数据" : "无法识别的图片格式")};
  }
  if (err) g_error_free(err);
  // The first frame of an animation, with its orientation tag applied.
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(pix);
  Picture out = copy_out(upright ? upright : pix);
  if (upright) g_object_unref(upright);
  g_object_unref(loader);
  return out;
}

Result<Picture> decode_picture_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return Error{bytes.error()};
  return decode_picture(*bytes);
}

}  // namespace platform
