// Entry of the full tray program (`vantrix` becomes it, see front.cpp). The process takes
// one of four roles, decided in this order:
// self-installer (an update hands over to a copy of the program), an admin-task switch,
// a second start (handed to the running instance), or the normal start, which ends in the
// shell's event loop. Every step leaves a line in the bootstrap log, so that a start that
// dies before the real log exists still shows how far it got.
#include <cstdlib>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "admin/admin.h"
#include "app/startup.h"
#include "cpu/cpu.h"
#include "crash/crash.h"
#include "instance/instance.h"
#include "logging/bootstrap.h"
#include "logging/logging.h"
#include "logging/panic.h"
#include "platform/graphics_environment.h"
#include "platform/process_signals.h"
#include "shell/shell.h"
#include "updater/self_installer.h"

int main(int argc, char** argv) {
  using logging::bootstrap_log;
  platform::ignore_broken_pipes();
  const std::vector<std::string> args(argv, argv + argc);

  if (startup::is_self_installer(args)) return updater::run_self_installer(args);

  // Before anything starts a thread or opens the display.
  platform::keep_gpu_driver_out_of_program();

  if (auto value = startup::post_update_value(args)) {
    if (setenv(startup::kPostUpdateVariable, value->c_str(), 1) != 0) {
      logging::fatal("cannot set VANTRIX_POST_UPDATE_READY");
    }
  }

  crash::install_native_capture();
  bootstrap_log("run() 开始");

  bootstrap_log(startup::kAdminSwitchesBefore);
  switch (startup::admin_switch(args)) {
    case startup::AdminSwitch::Register:
      bootstrap_log(admin::kTaskUnavailable);
      return admin::register_admin_task() ? 0 : 1;
    case startup::AdminSwitch::Unregister:
      bootstrap_log(admin::kTaskUnavailable);
      return admin::unregister_admin_task() ? 0 : 1;
    case startup::AdminSwitch::None:
      break;
  }
  bootstrap_log(startup::kAdminSwitchesDone);

  startup::migrate_and_open_log();

  bootstrap_log(startup::kInstanceCheckBefore);
  if (auto handed = instance::hand_over(args)) {
    instance::log_hand_over(*handed);
    return startup::end_after_forward(*handed);
  }

  if (!cpu::has_avx2()) {
    bootstrap_log("CPU 无 AVX2（本地 AI 不可用）");
    spdlog::warn("[CPU] {}", cpu::NO_AVX2_MESSAGE);
  }

  // The shell's first piece: from here on this process is the running instance.
  const auto guard = instance::acquire_guard(args);
  if (guard == instance::GuardOutcome::ForwardedToOther || guard == instance::GuardOutcome::ForwardFailed) {
    platform::DeliverOutcome forwarded;
    forwarded.kind = guard == instance::GuardOutcome::ForwardedToOther ? platform::DeliverOutcome::Kind::Delivered
                                                                       : platform::DeliverOutcome::Kind::Failed;
    return startup::end_after_forward(forwarded);
  }

  startup::build_app_config();
  bootstrap_log("Vantrix 构建完成，进入事件循环");
  const int status = shell::run(argc, argv);
  logging::flush(std::chrono::milliseconds(1000));
  return status;
}
