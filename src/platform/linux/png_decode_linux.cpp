// PNG pictures into straight-alpha RGBA, by gdk-pixbuf.
#include <algorithm>

#include "platform/linux/pixbuf.h"

namespace platform {
namespace linux_pixbuf {
namespace {

std::string take_error(GError* err, const char* fallback) {
  // The message is copied before the error that owns it is freed; the fallback serves when no
  // error was set.
  std::string why = err ? err->message : fallback;
  if (err) g_error_free(err);
  return why;
}

}  // namespace

Result<GdkPixbuf*> from_png(std::string_view png) {
  GError* err = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &err);
  if (!loader) return Error{take_error(err, "no PNG loader")};
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &err);
  // A loader must be closed before its last reference goes, also after a failed write. In that
  // case err may already be set, and GLib does not allow a second error to be stored over it.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &err : nullptr);
  GdkPixbuf* pix = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The picture belongs to the loader, so it needs a reference of its own before the loader is
  // released.
  if (pix) g_object_ref(pix);
  g_object_unref(loader);
  if (!pix) return Error{take_error(err, "PNG decode gave no picture")};
  return pix;
}

GdkPixbuf* from_rgba(const RgbaImage& image) {
  if (image.pixels.empty()) return nullptr;
  // g_bytes_new copies the pixels, so the picture may outlive the image; it then holds its own
  // reference to the bytes.
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pix = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                             static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pix;
}

}  // namespace linux_pixbuf

Result<RgbaImage> decode_png(std::string_view png) {
  auto decoded = linux_pixbuf::from_png(png);
  if (!decoded) return Error{decoded.error()};
  GdkPixbuf* pix = *decoded;
  // Both branches give a new reference, so pix can be released next. The added alpha is fully
  // opaque, as FALSE turns no colour transparent.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pix) ? GDK_PIXBUF(g_object_ref(pix)) : gdk_pixbuf_add_alpha(pix, FALSE, 0, 0, 0);
  g_object_unref(pix);
  RgbaImage out;
  out.width = static_cast<uint32_t>(gdk_pixbuf_get_width(rgba));
  out.height = static_cast<uint32_t>(gdk_pixbuf_get_height(rgba));
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guint8* src = gdk_pixbuf_read_pixels(rgba);
  out.pixels.resize(std::size_t(out.width) * out.height * 4);
  for (uint32_t y = 0; y < out.height; ++y) {
    std::copy_n(src + std::size_t(y) * stride, out.width * 4, out.pixels.data() + std::size_t(y) * out.width * 4);
  }
  g_object_unref(rgba);
  return out;
}

}  // namespace platform
