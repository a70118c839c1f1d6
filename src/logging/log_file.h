#pragma once
// The per-launch log file and the background writer that feeds it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/result.h"

namespace logging {

inline constexpr uint64_t kPartBytes = 20971520;  // 20 MiB
inline constexpr size_t kQueueLines = 128000;

// "<base>.log", continued in "<base>.part2.log", "<base>.part3.log", ... once a part
// holds `part_bytes`. Only the writer thread touches it.
class RotatingLogFile {
 public:
  // Creates "<base>.log" in `folder`. A file of that name belongs to another start in the
  // same second, so this one then writes "<base>_<pid>.log" instead of touching it.
  // Null when no file can be created.
  static std::unique_ptr<RotatingLogFile> create(const std::filesystem::path& folder, std::string base,
                                                 uint64_t part_bytes = kPartBytes);
  ~RotatingLogFile();

  // One write of `data` to the current part, after switching parts when the current one
  // is full and `data` is not empty. A part that cannot be created leaves the writing in
  // the current one.
  Result<size_t> write(std::string_view data);

  const std::filesystem::path& first_file() const { return first_; }
  uint32_t part() const { return part_; }
  // Crash-safe: the descriptor of the part being written.
  int fd() const { return fd_.load(); }

 private:
  RotatingLogFile(std::filesystem::path folder, std::string base, int fd, uint64_t part_bytes);
  std::filesystem::path folder_;
  std::filesystem::path first_;
  std::string base_;
  std::atomic<int> fd_;
  uint64_t part_bytes_;
  uint64_t written_ = 0;
  uint32_t part_ = 1;
};

// Lines go into a bounded queue and one thread writes them, so that logging never waits
// for the disk. A full queue drops the line. Without a file the lines are discarded.
class LogWriter {
 public:
  explicit LogWriter(std::unique_ptr<RotatingLogFile> file, size_t capacity = kQueueLines);
  // Stops the thread after the queued lines are written.
  ~LogWriter();

  // False when the line was dropped because the queue is full.
  bool push(std::string line);
  // Waits until every line pushed before the call has been written, at most `limit`.
  bool flush(std::chrono::milliseconds limit);
  // The descriptor of the part being written, -1 without a file; crash-safe.
  int current_fd() const { return file_ ? file_->fd() : -1; }
  uint64_t dropped() const;

 private:
  void run();
  std::unique_ptr<RotatingLogFile> file_;
  size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<std::string> queue_;
  uint64_t pushed_ = 0;
  uint64_t written_ = 0;
  uint64_t dropped_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace logging
