/*
 * Turns a fatal signal into a note, a log line and a record file. Installation prepares the time
 * offset and the log paths and then registers the handler, which maps the kind of crash to a code
 * and writes the traces one after another. The code that runs during a crash builds its text in
 * fixed stack buffers, because the heap may be unusable at that moment.
 */
#include "crash/crash.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <spdlog/spdlog.h>

#include "logging/bootstrap.h"
#include "logging/log_dir.h"
#include "logging/logging.h"

namespace crash {
namespace {

// Creates every missing folder of `path`; crash-safe (the path is copied to the stack).
void make_dirs(const char* path) {
  char buf[PATH_MAX];
  size_t n = std::strlen(path);
  // A path that does not fit the buffer with its terminator is skipped, and the later open then
  // decides whether a record can be written.
  if (n == 0 || n >= sizeof buf) return;
  std::memcpy(buf, path, n + 1);
  // Starts at 1 so that a leading slash is not cut down to an empty path, and runs up to the
  // terminator so that the last folder is made too: "/a/b" gives "/a", then "/a/b". Folders that
  // already exist make mkdir fail, which is ignored.
  for (size_t i = 1; i <= n; ++i) {
    if (buf[i] == '/' || buf[i] == '\0') {
      char saved = buf[i];
      buf[i] = '\0';
      mkdir(buf, 0700);
      buf[i] = saved;
    }
  }
}

void write_all(int fd, const char* data, size_t size) {
  // write may take only part of the data, so the loop goes on from where it stopped. An error ends
  // it, leaving a shorter record.
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void on_fatal(platform::FatalKind kind, uint64_t thread_id) {
  write_native_crash_record(exception_code(kind), thread_id);
}

}  // namespace

uint32_t exception_code(platform::FatalKind kind) {
  switch (kind) {
    case platform::FatalKind::InvalidMemoryAccess: return kAccessViolation;
    case platform::FatalKind::IllegalInstruction: return kIllegalInstruction;
    case platform::FatalKind::ArithmeticFault: return kIntegerDivideByZero;
    case platform::FatalKind::Abort: return kFatalAppExit;
  }
  // Reached only by a value outside the enumerators handled above.
  return kAccessViolation;
}

void format_crash_note(logging::SafeText& out, uint32_t code) {
  out.add("原生崩溃 exception_code=0x").add_hex8(code);
}

void format_record_name(logging::SafeText& out, const logging::LocalTime& when, uint32_t code) {
  out.add("crash_vantrix___");
  logging::add_date(out, when, '-', '_', '-');
  out.add("_").add_hex8(code).add(".txt");
}

void format_record_body(logging::SafeText& out, const logging::LocalTime& when, uint32_t code, uint64_t thread_id) {
  out.add("Vantrix 原生崩溃记录\n");
  out.add("时间: ");
  logging::add_date(out, when, '-', ' ', ':');
  out.add("\n异常码: 0x").add_hex8(code).add(" (");
  // The system log (journalctl, coredumpctl) holds the rest of the story on this system.
  out.add(code == kIllegalInstruction ? "非法指令" : "见系统日志").add(" 指令 / 其余见系统日志)\n");
  out.add("线程: ").add_dec(thread_id).add("\n");
  out.add("\n");
  out.add("若异常码为 0xc000001d = 非法指令，多为 CPU 缺少 AVX2。\n");
}

// The order goes from the least demanding trace to the most: the note and the log line are out
// before the folder is needed, so they remain if the file cannot be made.
void write_native_crash_record(uint32_t code, uint64_t thread_id) {
  char note_buf[128];
  logging::SafeText note(note_buf, sizeof note_buf);
  format_crash_note(note, code);
  logging::bootstrap_log_signal_safe(note.c_str());

  char line_buf[160];
  logging::SafeText line(line_buf, sizeof line_buf);
  line.add("[崩溃] ").add(note.view());
  logging::error_line_signal_safe(line.c_str());

  const char* dir = logging::log_dir_signal_safe();
  if (dir == nullptr) return;
  make_dirs(dir);
  char path_buf[PATH_MAX];
  logging::SafeText path(path_buf, sizeof path_buf);
  path.add(dir).add("/");
  format_record_name(path, logging::local_now_signal_safe(), code);
  // A second crash with the same code in the same second has the same name and replaces the first
  // record. A symbolic link at that name is refused, and only the owner may read the file.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  char body_buf[1024];
  logging::SafeText body(body_buf, sizeof body_buf);
  format_record_body(body, logging::local_now_signal_safe(), code, thread_id);
  write_all(fd, body.c_str(), body.size());
  close(fd);
}

void install_native_capture() {
  // Settle now what the handler will need, since it cannot work these out mid-crash.
  logging::refresh_local_offset();
  logging::bootstrap_path();
  logging::prepare_crash_log_dir();
  // The handler returns an error text on failure and nothing on success, so a set value is the
  // failing branch.
  if (auto err = platform::install_fatal_handler(on_fatal)) {
    logging::bootstrap_log("原生崩溃捕获安装失败");
    spdlog::error("[崩溃] 安装原生崩溃捕获失败: {}", *err);
    return;
  }
  logging::bootstrap_log("原生崩溃捕获已安装");
}

}  // namespace crash
