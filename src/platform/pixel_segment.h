#pragma once
// Creation of the shareable memory the screen grabs write into (backend-internal).
#include <memory>

#include "common/result.h"
#include "platform/screen_capture.h"

namespace platform {

// A zero-filled segment of `size` bytes backed by an anonymous memory file, mapped
// read-write here; its descriptor can be passed to another process.
Result<std::shared_ptr<PixelSegment>> make_pixel_segment(size_t size, uint64_t generation);

// Writable view of a segment made by make_pixel_segment (the backends fill it).
uint8_t* writable_data(PixelSegment& segment);

}  // namespace platform
