// Files on disk: pictures and existence checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace glyphex {

// No file that glyphex reads itself (the picture, the dictionary) is larger than this.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{256} << 20;

// A picture may declare at most this many pixels (about 50 megapixels: more than an 8K screen
// or a page scanned at 600 dpi); the decoder allocates them all before it reads any.
inline constexpr std::uint64_t kMaxPicturePixels = 50'000'000;

enum class FileReadStatus {
  kOk,
  kUnreadable,  // cannot be opened or read: missing, no permission, a folder
  kNotRegular,  // a pipe, a device or a socket: reading could block or never end
  kTooLarge,    // more than the limit
};

struct FileRead {
  FileReadStatus status = FileReadStatus::kUnreadable;
  std::string bytes;       // the whole content when the status is kOk
  std::uint64_t size = 0;  // the size the file system gives, for kTooLarge
};

// Reads a regular file whole, following links, at most `max_bytes`. Other kinds of file are
// never read, and devices are not even opened.
FileRead ReadRegularFile(const std::string& path, std::uint64_t max_bytes);

// ReadRegularFile within kMaxFileBytes; nothing unless it reads the file.
std::optional<std::string> ReadFileBytes(const std::string& path);

struct PictureFile {
  std::string bytes;    // what may be decoded; empty when the file gives the empty picture
  std::string refusal;  // one line that says why the file is refused; empty when it is not
};

// Reads a picture file and its declared size without decoding it. A file that cannot be read,
// is no picture whose size can be told, or is a folder gives no bytes and no refusal; a pipe,
// a device, a file beyond kMaxFileBytes or a picture beyond kMaxPicturePixels is refused.
PictureFile ReadPicture(const std::string& path);

// Decodes a picture as 8-bit blue-green-red from a file read by ReadPicture, so its size is
// known to be within the limit. An undecodable picture gives an empty matrix; a decoder that
// cannot be loaded throws DecoderError (picture_decoder.h).
cv::Mat DecodePicture(const PictureFile& picture);

// ReadPicture then DecodePicture; a refused file gives an empty matrix.
cv::Mat LoadImageUtf8(const std::string& path);

enum class PathState { kExists, kMissing, kUnknown };

struct PathCheck {
  PathState state = PathState::kMissing;
  std::string error;  // the system's reason when the state is unknown
};

// Anything that exists counts, a folder as well as a file; links are followed.
PathCheck FileExists(const std::string& path);

}  // namespace glyphex
