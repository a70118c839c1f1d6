#pragma once
// Writing the desktop's clipboard. Other programs read what we put there from our own event
// loop, for as long as we keep owning the clipboard: until another program takes it over
// or this one ends. Main thread only.
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

// A Unicode text, offered under every text target a reader may ask for.
Status clipboard_put_text(std::string_view utf8);

// A PNG file's bytes, offered as "image/png".
Status clipboard_put_png(std::string png);

}  // namespace platform
