// The application shell: the GTK event loop on the main thread, the web context and its
// schemes, the command bridge, the start-up hook and the exit.
#include "shell/shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "bridge/dispatcher.h"
#include "capture/capture_service.h"
#include "capture/commands.h"
#include "instance/instance.h"
#include "logging/logging.h"
#include "platform/folders.h"
#include "shell/automation.h"
#include "shell/event_delivery.h"
#include "shell/exit_handler.h"
#include "shell/page_ops.h"
#include "shell/editor_host.h"
#include "shell/pin_host.h"
#include "shell/record_overlay_host.h"
#include "shell/startup.h"
#include "tasks/tasks.h"
#include "shell/tray_hotkeys.h"
#include "shell/web.h"
#include "shell/windows.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

gboolean on_exit_signal(gpointer) {
  spdlog::info("[退出] 收到退出信号");
  request_exit();
  return G_SOURCE_CONTINUE;
}

// A second start handed over to this instance: it answers with the capture the capture
// hot key starts, stamped with the instant the hand-over arrived. The guard's thread calls
// this, so the work goes to a task at once.
void on_second_instance(instance::Forward forward) {
  tasks::spawn([received = forward.received] {
    capture::CaptureService* engine = capture::engine();
    if (!engine) return spdlog::warn("[单实例] 收到第二次启动的转发，但截图引擎尚未启动");
    if (auto err = engine->trigger_capture(instance::kRelaunchSource, received))
      spdlog::warn("[截图] 来源={} 的截图失败: {}", instance::kRelaunchSource, *err);
  });
}

gboolean on_loop_started(gpointer) {
  setup();
  // Only now is there a capture engine to answer with; a forward that came earlier was held.
  instance::set_forward_handler(on_second_instance);
  return G_SOURCE_REMOVE;
}

}  // namespace

int run(int argc, char** argv) {
  tasks::mark_main_thread();
  g_set_prgname(platform::kAppId);
  g_set_application_name("Vantrix");
  if (!gtk_init_check(&argc, &argv)) {
    spdlog::error("[窗口] 无法连接图形显示（DISPLAY={}），程序退出", g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "");
    return 1;
  }
  const auto session_start = std::chrono::steady_clock::now();

  const bool automation = automation_requested();
  web::init_context(automation);
  if (automation) enable_automation();
  web::set_invoke_handler(bridge::dispatch);
  web::set_op_handler(run_page_op);
  web::set_raw_op_handler(run_raw_page_op);
  web::set_raw_check(check_raw_page_op);
  install_event_sink();
  install_hotkeys_and_tray();
  install_pins();
  install_editor();
  install_recording();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_exit_signal, nullptr);

  g_idle_add(on_loop_started, nullptr);
  gtk_main();
  // A second start from here on is answered and asks for nothing.
  instance::set_forward_handler(nullptr);

  run_exit_steps(session_start);
  const bool settled = tear_down(1500ms);
  // Its listener must not outlive the data it uses, which goes with the process's statics.
  instance::release();
  if (!settled) {
    // A task still running (an inference in the runtime's own threads cannot be cut short)
    // would go on using the statics the normal return destroys, and crash the exit. Files
    // are replaced whole (a temporary file, then a rename), so ending here cuts no saved file
    // in half; only the log is still to go out.
    spdlog::info("[退出] 仍有任务在运行，直接结束进程");
    logging::flush(std::chrono::milliseconds(1000));
    std::_Exit(0);
  }
  return 0;
}

void request_exit() {
  tasks::post_to_main([] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

}  // namespace shell
