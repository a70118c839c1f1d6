/*
 * Carries out the file actions on finished recordings: open, save, copy, rename, reveal and
 * delete. Paths arrive as text and pass through page_path first. Actions that move, copy, rename
 * or delete then require a recording's extension and a place inside the private temp folder or the
 * default folder. Destinations named by the caller also go through a check installed with
 * set_destination_check, the one piece of shared state, guarded by a mutex. Failures come back as
 * messages for the user.
 */
#include "recording/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/unicode_space.h"
#include "platform/file_browser.h"
#include "platform/folders.h"
#include "platform/fs.h"

namespace recording {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMissingSource = "源录像文件不存在（可能已被移动）";

// The unsigned char parameter matters: tolower is undefined for negative values, which the bytes
// of UTF-8 names become where char is signed.
std::string lower_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Gives the extension without its dot, so "A.MP4" yields "mp4". A name such as ".mp4" counts as
// having no extension and yields an empty string.
std::string extension_of(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext.empty() ? std::string() : lower_ascii(ext.substr(1));
}

// Does not follow symbolic links, so a dangling link still counts as present and its name as
// taken. An empty path or a failed query counts as absent.
bool present(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Resolves links and ".." in the part of the path that exists and keeps the rest, so it also works
// for a target not created yet. When that fails, the path is tidied by its text alone.
fs::path canonical_or_same(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// Compares whole path components, so "/tmp/ab" is not inside "/tmp/a", as a plain prefix test
// would claim. Both paths are resolved first, so a link that leads out of the folder does not
// count as inside. The folder is not inside itself.
bool inside(const fs::path& file, const fs::path& folder) {
  const fs::path f = canonical_or_same(file);
  const fs::path d = canonical_or_same(folder);
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;  // a trailing separator
    if (fi == f.end() || *fi != *di) return false;
  }
  return fi != f.end();
}

// Copies `src` to `dest` so that `dest` appears whole or not at all: a copy cut short (a full
// disk) leaves neither a partial file nor, with `replace`, a damaged one where the user's
// file was.
Status copy_whole(const fs::path& src, const fs::path& dest, bool replace) {
  if (replace) return platform::copy_file_atomic(src, dest);
  auto copied = platform::copy_to_new_file(src, dest);
  // Two outcomes are told apart: an error means the copy failed, while a false value means that
  // the destination was already there.
  if (!copied) return copied.error();
  if (!*copied) return platform::errno_text(EEXIST);
  return kOk;
}

// Moves by renaming, else by copying and deleting the source. The error is the copy's.
Status move_file(const fs::path& src, const fs::path& dest, bool replace, std::string* rename_error = nullptr) {
  std::error_code ec;
  fs::rename(src, dest, ec);
  if (!ec) return kOk;
  // Kept for the caller's log, because a copy that fails afterwards would otherwise hide why the
  // rename did not work.
  if (rename_error) *rename_error = ec.message();
  if (auto err = copy_whole(src, dest, replace)) return err;
  // Reached only after the copy succeeded, so a failed copy leaves the source where it was.
  fs::remove(src, ec);
  return kOk;
}

// A static inside a function is built on first use, so the mutex and the check below exist even
// when they are needed during program start. destination_check() may be touched only with this
// mutex held.
std::mutex& check_mu() {
  static std::mutex m;
  return m;
}
DestinationCheck& destination_check() {
  static DestinationCheck check;
  return check;
}

// Copies the check under the lock and calls it after the lock is released, so a check that takes
// long or installs another one does not block on this mutex. While none is installed, named
// destinations are refused.
Result<fs::path> checked_destination(const fs::path& target) {
  DestinationCheck check;
  {
    std::lock_guard lock(check_mu());
    check = destination_check();
  }
  if (!check) return Error{"保存位置不可用: " + target.string()};
  return check(target);
}

std::string name_or_fallback(const fs::path& src) {
  const std::string name = src.filename().string();
  return name.empty() ? "Vantrix-recording.mp4" : name;
}

}  // namespace

// A relative path is taken from the working directory and ".." is folded by text: "/a/../b.mp4"
// becomes "/b.mp4". An empty result stands for blank text or a failure; it has no extension, so
// is_recording_file turns it away.
fs::path page_path(const std::string& text) {
  const std::string_view t = unicode_space::trim(text);
  if (t.empty()) return {};
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(std::string(t)), ec);
  return ec ? fs::path() : abs.lexically_normal();
}

