/*
 * Turns a stored theme name into one picture and hands out that picture's PNG bytes from a
 * GResource bundle linked into the program. The two steps are independent: choose_icon_picture()
 * only compares strings, while icon_png() registers the bundle on its first call and looks the
 * picture up by path. The returned view owns nothing and points into the bundle.
 */
#include "logo/icon_pictures.h"

#include <gio/gio.h>

#include <array>
#include <mutex>
#include <string>
#include <utility>

extern "C" GResource* vantrix_tray_icons_get_resource(void);
extern "C" void vantrix_tray_icons_register_resource(void);

namespace logo {
namespace {

constexpr std::array<std::pair<std::string_view, IconPicture>, 7> kColourings = {{
    {"03", IconPicture::C03},
    {"04", IconPicture::C04},
    {"05", IconPicture::C05},
    {"06", IconPicture::C06},
    {"08", IconPicture::C08},
    {"09", IconPicture::C09},
    {"10", IconPicture::C10},
}};

const char* resource_path(IconPicture p) {
  switch (p) {
    case IconPicture::C03: return "/com/vantrix/tray/tray-03.png";
    case IconPicture::C04: return "/com/vantrix/tray/tray-04.png";
    case IconPicture::C05: return "/com/vantrix/tray/tray-05.png";
    case IconPicture::C06: return "/com/vantrix/tray/tray-06.png";
    case IconPicture::C08: return "/com/vantrix/tray/tray-08.png";
    case IconPicture::C09: return "/com/vantrix/tray/tray-09.png";
    case IconPicture::C10: return "/com/vantrix/tray/tray-10.png";
    case IconPicture::Black: return "/com/vantrix/tray/tray-black.png";
    case IconPicture::White: return "/com/vantrix/tray/tray-white.png";
    case IconPicture::Default: break;
  }
  // Default leaves the switch by its break, so the fallback for an unmatched theme gets its path
  // here.
  return "/com/vantrix/tray/tray-default.png";
}

}  // namespace

IconPicture choose_icon_picture(std::string_view theme, uint32_t system_light) {
  if (theme == "auto") return system_light == 1 ? IconPicture::Black : IconPicture::White;
  for (const auto& [name, picture] : kColourings) {
    if (theme == name) return picture;
  }
  return IconPicture::Default;
}

std::string_view icon_png(IconPicture picture) {
  static std::once_flag once;
  std::call_once(once, vantrix_tray_icons_register_resource);
  // The bundle is static data of the program; its bytes live as long as the process.
  GBytes* bytes = g_resource_lookup_data(vantrix_tray_icons_get_resource(), resource_path(picture),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string_view out(data, size);
  // Drops only the reference the lookup returned. `out` stays valid because an uncompressed entry
  // is used in place; a compressed one would be unpacked into memory that goes away here.
  g_bytes_unref(bytes);
  return out;
}

}  // namespace logo
