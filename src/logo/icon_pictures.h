#pragma once
// The tray logo in its colourings (128 x 128 PNG, embedded), and which one a stored
// `tray_icon_theme` stands for.
#include <cstdint>
#include <string_view>

namespace logo {

enum class IconPicture { Default, C03, C04, C05, C06, C08, C09, C10, Black, White };

// Exactly "auto": black on a light panel (`system_light` exactly 1), else white. Exactly
// "03" ... "06", "08" ... "10": that colouring. Anything else: the default picture.
IconPicture choose_icon_picture(std::string_view theme, uint32_t system_light);

// The PNG bytes; empty only if the embedded bundle lacks the picture.
std::string_view icon_png(IconPicture picture);

}  // namespace logo
