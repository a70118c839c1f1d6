/*
 * Turns the program's start at login on and off through a desktop entry in the user's autostart
 * folder. Enabling builds the entry's text and writes it atomically, disabling deletes the file,
 * and the query reads it back and judges its keys. No state is kept in memory, and all three find
 * the file by name alone, so they must be given the same one.
 */
#include "platform/autostart.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/folders.h"
#include "platform/fs.h"

namespace platform {
namespace {

constexpr const char* kGroup = "Desktop Entry";

struct KeyFileFree {
  void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// Inside a quoted Exec argument, '"', '`', '$' and '\' are escaped with a backslash; a
// literal '%' is written "%%" so that it is not taken for a field code.
std::string quoted_exec_argument(std::string_view arg) {
  // The path /opt/a$b 5% becomes "/opt/a\$b 5%%", quotes included.
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

// A missing key, or one that is not a boolean, answers false whichever value is asked for. So
// flag_is(k, key, false) is not the opposite of flag_is(k, key, true).
bool flag_is(GKeyFile* k, const char* key, bool value) {
  GError* err = nullptr;
  const gboolean v = g_key_file_get_boolean(k, kGroup, key, &err);
  if (err) {
    g_error_free(err);
    return false;
  }
  return static_cast<bool>(v) == value;
}

}  // namespace

Result<std::filesystem::path> autostart_entry_path(std::string_view name) {
  auto base = config_base();
  if (!base) return Error{base.error()};
  return *base / "autostart" / (std::string(name) + ".desktop");
}

Result<std::string> autostart_entry_text(std::string_view name, const std::filesystem::path& program) {
  const std::string path = program.string();
  if (path.empty() || path.find_first_of("\n\r") != std::string::npos) {
    return Error{"程序路径无法写入自启动项: " + path};
  }
  KeyFile k(g_key_file_new());
  const std::string n(name);
  g_key_file_set_string(k.get(), kGroup, "Type", "Application");
  g_key_file_set_string(k.get(), kGroup, "Name", n.c_str());
  // The string setter escapes the backslashes once more, as the key-file format asks.
  g_key_file_set_string(k.get(), kGroup, "Exec", quoted_exec_argument(path).c_str());
  g_key_file_set_boolean(k.get(), kGroup, "Terminal", FALSE);
  g_key_file_set_boolean(k.get(), kGroup, "X-GNOME-Autostart-enabled", TRUE);
  gsize len = 0;
  char* data = g_key_file_to_data(k.get(), &len, nullptr);
  std::string text(data, len);
  g_free(data);
  return text;
}

bool autostart_entry_enabled(std::string_view text) {
  KeyFile k(g_key_file_new());
  // Text that does not parse counts as switched off, not as an error.
  if (!g_key_file_load_from_data(k.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) return false;
  char* exec = g_key_file_get_string(k.get(), kGroup, "Exec", nullptr);
  const bool has_exec = exec && *exec;
  g_free(exec);
  if (!has_exec) return false;
  // Both keys are optional: an entry with only an Exec is on, while Hidden=true or
  // X-GNOME-Autostart-enabled=false turns it off.
  return !flag_is(k.get(), "Hidden", true) && !flag_is(k.get(), "X-GNOME-Autostart-enabled", false);
}

Status enable_autostart(std::string_view name, const std::filesystem::path& program) {
  auto path = autostart_entry_path(name);
  if (!path) return path.error();
  auto text = autostart_entry_text(name, program);
  if (!text) return text.error();
  std::error_code ec;
  // The atomic write puts its temporary file in this folder, so the folder must exist first. One
  // that is already there is no error.
  std::filesystem::create_directories(path->parent_path(), ec);
  if (ec) return ec.message();
  return write_file_atomic(*path, *text, 0644);
}

Status disable_autostart(std::string_view name) {
  auto path = autostart_entry_path(name);
  if (!path) return path.error();
  // Removes a link itself, not its target. An entry that does not exist is answered with the
  // system's reason, not with success.
  if (::unlink(path->c_str()) != 0) return std::string(std::strerror(errno));
  return kOk;
}

Result<bool> autostart_enabled(std::string_view name) {
  auto path = autostart_entry_path(name);
  if (!path) return Error{path.error()};
  std::error_code ec;
  // The link itself is looked at, so a dangling link passes this check and ends as a read error
  // below, while a missing entry is plainly off.
  const auto st = std::filesystem::symlink_status(*path, ec);
  if (ec || st.type() == std::filesystem::file_type::not_found) return false;
  // At most 1 MiB is read; the time limit keeps its default.
  auto text = read_file(*path, ReadLimits{uint64_t{1} << 20});
  if (!text) return Error{text.error()};
  return autostart_entry_enabled(*text);
}

}  // namespace platform
