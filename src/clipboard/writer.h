#pragma once
// The pages' clipboard writes: a text, and a picture as raw RGBA that becomes a PNG.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace clipboard {

// "set_clipboard_text". Failures: "写文本失败: {}".
Status set_clipboard_text(const std::string& text);

// "set_clipboard_image_raw", after the bridge checked the body: `rgba` holds exactly
// width × height straight-alpha pixels, `body_bytes` is the length the page sent. The
// setting "pin_copy_transparency" decides whether transparency is kept ("white" composes
// the picture over white). Runs its conversion on the calling worker thread.
Status set_clipboard_image(std::string_view rgba, uint32_t width, uint32_t height, size_t body_bytes);

}  // namespace clipboard
