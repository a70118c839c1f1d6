#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace fs = std::filesystem;

namespace platform {

std::string errno_text(int err) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* s = strerror_r(err, buf, sizeof buf);
  return std::string(s) + " (os error " + std::to_string(err) + ")";
}

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "目录";
  if (S_ISFIFO(mode)) return "命名管道";
  if (S_ISCHR(mode)) return "字符设备";
  if (S_ISBLK(mode)) return "块设备";
  if (S_ISSOCK(mode)) return "套接字";
  return "特殊文件";
}

}  // namespace

Result<std::string> read_file(const fs::path& path, const ReadLimits& limits) {
  const auto deadline = std::chrono::steady_clock::now() + limits.max_time;
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Error{errno_text(errno)};
  auto fail = [&](std::string why) -> Result<std::string> {
    close(fd);
    return Error{std::move(why)};
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(std::string("不是普通文件（") + kind_of(st.st_mode) + "）");
  const std::string too_large = "文件超过上限 " + std::to_string(limits.max_bytes) + " 字节";
  // Files under /proc and /sys report no size, so the size only refuses early; the count
  // of bytes read is what holds the limit.
  if (static_cast<uint64_t>(st.st_size) > limits.max_bytes) return fail(too_large);
  if (int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) break;
    if (out.size() + static_cast<uint64_t>(n) > limits.max_bytes) return fail(too_large);
    out.append(buf, static_cast<size_t>(n));
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail("读取文件超时（" + std::to_string(limits.max_time.count()) + " 毫秒）");
    }
  }
  close(fd);
  return out;
}

