#include "platform/file_browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <thread>

#include "platform/fs.h"
#include "platform/graphics_environment.h"

namespace platform {

namespace {

// Starts the desktop's opener on one target and leaves it running. The target must not
// begin with "-", which the opener would read as an option.
Status spawn_opener(std::string target) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid = 0;
  int err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, child_environment().data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return errno_text(err);
  // Nobody waits for the browser; this only keeps the finished child from lingering.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return kOk;
}

}  // namespace

Status open_folder(const std::filesystem::path& folder) {
  // An absolute path, so the opener can never read it as one of its options.
  return spawn_opener(std::filesystem::absolute(folder).string());
}

Status open_file(const std::filesystem::path& file) { return spawn_opener(std::filesystem::absolute(file).string()); }

Status open_link(const std::string& link) {
  if (link.empty() || link.front() == '-') return std::string("not a link");
  // GIO picks the scheme's default application from the desktop's MIME settings and starts
  // it with the link as one argument of its command line, so no shell ever reads the link.
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(link.c_str(), nullptr, &error)) return kOk;
  std::string reason = error && error->message ? error->message : "no handler";
  if (error) g_error_free(error);
  return reason;
}

Status reveal_file(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
    if (uri) {
      GVariantBuilder items;
      g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
      g_variant_builder_add(&items, "s", uri);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
          "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
          static_cast<gint>(limit.count()), nullptr, &error);
      g_free(uri);
      if (reply) {
        g_variant_unref(reply);
        g_object_unref(bus);
        return kOk;
      }
    }
    g_object_unref(bus);
  }
  // No file manager that selects files: the folder is the nearest thing.
  if (error) g_error_free(error);
  return open_folder(file.parent_path());
}

}  // namespace platform
