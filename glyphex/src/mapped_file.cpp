/*
 * Open holds the descriptor only while it maps the file; the returned object then owns the mapping
 * alone.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphex {

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* data = MAP_FAILED;
  // Asked of the open descriptor, so the answer concerns the very file mapped; mmap rejects a zero
  // length.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    data = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);  // the mapping keeps the file's pages reachable on its own
  if (data == MAP_FAILED) return nullptr;
  return std::unique_ptr<MappedFile>(new MappedFile(data, static_cast<size_t>(st.st_size)));
}

// Open constructs only after mmap succeeded, so data_ is never MAP_FAILED.
MappedFile::~MappedFile() { ::munmap(data_, size_); }

}  // namespace glyphex
