/*
 * Unpacks an archive by making the staging folder the working folder and letting libarchive write
 * relative entry names there. Each entry passes check_entry() before its header is written, then
 * its data is copied block by block and the entry is finished. The first error ends the run;
 * entries written before it stay in staging, as nothing here removes them. The former working
 * folder is restored once extraction has returned, whether it succeeded or not.
 */
#include "updater/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <fmt/format.h>

#include "platform/fs.h"

namespace updater {
namespace fs = std::filesystem;
namespace {

// The three SECURE flags make libarchive do its own path checks while writing, beside
// check_entry(). PERM applies the entry's mode without the umask, so the mask set in
// extract_here() decides the final bits.
constexpr int kFlags = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                       ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM;

// A relative path without "..": it stays under the folder it is taken from.
bool stays_inside(const fs::path& p) {
  if (p.empty() || p.is_absolute()) return false;
  for (const auto& part : p) {
    // Whole components are compared: "a/../b" is refused although it would resolve inside, while
    // "a..b" is an ordinary name.
    if (part == "..") return false;
  }
  return true;
}

// A link's target, taken from the folder the link sits in, must stay under the staging root.
bool link_stays_inside(const fs::path& entry, const fs::path& target) {
  if (target.empty() || target.is_absolute()) return false;
  // Counts the folders between the root and the link. For "a/b/link" it starts at 2, so "../../x"
  // goes 1, 0, 1 and passes, while "../../../x" reaches -1 and is refused.
  int depth = 0;
  for (const auto& part : entry.parent_path()) {
    if (part != "." && !part.empty()) ++depth;
  }
  for (const auto& part : target) {
    if (part == "..") {
      // Tested at each step, not at the end, so a target that leaves the root and comes back in is
      // refused too.
      if (--depth < 0) return false;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  return true;
}

Status check_entry(archive_entry* e) {
  const char* name = archive_entry_pathname(e);
  if (!name || !stays_inside(name)) return fmt::format("归档条目路径越界: {}", name ? name : "");
  // Tested before the file type because a hard link is recognised by its target. That target is
  // named from the archive root, not from the link's folder, hence stays_inside().
  if (const char* hard = archive_entry_hardlink(e)) {
    if (!stays_inside(hard)) return fmt::format("归档硬链接越界: {} -> {}", name, hard);
    return std::nullopt;
  }
  switch (archive_entry_filetype(e)) {
    case AE_IFREG:
    case AE_IFDIR: return std::nullopt;
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(e);
      if (!target || !link_stays_inside(name, target)) {
        return fmt::format("归档符号链接越界: {} -> {}", name, target ? target : "");
      }
      return std::nullopt;
    }
    default: return fmt::format("归档含不支持的条目类型: {}", name);
  }
}

// Passes each block's offset on, so gaps in sparse files keep their place. Any result other than
// OK or end of file, warnings included, counts as a failure.
Status copy_data(archive* in, archive* out) {
  const void* buf = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    int r = archive_read_data_block(in, &buf, &size, &offset);
    if (r == ARCHIVE_EOF) return std::nullopt;
    if (r != ARCHIVE_OK) return std::string(archive_error_string(in) ? archive_error_string(in) : "read");
    if (archive_write_data_block(out, buf, size, offset) != ARCHIVE_OK) {
      return std::string(archive_error_string(out) ? archive_error_string(out) : "write");
    }
  }
}

Status extract_here(const fs::path& archive_path) {
  std::unique_ptr<archive, int (*)(archive*)> in(archive_read_new(), archive_read_free);
  std::unique_ptr<archive, int (*)(archive*)> out(archive_write_disk_new(), archive_write_free);
  if (!in || !out) return std::string("libarchive 初始化失败");
  archive_read_support_format_all(in.get());
  archive_read_support_filter_all(in.get());
  archive_write_disk_set_options(out.get(), kFlags);
  archive_write_disk_set_standard_lookup(out.get());
  if (archive_read_open_filename(in.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK) {
    return std::string(archive_error_string(in.get()) ? archive_error_string(in.get()) : "open");
  }
  for (;;) {
    archive_entry* e = nullptr;
    int r = archive_read_next_header(in.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return std::string(archive_error_string(in.get()) ? archive_error_string(in.get()) : "header");
    if (auto err = check_entry(e)) return err;
    // Files come out owned by us, never set-id, never writable by others.
    archive_entry_set_perm(e, archive_entry_perm(e) & 0755);
    if (archive_write_header(out.get(), e) != ARCHIVE_OK) {
      return std::string(archive_error_string(out.get()) ? archive_error_string(out.get()) : "write header");
    }
    if (archive_entry_size(e) > 0) {
      if (auto err = copy_data(in.get(), out.get())) return err;
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
      return std::string(archive_error_string(out.get()) ? archive_error_string(out.get()) : "finish");
    }
  }
  // libarchive puts off some work, such as folder times and modes, until close, so errors can
  // still appear here.
  if (archive_write_close(out.get()) != ARCHIVE_OK) {
    return std::string(archive_error_string(out.get()) ? archive_error_string(out.get()) : "close");
  }
  return std::nullopt;
}

}  // namespace

Status extract_archive_secure(const fs::path& archive_path, const fs::path& staging) {
  // Made absolute before chdir(), or a relative archive path would be looked up inside staging.
  const fs::path source = fs::absolute(archive_path);
  // A descriptor rather than a path name, so the way back does not depend on the folder keeping
  // its name.
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return platform::errno_text(errno);
  if (::chdir(staging.c_str()) != 0) {
    // Saved first because close() may overwrite errno.
    const int e = errno;
    ::close(here);
    return platform::errno_text(e);
  }
  Status result = extract_here(source);
  (void)!::fchdir(here);
  ::close(here);
  return result;
}

}  // namespace updater
