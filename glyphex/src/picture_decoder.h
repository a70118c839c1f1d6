// Decoding pictures through the decoder module beside the executable (see
// decoder_module.cpp for why it is a module). The module is loaded once per
// process.
#pragma once

#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

namespace glyphex {

// The decoder module could not be loaded or the decoder failed; what() says
// why.
class DecoderError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Starts loading the module on a thread of its own, so that the models can load
// meanwhile. Calling it again, or decoding, never starts a second load.
void PreloadPictureDecoder();

// Decodes bytes as an 8-bit blue-green-red picture; bytes that hold no picture
// give an empty matrix. Waits for the module's load (starting it when nobody
// has). Throws DecoderError.
cv::Mat DecodePictureBytes(const std::string &bytes);

} // namespace glyphex
