// Segments over memfd: the X server attaches the descriptor for its shared-memory copy and
// the web process maps the same descriptor, so one grab lands where the page reads.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.h"
#include "platform/pixel_segment.h"

namespace platform {
namespace {

// Owns both the descriptor and the mapping. Destroying it ends only this process's hold: a peer
// with its own descriptor or mapping keeps the memory alive.
class MemfdSegment final : public PixelSegment {
 public:
  MemfdSegment(int fd, uint8_t* data, size_t size, uint64_t generation)
      : fd_(fd), data_(data), size_(size), generation_(generation) {}
  ~MemfdSegment() override {
    if (data_) munmap(data_, size_);
    if (fd_ >= 0) close(fd_);
  }
  const uint8_t* data() const override { return data_; }
  size_t size() const override { return size_; }
  int fd() const override { return fd_; }
  uint64_t generation() const override { return generation_; }
  uint8_t* writable() { return data_; }

 private:
  int fd_;
  uint8_t* data_;
  size_t size_;
  uint64_t generation_;
};

}  // namespace

Result<std::shared_ptr<PixelSegment>> make_pixel_segment(size_t size, uint64_t generation) {
  if (size == 0) return Error{"empty pixel segment"};
  int fd = memfd_create("vantrix-capture", MFD_CLOEXEC);
  if (fd < 0) return Error{"memfd_create: " + errno_text(errno)};
  // A new memfd has length zero, and touching a mapping beyond the file's end raises SIGBUS. The
  // added bytes read as zero.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // Saved first, as close may overwrite errno.
    int err = errno;
    close(fd);
    return Error{"ftruncate: " + errno_text(err)};
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    int err = errno;
    close(fd);
    return Error{"mmap: " + errno_text(err)};
  }
  return std::shared_ptr<PixelSegment>(std::make_shared<MemfdSegment>(fd, static_cast<uint8_t*>(p), size, generation));
}

// The cast is unchecked, so the segment must come from make_pixel_segment. Writing goes through
// here because PixelSegment's own data() is const.
uint8_t* writable_data(PixelSegment& segment) { return static_cast<MemfdSegment&>(segment).writable(); }

}  // namespace platform
