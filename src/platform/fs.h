#pragma once
// File operations with the guarantees the program relies on.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

// How much a whole-file read may take. Paths come from outside too (a copied file, a page),
// and such a path may name a file far larger than anything the program means to hold.
struct ReadLimits {
  uint64_t max_bytes = uint64_t{256} << 20;
  // Checked between reads: a file that trickles in (a slow or stalled network or user-space
  // file system) is given up instead of holding the thread that reads it.
  std::chrono::milliseconds max_time = std::chrono::seconds(30);
};

// How the links on a path are treated. A path that was checked with its links resolved names
// its target through no link. Refuse keeps it so: when another program swaps a folder on the
// way for a link after the check, the operation fails with the system's reason instead of
// reaching where the link leads. The folders and the file are then reached one name at a time.
enum class Links { Follow, Refuse };

// Reads a whole regular file. Anything else (a named pipe, a device such as /dev/zero, a
// folder) is refused at once with "不是普通文件（{kind}）" and never waited on; a file
// larger than the limit is refused with "文件超过上限 {} 字节", one still being read when
// the time runs out with "读取文件超时（{} 毫秒）". Other error texts are the system's reason.
Result<std::string> read_file(const std::filesystem::path& path, const ReadLimits& limits = {},
                              Links links = Links::Follow);

// Replaces the file's content atomically: the bytes go to a new file in the same folder,
// which is flushed to disk and then renamed over the old one. A reader sees either the old
// or the new content, never a partial write. `mode` is applied to the new file. With links
// followed, a link at `path` stays: the file it leads to (through any further links) is
// replaced in its own folder, and a dangling link's target is created. With links refused,
// a link at `path` is replaced itself.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600,
                         Links links = Links::Follow);

// Removes the temporary files that write_file_atomic and write_new_file leave beside `path`
// (beside its target, when `path` is a link) when their process is killed mid-write. Only regular files of this user, named as those
// functions name them, and last changed at least `min_age` ago are removed: a write under
// way in another process is left alone. Every failure is ignored.
void remove_stale_temp_files(const std::filesystem::path& path, std::chrono::seconds min_age);

// Removes the regular files of this user in `dir` whose name `named` accepts and that were
// last changed at least `min_age` ago: what a killed process of ours left. Every failure is
// ignored.
void remove_old_files(const std::filesystem::path& dir, const std::function<bool(std::string_view name)>& named,
                      std::chrono::seconds min_age);

// Writes a new file and never replaces one: when `path` is taken, the first free name of
// "stem_1.ext", "stem_2.ext", ... is used. The file appears whole or not at all. Answers the
// path written.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                             unsigned mode = 0600, Links links = Links::Follow);

// The same for content too large to hold in memory: `fill` writes it onto the open file
// descriptor of the new file. An error of `fill` is answered as it is, and no file is left.
using FileFiller = std::function<Status(int fd)>;
Result<std::filesystem::path> write_new_file(const std::filesystem::path& path, const FileFiller& fill,
                                             unsigned mode = 0600, Links links = Links::Follow);

// Copies the regular file `source` to `target` unless that name is taken, keeping the
// source's permission bits. The copy appears whole or not at all, so a copy cut short (the
// process killed, the disk full) never leaves a truncated file under the name. Answers
// false when the name was taken and nothing was written.
Result<bool> copy_to_new_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Replaces `target` with a copy of the regular file `source` atomically, as write_file_atomic
// does with bytes: a copy cut short leaves `target` as it was.
Status copy_file_atomic(const std::filesystem::path& source, const std::filesystem::path& target);

// Refuses, with the system's reason, a file this process may not write into by its effective
// ids: write_file_atomic would replace it all the same, as a rename needs only the folder's
// permission. A path that names no file is not refused; its folder decides.
Status check_writable(const std::filesystem::path& path);

// Creates a folder with its missing parents; `mode` applies to the folders made here.
Status create_dirs(const std::filesystem::path& path, unsigned mode = 0700);

// Takes group and other access away from a folder of this user's (a folder an earlier
// version made too open); a folder of someone else's, or a symbolic link, is left alone.
Status restrict_to_owner(const std::filesystem::path& dir);

// Which file a path names: the same device and inode are the same file, whatever names lead
// to it. The last name is not followed when it is a link, so a link put in place of a file
// is another file.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};
// Nothing when nothing can be found there.
std::optional<FileId> file_id(const std::filesystem::path& path);

// The text of an errno value, as the system words it.
std::string errno_text(int err);

}  // namespace platform