// Creates the folder when needed, so even asking for it can change the disk. Without a usable
// videos folder it falls back to the private temp folder, then to the system's.
fs::path default_dir() {
  const fs::path videos = platform::user_folder(platform::UserFolder::Videos);
  if (!videos.empty()) {
    const fs::path dir = videos / "Vantrix";
    (void)platform::create_dirs(dir, 0755);
    // The result of the creation is ignored because this test decides: the folder may have existed
    // before.
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
  }
  auto tmp = platform::private_temp_dir();
  return tmp ? *tmp : fs::temp_directory_path();
}

// Judges by the name alone and does not read the file.
bool is_recording_file(const fs::path& p) {
  const std::string ext = extension_of(p);
  return ext == "mp4" || ext == "gif" || ext == "webm";
}

// The temp folder is tried first, so default_dir, which may create a folder, runs only for files
// outside it.
bool in_recording_scope(const fs::path& p) {
  if (auto tmp = platform::private_temp_dir(); tmp && inside(p, *tmp)) return true;
  return inside(p, default_dir());
}

// The verb only fills in the message. Whether the file exists is not asked here, so callers test
// that themselves.
Status check_recording_source(const fs::path& p, std::string_view verb) {
  if (!is_recording_file(p)) return fmt::format("仅允许{} webm/mp4/gif 录像", verb);
  if (!in_recording_scope(p)) return fmt::format("仅允许{}临时目录或默认录屏目录下的录像", verb);
  return kOk;
}

// An empty function takes the permission away again: named destinations are then refused.
void set_destination_check(DestinationCheck check) {
  std::lock_guard lock(check_mu());
  destination_check() = std::move(check);
}

// Applies the Windows rules for file names, so a renamed recording keeps a name that is valid
// there. Bytes of UTF-8 letters pass, since they are 0x80 or above when read as unsigned.
Status check_new_stem(const std::string& stem) {
  if (stem.empty()) return std::string("文件名不能为空");
  for (unsigned char c : stem) {
    if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
      return std::string("文件名不能包含 \\ / : * ? \" < > | 或控制字符");
    }
  }
  if (stem.back() == '.' || stem.back() == ' ') return std::string("文件名不能以点或空格结尾");
  // The reserved names count regardless of case and of what follows the first dot: "con.backup" is
  // cut to "con", raised to "CON" and refused. A stem without a dot is compared whole.
  std::string head = stem.substr(0, stem.find('.'));
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::toupper(c); });
  static const std::array<std::string_view, 22> kReserved = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  if (std::find(kReserved.begin(), kReserved.end(), head) != kReserved.end()) {
    return std::string("该文件名为系统保留名，请换一个");
  }
  return kOk;
}

Status open_recording(const std::string& text) {
  const fs::path path = page_path(text);
  if (!is_recording_file(path)) return std::string("仅支持打开 webm/mp4/gif 文件");
  if (!present(path)) return std::string("视频文件不存在");
  if (auto err = platform::open_file(path)) return "打开视频失败: " + *err;
  return kOk;
}

// Moves the recording, so the source path is no longer valid afterwards and the caller has to go
// on with the returned one.
Result<std::string> save_recording_default(const std::string& text) {
  const fs::path src = page_path(text);
  if (auto err = check_recording_source(src, "保存")) return Error{*err};
  if (!present(src)) return Error{kMissingSource};
  const fs::path dir = default_dir();
  const std::string name = name_or_fallback(src);
  fs::path target = dir / name;
  if (present(target)) {
    std::string stem = fs::path(name).stem().string();
    std::string ext = fs::path(name).extension().string();
    if (stem.empty()) stem = "Vantrix-recording";
    ext = ext.size() > 1 ? ext.substr(1) : "mp4";
    // Counts up from the original stem: with "a.mp4" and "a_1.mp4" taken, the result is "a_2.mp4".
    // The dot was cut from ext above because the format adds one.
    for (unsigned n = 1; present(target); ++n) target = dir / fmt::format("{}_{}.{}", stem, n, ext);
  }
  if (auto err = move_file(src, target, false)) return Error{"保存失败: " + *err};
  return target.string();
}

