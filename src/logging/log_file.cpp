#include "logging/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "logging/safe_text.h"
#include "platform/fs.h"

namespace fs = std::filesystem;

namespace logging {
namespace {

// Appending writes keep the crash handler's last line and the writer thread's lines whole.
constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;

}  // namespace

RotatingLogFile::RotatingLogFile(fs::path folder, std::string base, int fd, uint64_t part_bytes)
    : folder_(std::move(folder)), base_(std::move(base)), fd_(fd), part_bytes_(part_bytes) {
  first_ = folder_ / (base_ + ".log");
}

RotatingLogFile::~RotatingLogFile() {
  if (fd_.load() >= 0) close(fd_.load());
}

std::unique_ptr<RotatingLogFile> RotatingLogFile::create(const fs::path& folder, std::string base,
                                                         uint64_t part_bytes) {
  int fd = open((folder / (base + ".log")).c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on a joined temporary here.
    base.append("_").append(std::to_string(getpid()));
    fd = open((folder / (base + ".log")).c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  }
  if (fd < 0) return nullptr;
  return std::unique_ptr<RotatingLogFile>(new RotatingLogFile(folder, std::move(base), fd, part_bytes));
}

Result<size_t> RotatingLogFile::write(std::string_view data) {
  if (written_ >= part_bytes_ && !data.empty()) {
    const uint32_t next = part_ + 1;
    fs::path name = folder_ / (base_ + ".part" + std::to_string(next) + ".log");
    int fd = open(name.c_str(), kFlags | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      // Publish the new part before closing the old one: the crash handler may be reading it.
      int old = fd_.exchange(fd);
      close(old);
      part_ = next;
      written_ = 0;
    }
  }
  ssize_t n = ::write(fd_.load(), data.data(), data.size());
  if (n < 0) return Error{platform::errno_text(errno)};
  written_ += static_cast<uint64_t>(n);
  return static_cast<size_t>(n);
}

LogWriter::LogWriter(std::unique_ptr<RotatingLogFile> file, size_t capacity)
    : file_(std::move(file)), capacity_(capacity) {
  thread_ = std::thread([this] { run(); });
}

LogWriter::~LogWriter() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool LogWriter::push(std::string line) {
  {
    std::lock_guard lock(mu_);
    if (queue_.size() >= capacity_) {
      ++dropped_;
      return false;
    }
    queue_.push_back(std::move(line));
    ++pushed_;
  }
  wake_.notify_one();
  return true;
}

bool LogWriter::flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  const uint64_t target = pushed_;
  return drained_.wait_for(lock, limit, [&] { return written_ >= target; });
}

uint64_t LogWriter::dropped() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

void LogWriter::run() {
  std::deque<std::string> batch;
  for (;;) {
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty() && stop_) return;
      batch.swap(queue_);
    }
    // A crash record takes its time from an offset it cannot ask the system for in the middle
    // of a crash. A tray program runs for days, across the change to and from summer time, so
    // the offset is renewed here, as lines come, on a thread that may ask.
    refresh_local_offset();
    for (const auto& line : batch) {
      if (file_) {
        file_->write(line);  // a failed write loses the line
      }
    }
    {
      std::lock_guard lock(mu_);
      written_ += batch.size();
    }
    batch.clear();
    drained_.notify_all();
  }
}

}  // namespace logging
