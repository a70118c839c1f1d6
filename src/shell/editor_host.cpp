/*
 * Lets the editor module drive its window without knowing the shell. Most window operations run on
 * the main thread and the caller waits for the result up to the limit; bringing the window to the
 * front is posted without waiting. install_editor registers the host and then has the editor told
 * when windows are destroyed.
 */
#include "shell/editor_host.h"

#include <chrono>

#include "editor/window.h"
#include "events/events.h"
#include "shell/background_threads.h"
#include "shell/file_scope.h"
#include "shell/windows.h"
#include "tasks/tasks.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

constexpr auto kMainLimit = 5s;

Status run(const char* what, std::function<Status()> fn) { return tasks::run_on_main(what, kMainLimit, std::move(fn)); }

class ShellEditorHost final : public editor::EditorHost {
 public:
  bool window_exists() override {
    auto r = tasks::call_on_main<bool>("查找编辑器窗口", kMainLimit, [] { return Result<bool>(shell::window_exists(editor::kLabel)); });
    // A failed or late call counts as no window, whereas visible() passes the failure on to its
    // caller.
    return r && *r;
  }

  Status create_window() override {
    return run("创建编辑器窗口", [] {
      auto kind = window_kind(editor::kLabel);
      if (!kind) return Status("未知窗口类型: editor");
      return open_window(editor::kLabel, kind->options);
    });
  }

  Status show() override { return run("显示编辑器", [] { return show_window(editor::kLabel); }); }
  Status unminimize() override { return run("还原编辑器", [] { return unminimize_window(editor::kLabel); }); }
  Status focus() override { return run("聚焦编辑器", [] { return focus_window(editor::kLabel); }); }

  Result<bool> visible() override {
    return tasks::call_on_main<bool>("读取编辑器可见性", kMainLimit, [] { return window_visible(editor::kLabel); });
  }

  // Presenting the window is how a program asks the window manager for the foreground on X11.
  Status post_bring_to_front() override {
    tasks::post_to_main([] {
      // The window may have closed between posting and running, so it is looked up again here. The
      // caller has its kOk by then, and a failure to show is dropped.
      if (shell::window_exists(editor::kLabel)) (void)show_window(editor::kLabel);
    });
    return kOk;
  }

  Status emit_load_image(const std::string& path) override {
    events::emit_to(editor::kLabel, "editor-load-image", path);
    return kOk;
  }

  // False marks a file, not a folder: the editor page gets this one path, not the rest of its
  // directory.
  void allow_file(const std::string& path) override { remember_chosen_path(path, false); }

  void start_delayed(std::chrono::milliseconds wait, std::function<void()> body) override {
    start_delayed_thread("editor-fallback", wait, std::move(body));
  }
};

}  // namespace

void install_editor() {
  editor::install_host(std::make_shared<ShellEditorHost>());
  on_window_destroyed(editor::on_window_gone);
}

}  // namespace shell
