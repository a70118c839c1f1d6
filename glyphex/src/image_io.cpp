#include "image_io.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "picture_decoder.h"
#include "png_decode.h"
#include "picture_size.h"

namespace glyphex {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Folders count as unreadable rather than refused: a folder named as the picture gives the
// empty report.
std::optional<FileReadStatus> kind_status(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FileReadStatus::kUnreadable;
  if (!S_ISREG(st.st_mode)) return FileReadStatus::kNotRegular;
  return std::nullopt;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::uint64_t max_bytes) {
  FileRead read;
  struct stat st{};
  // Looked at before opening: opening a pipe waits for a writer, and opening a device can act.
  if (::stat(path.c_str(), &st) != 0) return read;
  if (const std::optional<FileReadStatus> status = kind_status(st)) {
    read.status = *status;
    return read;
  }
  // Never blocks, should the name have become a pipe since the look.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return read;
  if (::fstat(fd.get(), &st) != 0) return read;
  if (const std::optional<FileReadStatus> status = kind_status(st)) {
    read.status = *status;
    return read;
  }
  const auto declared = static_cast<std::uint64_t>(st.st_size);
  if (declared > max_bytes) {
    read.status = FileReadStatus::kTooLarge;
    read.size = declared;
    return read;
  }
  std::string bytes;
  bytes.reserve(declared);
  char chunk[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return read;
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
    // The declared size is no bound: a file can grow while it is read, and files of the
    // kernel's own file systems declare nothing.
    if (bytes.size() > max_bytes) {
      read.status = FileReadStatus::kTooLarge;
      read.size = bytes.size();
      return read;
    }
  }
  read.status = FileReadStatus::kOk;
  read.bytes = std::move(bytes);
  return read;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  FileRead read = ReadRegularFile(path, kMaxFileBytes);
  if (read.status != FileReadStatus::kOk) return std::nullopt;
  return std::move(read.bytes);
}

PictureFile ReadPicture(const std::string& path) {
  PictureFile picture;
  FileRead read = ReadRegularFile(path, kMaxFileBytes);
  switch (read.status) {
    case FileReadStatus::kUnreadable:
      return picture;
    case FileReadStatus::kNotRegular:
      picture.refusal = "Image is not a regular file: " + path;
      return picture;
    case FileReadStatus::kTooLarge:
      picture.refusal = "Image file too large: " + path + " (" + std::to_string(read.size) +
                        " bytes, at most " + std::to_string(kMaxFileBytes) + ")";
      return picture;
    case FileReadStatus::kOk:
      break;
  }
  // Bytes whose size cannot be told are not handed to the decoder at all.
  const std::optional<PictureSize> size = ProbePictureSize(read.bytes);
  if (!size) return picture;
  if (size->width * size->height > kMaxPicturePixels) {
    picture.refusal = "Image too large: " + path + " (" + std::to_string(size->width) + "x" +
                      std::to_string(size->height) + " pixels, at most " +
                      std::to_string(kMaxPicturePixels) + ")";
    return picture;
  }
  picture.bytes = std::move(read.bytes);
  return picture;
}

cv::Mat DecodePicture(const PictureFile& picture) {
  if (!picture.refusal.empty() || picture.bytes.empty()) return {};
  if (picture.bytes.size() > static_cast<size_t>(INT_MAX)) return {};
  if (std::optional<cv::Mat> png = DecodePlainPng(picture.bytes)) return *png;
  cv::Mat decoded = DecodePictureBytes(picture.bytes);
  // A picture the decoder gave up on early comes back empty (and of the grey type).
  if (decoded.empty()) return {};
  // Asked for colour, the decoder still answers a grey PFM with one channel; everything
  // after this reads three bytes a pixel.
  if (decoded.type() == CV_8UC1) cv::cvtColor(decoded, decoded, cv::COLOR_GRAY2BGR);
  if (decoded.type() == CV_8UC4) cv::cvtColor(decoded, decoded, cv::COLOR_BGRA2BGR);
  if (decoded.type() != CV_8UC3) return {};
  return decoded;
}

cv::Mat LoadImageUtf8(const std::string& path) { return DecodePicture(ReadPicture(path)); }

PathCheck FileExists(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return {PathState::kExists, {}};
  const int err = errno;
  // The "does not exist" answers: no such entry, a non-folder on the way, a name too long.
  if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG) return {PathState::kMissing, {}};
  return {PathState::kUnknown, std::strerror(err)};
}

}  // namespace glyphex
