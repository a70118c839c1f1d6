// The picture codecs, built as a module of their own. OpenCV's codec library
// brings in well over a hundred shared libraries (GDAL, GDCM, OpenEXR and what
// they need); loading them cost glyphex more than reading a line of text, so
// the program loads this module on a thread of its own while the models load,
// instead of at start.
#include <cstddef>
#include <exception>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "decoder_abi.h"

extern "C" __attribute__((visibility("default"))) const char *
glyphex_decode_picture(const unsigned char *bytes, size_t size,
                       cv::Mat *out) noexcept {
  // The message must outlive the call; each thread keeps its own.
  static thread_local std::string message;
  try {
    const cv::Mat raw(1, static_cast<int>(size), CV_8UC1,
                      const_cast<unsigned char *>(bytes));
    *out = cv::imdecode(raw, cv::IMREAD_COLOR);
    return nullptr;
  } catch (const cv::Exception &) {
    // A codec that refuses what it read (a header with a side of zero) throws where others
    // answer no picture; either way the bytes do not decode.
    *out = cv::Mat();
    return nullptr;
  } catch (const std::exception &e) {
    message = e.what();
  } catch (...) {
    message = "unknown error";
  }
  return message.c_str();
}
