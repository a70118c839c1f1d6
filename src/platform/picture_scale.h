#pragma once
// Resampling a picture with the linear (triangle) filter. Any thread.
#include <cstdint>

#include "common/result.h"
#include "platform/picture_codec.h"

namespace platform {

Result<Picture> scale_picture(const Picture& in, uint32_t width, uint32_t height);

}  // namespace platform
