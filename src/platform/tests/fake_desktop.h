#pragma once
// A stand-in for the panel and the notification daemon on the test's session bus: a
// StatusNotifierWatcher that records the items that register, and an
// org.freedesktop.Notifications server that records every notification. It serves from a
// thread and main context of its own, so tests may block on it from any thread.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_desktop {

struct Notification {
  std::string app_name;
  std::string summary;
  std::string body;
  bool has_image = false;
  std::vector<std::string> actions;  // as sent: id, label, id, label ...
};

class FakeDesktop {
 public:
  struct Options {
    bool watcher = true;
    bool notifications = true;
    bool markup = false;  // whether the server claims "body-markup"
    bool actions = false;  // whether the server claims "actions" (buttons and clicks)
  };

  FakeDesktop();
  explicit FakeDesktop(Options options);
  ~FakeDesktop();
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // Owns the names; false (with the reason) when that did not happen within 5 s.
  bool start(std::string* why = nullptr);

  std::vector<std::string> registered_items();  // "<unique sender> <service>"
  std::vector<Notification> notifications();

  // Reports a click on notification `id` (numbered from 1 in the order received) as the
  // service would: the ActionInvoked signal with `action` ("default" for the body).
  void invoke_action(uint32_t id, const std::string& action);

  // Called with each event line ("registered ...", "notify {...}") on the serving thread.
  void on_event(std::function<void(const std::string&)> f);

  // Polls `done` until it holds or `limit` passes.
  static bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

 private:
  void run();
  static void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar* iface, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                               gpointer self);
  void emit(const std::string& line);

  Options options_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  int owned_ = 0;
  int wanted_ = 0;
  std::string failure_;
  std::vector<std::string> items_;
  std::vector<Notification> notes_;
  std::function<void(const std::string&)> listener_;
};

}  // namespace testing_desktop