Result<std::string> save_recording_as(const std::string& src_text, const std::string& dest_text) {
  const fs::path src = page_path(src_text);
  if (auto err = check_recording_source(src, "保存")) return Error{*err};
  if (!present(src)) return Error{kMissingSource};
  fs::path target = page_path(dest_text);
  // Without a destination the file goes to the desktop, or to the default folder when there is no
  // desktop. The program picks this path itself, so the destination check is asked only about a
  // path the caller named.
  if (target.empty()) {
    fs::path desktop = platform::user_folder(platform::UserFolder::Desktop);
    std::error_code ec;
    if (desktop.empty() || !fs::is_directory(desktop, ec)) desktop = default_dir();
    target = desktop / name_or_fallback(src);
  } else {
    auto allowed = checked_destination(target);
    if (!allowed) return Error{allowed.error()};
    // Goes on with the path that the check returned, which need not be spelled like the one asked
    // for.
    target = *allowed;
  }
  (void)platform::create_dirs(target.parent_path(), 0755);
  std::string rename_error;
  if (auto err = move_file(src, target, true, &rename_error)) {
    // The log gets both errors, while the user sees only the copy's.
    spdlog::error("[文件] 保存录像失败: 源={} 目标={} rename错误={} copy错误={}", src.string(), target.string(),
                  rename_error, *err);
    return Error{"保存失败: " + *err};
  }
  return target.string();
}

Result<std::string> save_recording_copy(const std::string& src_text, const std::string& dest_text) {
  const fs::path src = page_path(src_text);
  if (auto err = check_recording_source(src, "另存")) return Error{*err};
  if (!present(src)) return Error{kMissingSource};
  const fs::path named = page_path(dest_text);
  // Unlike save_recording_as, a copy has no default place, so blank text is an error. The source
  // stays where it is.
  if (named.empty()) return Error{"目标路径为空"};
  auto allowed = checked_destination(named);
  if (!allowed) return Error{allowed.error()};
  const fs::path target = *allowed;
  (void)platform::create_dirs(target.parent_path(), 0755);
  if (auto err = copy_whole(src, target, true)) return Error{"另存为失败: " + *err};
  return target.string();
}

Result<std::string> rename_recording(const std::string& src_text, const std::string& new_stem) {
  const fs::path src = page_path(src_text);
  if (!present(src)) return Error{kMissingSource};
  if (auto err = check_recording_source(src, "重命名")) return Error{*err};
  const std::string stem(unicode_space::trim(new_stem));
  if (auto err = check_new_stem(stem)) return Error{*err};
  if (!src.has_parent_path()) return Error{"无法定位文件目录"};
  // The extension is kept but lower-cased: renaming "A.MP4" to "b" gives "b.mp4".
  const fs::path target = src.parent_path() / (stem + "." + extension_of(src));
  // A target that is the source itself is let through, so giving a recording its present name
  // again is not an error.
  if (present(target) && canonical_or_same(target) != canonical_or_same(src)) return Error{"同名文件已存在，请换一个名字"};
  std::error_code ec;
  // Needs no fallback to copying, as the target lies in the source's own folder.
  fs::rename(src, target, ec);
  if (ec) return Error{"重命名失败: " + ec.message()};
  return target.string();
}

Status reveal_in_folder(const std::string& text) {
  const fs::path path = page_path(text);
  if (!is_recording_file(path)) return std::string("仅支持定位 webm/mp4/gif 文件");
  if (!present(path)) return std::string("文件不存在");
  if (auto err = platform::reveal_file(path, std::chrono::seconds(3))) return "打开文件夹失败: " + *err;
  return kOk;
}

// Despite its name it also deletes recordings in the default folder, because it uses the same
// scope check as the others.
Status delete_tmp_recording(const std::string& text) {
  const fs::path path = page_path(text);
  if (auto err = check_recording_source(path, "删除")) return err;
  std::error_code ec;
  // A file already gone counts as success. remove also returns false without an error when the
  // file vanishes after the test, so ec decides what is reported.
  if (present(path) && !fs::remove(path, ec) && ec) return "删除失败: " + ec.message();
  return kOk;
}

}  // namespace recording