namespace {

// Temporary files are hidden and named after their target, with mkostemp's six characters
// at the end: ".settings.json.tmp-XXXXXX".
constexpr std::string_view kTempSuffix = "XXXXXX";
std::string temp_prefix(const fs::path& path) { return std::string(1, '.').append(path.filename().string()).append(".tmp-"); }

fs::path folder_of(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

// A complete, flushed temporary file beside `path` with what `fill` wrote; its name, or the
// error (the system's reason, or the error of `fill` as it is).
Result<std::string> write_temp_beside(const fs::path& path, const FileFiller& fill, unsigned mode) {
  std::string tmpl = (folder_of(path) / (temp_prefix(path) + std::string(kTempSuffix))).string();
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return Error{errno_text(errno)};
  auto fail = [&](std::string why) -> Result<std::string> {
    close(fd);
    unlink(tmpl.c_str());
    return Error{std::move(why)};
  };
  if (fchmod(fd, mode) != 0) return fail(errno_text(errno));
  if (auto err = fill(fd)) return fail(std::move(*err));
  if (fsync(fd) != 0) return fail(errno_text(errno));
  if (close(fd) != 0) {
    int e = errno;
    unlink(tmpl.c_str());
    return Error{errno_text(e)};
  }
  return tmpl;
}

Status write_all(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_text(errno);
    done += static_cast<size_t>(n);
  }
  return kOk;
}

// A rename or a new name must survive a power cut too.
void sync_folder_of(const fs::path& path) {
  if (int dfd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

fs::path numbered(const fs::path& path, int n) {
  if (n == 0) return path;
  std::string name = path.stem().string();
  name.append(1, '_').append(std::to_string(n)).append(path.extension().string());
  return path.parent_path() / name;
}

// Gives the finished temporary file its name unless that name is taken: errno EEXIST then.
int claim_name(const std::string& tmp, const fs::path& target) {
  if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without that rename: a hard link is just as exclusive.
  if (link(tmp.c_str(), target.c_str()) == 0) {
    unlink(tmp.c_str());
    return 0;
  }
  return errno;
}

}  // namespace

Status write_file_atomic(const fs::path& path, std::string_view bytes, unsigned mode) {
  auto tmp = write_temp_beside(path, [&](int fd) { return write_all(fd, bytes); }, mode);
  if (!tmp) return tmp.error();
  if (rename(tmp->c_str(), path.c_str()) != 0) {
    int e = errno;
    unlink(tmp->c_str());
    return errno_text(e);
  }
  sync_folder_of(path);
  return kOk;
}

Result<fs::path> write_new_file(const fs::path& path, std::string_view bytes, unsigned mode) {
  return write_new_file(path, [&](int fd) { return write_all(fd, bytes); }, mode);
}

Result<fs::path> write_new_file(const fs::path& path, const FileFiller& fill, unsigned mode) {
  auto tmp = write_temp_beside(path, fill, mode);
  if (!tmp) return Error{tmp.error()};
  constexpr int kMaxCounter = 9999;
  for (int n = 0; n <= kMaxCounter; ++n) {
    const fs::path target = numbered(path, n);
    const int err = claim_name(*tmp, target);
    if (err == 0) {
      sync_folder_of(path);
      return target;
    }
    if (err != EEXIST) {
      unlink(tmp->c_str());
      return Error{errno_text(err)};
    }
  }
  unlink(tmp->c_str());
  return Error{"没有可用的文件名: " + path.string()};
}

namespace {

// A complete copy of the regular file `source` in a temporary file beside `target`, with the
// source's permission bits: its name, or why it could not be made.
Result<std::string> copy_beside(const fs::path& source, const fs::path& target) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return Error{errno_text(errno)};
  struct stat st {};
  if (fstat(in, &st) != 0) {
    const int e = errno;
    close(in);
    return Error{errno_text(e)};
  }
  if (!S_ISREG(st.st_mode)) {
    close(in);
    return Error{std::string("不是普通文件（") + kind_of(st.st_mode) + "）"};
  }
  auto tmp = write_temp_beside(target, [&](int out) -> Status {
    char buf[65536];
    for (;;) {
      ssize_t n = read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno_text(errno);
      if (n == 0) return kOk;
      if (auto err = write_all(out, std::string_view(buf, static_cast<size_t>(n)))) return err;
    }
  }, st.st_mode & 07777);
  close(in);
  return tmp;
}

}  // namespace

Result<bool> copy_to_new_file(const fs::path& source, const fs::path& target) {
  auto tmp = copy_beside(source, target);
  if (!tmp) return Error{tmp.error()};
  const int err = claim_name(*tmp, target);
  if (err == 0) {
    sync_folder_of(target);
    return true;
  }
  unlink(tmp->c_str());
  if (err == EEXIST) return false;
  return Error{errno_text(err)};
}

Status copy_file_atomic(const fs::path& source, const fs::path& target) {
  auto tmp = copy_beside(source, target);
  if (!tmp) return tmp.error();
  if (rename(tmp->c_str(), target.c_str()) != 0) {
    const int e = errno;
    unlink(tmp->c_str());
    return errno_text(e);
  }
  sync_folder_of(target);
  return kOk;
}

void remove_stale_temp_files(const fs::path& path, std::chrono::seconds min_age) {
  const fs::path dir = folder_of(path);
  const std::string prefix = temp_prefix(path);
  const std::time_t newest = std::time(nullptr) - static_cast<std::time_t>(min_age.count());
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) return;
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + kTempSuffix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
    if (st.st_mtime > newest) continue;
    unlink(it->path().c_str());
  }
}

Status create_dirs(const fs::path& path, unsigned mode) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return kOk;
  fs::path acc;
  for (const auto& part : path) {
    acc /= part;
    if (acc == acc.root_path()) continue;
    if (mkdir(acc.c_str(), mode) != 0 && errno != EEXIST) return errno_text(errno);
  }
  if (!fs::is_directory(path, ec)) return std::string("not a directory: ") + path.string();
  return kOk;
}

Status restrict_to_owner(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return errno_text(errno);
  if (!S_ISDIR(st.st_mode)) return std::string("not a directory: ") + dir.string();
  if (st.st_uid != getuid()) return std::string("not ours: ") + dir.string();
  if ((st.st_mode & 077) == 0) return kOk;
  if (chmod(dir.c_str(), st.st_mode & 07700) != 0) return errno_text(errno);
  return kOk;
}

}  // namespace platform
