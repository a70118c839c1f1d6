#include "diagnostics/diagnostics.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/utf8.h"
#include "logging/log_dir.h"
#include "platform/folders.h"
#include "platform/fs.h"

namespace fs = std::filesystem;

namespace diagnostics {
namespace {

using Archive = std::unique_ptr<archive, int (*)(archive*)>;

std::string archive_text(archive* a) {
  const char* s = archive_error_string(a);
  return s ? s : "unknown error";
}

// One entry; its data is whatever could be read. The entry is started before the file is
// opened, so a file that cannot be opened stays in the package as an empty entry.
void add_file(archive* a, const fs::path& path) {
  struct stat st {};
  const bool have_stat = stat(path.c_str(), &st) == 0;
  std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
  archive_entry_set_pathname_utf8(entry.get(), path.filename().c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  if (have_stat) archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  // No size: the log being written may grow while it is read, so the zip entry carries its
  // length after the data.
  if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (archive_write_data(a, buf, static_cast<size_t>(n)) < 0) break;
  }
  close(fd);
}

fs::path package_folder() {
  fs::path desktop = platform::user_folder(platform::UserFolder::Desktop);
  std::error_code ec;
  if (!desktop.empty() && fs::is_directory(desktop, ec)) return desktop;
  auto tmp = platform::private_temp_dir();
  return tmp ? *tmp : fs::temp_directory_path(ec);
}

}  // namespace

std::string package_name(std::chrono::system_clock::time_point now) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return "Vantrix-diagnostics-" + std::to_string(secs < 0 ? 0 : secs) + ".zip";
}

Result<fs::path> write_package(const fs::path& log_folder, const fs::path& package) {
  // An error of the archive itself, told apart from failing to create the file.
  Status packing;
  auto fill = [&](int fd) -> Status {
    Archive a(archive_write_new(), archive_write_free);
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_set_options(a.get(), "zip:compression=deflate,zip:compression-level=6") != ARCHIVE_OK ||
        archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
      return packing = "创建诊断包失败: " + archive_text(a.get());
    }
    std::error_code ec;
    fs::directory_iterator it(log_folder, ec);
    if (!ec) {
      for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code fec;
        if (!it->is_regular_file(fec) || !logging::is_app_log_file(utf8::lossy(it->path().filename().string()))) continue;
        add_file(a.get(), it->path());
      }
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK) return packing = "打包诊断失败: " + archive_text(a.get());
    return kOk;
  };
  // A new name each time, never replacing an earlier package (two exports in one second
  // share a name), and readable by the user alone: the logs say much about the machine.
  auto written = platform::write_new_file(package, fill, 0600);
  if (written) return written;
  if (packing) return Error{*packing};
  return Error{"创建诊断包失败: " + written.error()};
}

Result<nlohmann::json> export_diagnostics() {
  fs::path folder = logging::log_dir();
  fs::path package = package_folder() / package_name(std::chrono::system_clock::now());
  auto written = write_package(folder, package);
  if (!written) return Error{written.error()};
  return nlohmann::json(utf8::lossy(written->string()));
}

}  // namespace diagnostics
