#pragma once
// gdk-pixbuf pictures from PNG bytes and from RGBA images, for the desktop layers.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/tray_icon.h"

namespace platform::linux_pixbuf {

// A new reference, or the decoder's error text.
Result<GdkPixbuf*> from_png(std::string_view png);

// A new reference; nullptr for an empty image.
GdkPixbuf* from_rgba(const RgbaImage& image);

}  // namespace platform::linux_pixbuf
