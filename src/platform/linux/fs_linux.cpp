#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/random.h"

namespace fs = std::filesystem;

namespace platform {

Status check_writable(const std::filesystem::path& path) {
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return kOk;
  const int err = errno;
  if (err == EACCES || err == EPERM) return errno_text(err);
  return kOk;
}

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

bool is_link_at(int dir, const std::string& name) {
  struct stat st {};
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// A descriptor closed when it goes.
struct Fd {
  int value = -1;
  explicit Fd(int v) : value(v) {}
  Fd(Fd&& other) noexcept : value(std::exchange(other.value, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (value >= 0) close(value);
      value = std::exchange(other.value, -1);
    }
    return *this;
  }
  ~Fd() {
    if (value >= 0) close(value);
  }
};

fs::path folder_of(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

// The folder opened for use as the base of the names in it, and readable where it may be so
// that it can be flushed. A folder one may write in but not list is still opened.
Result<Fd> open_folder_at(int base, const char* name, int extra) {
  int fd = openat(base, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra);
  if (fd < 0 && errno == EACCES) fd = openat(base, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra);
  if (fd < 0) return Error{errno_text(errno)};
  return Fd(fd);
}

// Walks down from the root (or the working folder) one name at a time and refuses a name
// that is a link, so the folder reached is the one the names spell out now.
Result<Fd> open_folder_without_links(const fs::path& dir) {
  Fd at(open(dir.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.value < 0) return Error{errno_text(errno)};
  for (const auto& part : dir.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    if (name == "..") return Error{errno_text(EXDEV)};
    // With O_PATH and O_NOFOLLOW a link would be opened as itself; O_DIRECTORY refuses it.
    int fd = openat(at.value, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Error{errno_text(errno == ENOTDIR && is_link_at(at.value, name) ? ELOOP : errno)};
    at = Fd(fd);
  }
  return open_folder_at(at.value, ".", 0);
}

Result<Fd> open_folder(const fs::path& dir, Links links) {
  if (links == Links::Refuse) return open_folder_without_links(dir);
  return open_folder_at(AT_FDCWD, dir.c_str(), 0);
}

// A file opened as `flags` ask, its folder reached as `links` asks and the name itself never
// followed when links are refused. The caller closes it.
Result<int> open_file(const fs::path& path, int flags, Links links) {
  if (links == Links::Follow) {
    int fd = open(path.c_str(), flags);
    if (fd < 0) return Error{errno_text(errno)};
    return fd;
  }
  auto folder = open_folder(folder_of(path), links);
  if (!folder) return Error{folder.error()};
  int fd = openat(folder->value, path.filename().c_str(), flags | O_NOFOLLOW);
  if (fd < 0) return Error{errno_text(errno)};
  return fd;
}

}  // namespace

Result<std::string> read_file(const fs::path& path, const ReadLimits& limits, Links links) {
  const auto deadline = std::chrono::steady_clock::now() + limits.max_time;
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
  auto opened = open_file(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, links);
  if (!opened) return Error{opened.error()};
  int fd = *opened;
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

// Temporary files are hidden and named after their target, with six random letters or
// digits at the end: ".settings.json.tmp-a8Zq3x". A name can take 255 bytes, so the target's
// part is cut (between two characters) where the whole would be longer: any target name the
// system takes can be written.
constexpr size_t kTempSuffixSize = 6;
constexpr size_t kNameMax = 255;

// Cuts `name` to at most `room` bytes, between two characters.
void cut_to(std::string& name, size_t room) {
  if (name.size() <= room) return;
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
}

std::string temp_prefix(const fs::path& path) {
  static constexpr std::string_view kMark = ".tmp-";
  std::string name = path.filename().string();
  cut_to(name, kNameMax - 1 - kMark.size() - kTempSuffixSize);
  return std::string(1, '.').append(name).append(kMark);
}

// A temporary file of this user's only, made in `folder` under a name no one else holds:
// its descriptor, with the name written to `name`.
Result<Fd> make_temp_in(const Fd& folder, const fs::path& path, std::string& name) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTempSuffixSize];
    if (!random_bytes(random, sizeof random)) return Error{errno_text(errno)};
    name = temp_prefix(path);
    for (unsigned char r : random) name += kLetters[r % kLetters.size()];
    int fd = openat(folder.value, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return Fd(fd);
    if (errno != EEXIST) return Error{errno_text(errno)};
  }
  return Error{errno_text(EEXIST)};
}

// A complete, flushed temporary file in `folder` with what `fill` wrote; its name, or the
// error (the system's reason, or the error of `fill` as it is).
Result<std::string> write_temp_in(const Fd& folder, const fs::path& path, const FileFiller& fill, unsigned mode) {
  std::string name;
  auto made = make_temp_in(folder, path, name);
  if (!made) return Error{made.error()};
  Fd fd = std::move(*made);
  auto fail = [&](std::string why) -> Result<std::string> {
    unlinkat(folder.value, name.c_str(), 0);
    return Error{std::move(why)};
  };
  if (fchmod(fd.value, mode) != 0) return fail(errno_text(errno));
  if (auto err = fill(fd.value)) return fail(std::move(*err));
  if (fsync(fd.value) != 0) return fail(errno_text(errno));
  if (close(std::exchange(fd.value, -1)) != 0) return fail(errno_text(errno));
  return name;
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

// A rename or a new name must survive a power cut too. A folder opened without the right to
// list it cannot be flushed, and is left to the file system.
void sync_folder(const Fd& folder) { fsync(folder.value); }

// The name itself, then "name_1.ext", "name_2.ext", ...: a counter that would make the name
// longer than the system takes cuts the stem instead, so a name that could be written once
// can be written again beside itself.
std::string numbered(const fs::path& path, int n) {
  if (n == 0) return path.filename().string();
  std::string name = path.stem().string();
  const std::string ext = path.extension().string();
  std::string counter(1, '_');
  counter += std::to_string(n);
  if (counter.size() + ext.size() < kNameMax) cut_to(name, kNameMax - counter.size() - ext.size());
  return name.append(counter).append(ext);
}

// Gives the finished temporary file its name unless that name is taken: errno EEXIST then.
int claim_name(const Fd& folder, const std::string& tmp, const std::string& target) {
  if (renameat2(folder.value, tmp.c_str(), folder.value, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without that rename: a hard link is just as exclusive.
  if (linkat(folder.value, tmp.c_str(), folder.value, target.c_str(), 0) == 0) {
    unlinkat(folder.value, tmp.c_str(), 0);
    return 0;
  }
  return errno;
}

// Puts the finished temporary file in place of `path`, replacing what is there.
Status replace_with(const Fd& folder, const std::string& tmp, const fs::path& path) {
  if (renameat(folder.value, tmp.c_str(), folder.value, path.filename().c_str()) != 0) {
    const int e = errno;
    unlinkat(folder.value, tmp.c_str(), 0);
    return errno_text(e);
  }
  sync_folder(folder);
  return kOk;
}

// As many links as the system follows on one path before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

// The file that writing through `path` reaches: where a link at `path` leads, link after
// link, or `path` itself when it is no link. A dangling link answers the name it leads to,
// which a write through the link would create.
Result<fs::path> link_target(const fs::path& path) {
  fs::path at = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code ec;
    fs::path to = fs::read_symlink(at, ec);
    if (ec) return Error{errno_text(ec.value())};
    at = to.is_absolute() ? to : folder_of(at) / to;
  }
  return Error{errno_text(ELOOP)};
}

}  // namespace

Status write_file_atomic(const fs::path& path, std::string_view bytes, unsigned mode, Links links) {
  // Replacing a link by the new file would cut it off from what it led to (a dotfile
  // manager's link into its own folder): the new file goes in place of the target instead.
  fs::path target = path;
  if (links == Links::Follow) {
    auto resolved = link_target(path);
    if (!resolved) return resolved.error();
    target = std::move(*resolved);
  }
  auto folder = open_folder(folder_of(target), links);
  if (!folder) return folder.error();
  auto tmp = write_temp_in(*folder, target, [&](int fd) { return write_all(fd, bytes); }, mode);
  if (!tmp) return tmp.error();
  return replace_with(*folder, *tmp, target);
}

Result<fs::path> write_new_file(const fs::path& path, std::string_view bytes, unsigned mode, Links links) {
  return write_new_file(path, [&](int fd) { return write_all(fd, bytes); }, mode, links);
}

Result<fs::path> write_new_file(const fs::path& path, const FileFiller& fill, unsigned mode, Links links) {
  auto folder = open_folder(folder_of(path), links);
  if (!folder) return Error{folder.error()};
  auto tmp = write_temp_in(*folder, path, fill, mode);
  if (!tmp) return Error{tmp.error()};
  constexpr int kMaxCounter = 9999;
  for (int n = 0; n <= kMaxCounter; ++n) {
    const std::string target = numbered(path, n);
    const int err = claim_name(*folder, *tmp, target);
    if (err == 0) {
      sync_folder(*folder);
      return path.parent_path() / target;
    }
    if (err != EEXIST) {
      unlinkat(folder->value, tmp->c_str(), 0);
      return Error{errno_text(err)};
    }
  }
  unlinkat(folder->value, tmp->c_str(), 0);
  return Error{"没有可用的文件名: " + path.string()};
}

namespace {

// A complete copy of the regular file `source` in a temporary file in `folder`, named after
// `target`, with the source's permission bits: its name, or why it could not be made.
Result<std::string> copy_into(const fs::path& source, const Fd& folder, const fs::path& target) {
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.value < 0) return Error{errno_text(errno)};
  struct stat st {};
  if (fstat(in.value, &st) != 0) return Error{errno_text(errno)};
  if (!S_ISREG(st.st_mode)) return Error{std::string("不是普通文件（") + kind_of(st.st_mode) + "）"};
  return write_temp_in(folder, target, [&](int out) -> Status {
    char buf[65536];
    for (;;) {
      ssize_t n = read(in.value, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno_text(errno);
      if (n == 0) return kOk;
      if (auto err = write_all(out, std::string_view(buf, static_cast<size_t>(n)))) return err;
    }
  }, st.st_mode & 07777);
}

}  // namespace

Result<bool> copy_to_new_file(const fs::path& source, const fs::path& target) {
  auto folder = open_folder(folder_of(target), Links::Follow);
  if (!folder) return Error{folder.error()};
  auto tmp = copy_into(source, *folder, target);
  if (!tmp) return Error{tmp.error()};
  const int err = claim_name(*folder, *tmp, target.filename().string());
  if (err == 0) {
    sync_folder(*folder);
    return true;
  }
  unlinkat(folder->value, tmp->c_str(), 0);
  if (err == EEXIST) return false;
  return Error{errno_text(err)};
}

Status copy_file_atomic(const fs::path& source, const fs::path& target) {
  auto folder = open_folder(folder_of(target), Links::Follow);
  if (!folder) return folder.error();
  auto tmp = copy_into(source, *folder, target);
  if (!tmp) return tmp.error();
  return replace_with(*folder, *tmp, target);
}

void remove_old_files(const fs::path& dir, const std::function<bool(std::string_view name)>& named,
                      std::chrono::seconds min_age) {
  const std::time_t newest = std::time(nullptr) - static_cast<std::time_t>(min_age.count());
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) return;
    if (!named(it->path().filename().string())) continue;
    struct stat st {};
    if (lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
    if (st.st_mtime > newest) continue;
    unlink(it->path().c_str());
  }
}

void remove_stale_temp_files(const fs::path& path, std::chrono::seconds min_age) {
  // A replacing write through a link leaves its temporary file beside the link's target.
  auto target = link_target(path);
  if (!target) return;
  const std::string prefix = temp_prefix(*target);
  remove_old_files(
      folder_of(*target),
      [&](std::string_view name) { return name.size() == prefix.size() + kTempSuffixSize && name.starts_with(prefix); },
      min_age);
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

std::optional<FileId> file_id(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace platform
