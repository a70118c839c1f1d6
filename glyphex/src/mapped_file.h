// A file's bytes mapped read-only into memory for as long as the object lives.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace glyphex {

class MappedFile {
 public:
  // Maps a regular, non-empty file whole; nullptr when it cannot (missing, a folder, empty,
  // not mappable), so that the caller can fall back to reading it another way.
  static std::unique_ptr<MappedFile> Open(const std::string& path);

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  MappedFile(void* data, size_t size) : data_(data), size_(size) {}

  void* data_;
  size_t size_;
};

}  // namespace glyphex
