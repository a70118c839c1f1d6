/*
 * Works out from the argument list which role the process takes, and carries out the start-up
 * steps that go with it. The role functions just read the list; may_hand_over combines two of
 * them. build_app_config shares a ConfigJob on its own stack with a worker thread and reads it
 * after the join, so no lock is needed.
 */
#include "app/startup.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "about/build_info.h"
#include "admin/admin.h"
#include "logging/bootstrap.h"
#include "logging/logging.h"
#include "logging/panic.h"
#include "migration/migration.h"
#include "platform/folders.h"

namespace startup {
namespace {

constexpr size_t kConfigStackBytes = 8 * 1024 * 1024;

struct ConfigJob {
  AppConfig config;
  bool ok = false;
};

// An exception that left a thread's start function would end the process, so it is caught here and
// reported through ok.
void* build_config(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  try {
    job->config = AppConfig{platform::kAppId, about::kProductName, about::version()};
    job->ok = true;
  } catch (...) {
    job->ok = false;
  }
  return nullptr;
}

}  // namespace

bool is_self_installer(const std::vector<std::string>& args) {
  return args.size() >= 2 && args[1] == kUpdateHelperSwitch;
}

std::optional<std::string> post_update_value(const std::vector<std::string>& args) {
  auto it = std::find(args.begin(), args.end(), kPostUpdateSwitch);
  // The order matters: it + 1 may be formed only once it is known not to be the end.
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

AdminSwitch admin_switch(const std::vector<std::string>& args) {
  // The whole list is searched for this switch before the other is looked for, so their order on
  // the command line has no effect.
  if (std::find(args.begin(), args.end(), kRegisterAdminSwitch) != args.end()) return AdminSwitch::Register;
  if (std::find(args.begin(), args.end(), kUnregisterAdminSwitch) != args.end()) return AdminSwitch::Unregister;
  return AdminSwitch::None;
}

AppConfig build_app_config() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStackBytes);
  pthread_t thread;
  int err = pthread_create(&thread, &attr, build_config, &job);
  pthread_attr_destroy(&attr);
  // This call must not return: after a failed create, thread holds no usable handle for the lines
  // below.
  if (err != 0) logging::fatal("unable to create thread with 8MiB stack");
  pthread_setname_np(thread, "app-config");
  // The thread writes into job, which lives in this frame, so the frame must not be left before
  // the join.
  pthread_join(thread, nullptr);
  if (!job.ok) {
    std::fputs("failed to create the generated application context\n", stderr);
    std::exit(101);
  }
  return job.config;
}

bool may_hand_over(const std::vector<std::string>& args) {
  return !is_self_installer(args) && admin_switch(args) == AdminSwitch::None;
}

void migrate_and_open_log() {
  // These steps go to the bootstrap log because the launch log opens only after the migration.
  logging::bootstrap_log("数据目录迁移前");
  migration::migrate_legacy_data();
  logging::bootstrap_log("数据目录迁移完成");
  logging::bootstrap_log("logging::init 前");
  logging::init({about::version(), about::build_time(), admin::is_elevated()});
  logging::bootstrap_log("logging::init 完成");
}

int end_after_forward(const platform::DeliverOutcome& outcome) {
  using Kind = platform::DeliverOutcome::Kind;
  if (outcome.kind == Kind::Unusable) {
    logging::bootstrap_log("单实例检查失败，退出");
    // Said plainly as well: the log line alone is easy to miss for a start that did nothing.
    std::fprintf(stderr, "vantrix: cannot tell whether Vantrix is already running, so it does not start: %s\n",
                 outcome.detail.c_str());
  } else {
    logging::bootstrap_log("检测到既有实例，退出");
  }
  logging::flush(std::chrono::milliseconds(1000));
  return outcome.kind == Kind::Delivered ? 0 : 1;
}

}  // namespace startup
