/*
 * Opens or raises the editor window through an installed host and hands its page a file. A new
 * window is built with the path staged; the page's ready call, or the fallback after a wait, shows
 * it. Once the page is ready, further paths go to it directly as events. One mutex guards the host
 * pointer, the staged path and the ready flag, and it is released before a host method is called.
 */
#include "editor/window.h"

#include <mutex>

#include <spdlog/spdlog.h>

namespace editor {
namespace {

struct State {
  std::mutex mu;
  std::shared_ptr<EditorHost> host;
  // The file a new window's page opens once it reports ready.
  std::optional<std::string> initial_path;
  // Whether the current window's page has reported ready since the window was built.
  bool page_ready = false;
};

State& state() {
  static State s;
  return s;
}

// Hands out a copy of the shared pointer, so the host outlives the caller's work even if another
// one is installed meanwhile.
std::shared_ptr<EditorHost> current_host() {
  std::lock_guard lock(state().mu);
  return state().host;
}

}  // namespace

void install_host(std::shared_ptr<EditorHost> host) {
  std::lock_guard lock(state().mu);
  state().host = std::move(host);
}

void activate_editor(EditorHost& host) {
  (void)host.show();
  (void)host.unminimize();
  if (auto err = host.post_bring_to_front()) spdlog::warn("[编辑器] 投递前台激活任务失败: {}", *err);
  (void)host.focus();
}

namespace {

Status open_editor(const std::optional<std::string>& path, bool allow) {
  auto host = current_host();
  if (!host) return "创建编辑器窗口失败: 窗口外壳尚未就绪";
  if (path && allow) host->allow_file(*path);
  if (host->window_exists()) {
    activate_editor(*host);
    if (!path) return kOk;
    bool ready = false;
    {
      std::lock_guard lock(state().mu);
      ready = state().page_ready;
      // A page still loading would miss the event; it takes the file at its ready call.
      if (!ready) state().initial_path = *path;
    }
    if (ready) (void)host->emit_load_image(*path);
    return kOk;
  }
  if (auto err = host->create_window()) return "创建编辑器窗口失败: " + *err;
  {
    std::lock_guard lock(state().mu);
    // Assigned even when there is no path, so a file staged for an earlier window does not turn up
    // in this one.
    state().initial_path = path;
    state().page_ready = false;
  }
  // The closure owns a share of the host, which keeps the reference given to show_fallback valid
  // after the wait.
  host->start_delayed(kFallbackWait, [host] { show_fallback(*host); });
  return kOk;
}

}  // namespace

Status show_editor(const std::optional<std::string>& path) { return open_editor(path, true); }

Status show_editor_for_page(const std::optional<std::string>& path) { return open_editor(path, false); }

void show_fallback(EditorHost& host) {
  auto visible = host.visible();
  if (visible && *visible) return;
  spdlog::warn("[编辑器] 前端 {}ms 未就绪，兜底显示窗口", kFallbackWait.count());
  activate_editor(host);
}

void editor_ready() {
  auto host = current_host();
  if (!host || !host->window_exists()) return;
  activate_editor(*host);
  std::optional<std::string> path;
  {
    std::lock_guard lock(state().mu);
    path = std::move(state().initial_path);
    // Moving out of an optional leaves it engaged, so the reset is what makes it count as nothing
    // staged.
    state().initial_path.reset();
    state().page_ready = true;
  }
  if (path) (void)host->emit_load_image(*path);
}

void on_window_gone(const std::string& label) {
  if (label != kLabel) return;
  std::lock_guard lock(state().mu);
  state().page_ready = false;
}

void open_from_tray() {
  if (auto err = show_editor(std::nullopt)) spdlog::warn("[编辑器] 托盘打开失败: {}", *err);
}

std::optional<std::string> staged_path_for_test() {
  std::lock_guard lock(state().mu);
  return state().initial_path;
}

void reset_for_test() {
  std::lock_guard lock(state().mu);
  state().host.reset();
  state().initial_path.reset();
  state().page_ready = false;
}

}  // namespace editor
