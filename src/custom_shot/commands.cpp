/*
 * Connects the page commands to the preferences and to the installed window service. Commands that
 * receive a record parse it before looking for the service, so a malformed record is refused with
 * no side effect. The preference commands work without a service.
 */
#include "custom_shot/commands.h"

#include "custom_shot/prefs.h"
#include "custom_shot/service.h"

namespace custom_shot {
namespace {

constexpr const char* kNotRunning = "自定义截图服务尚未启动";

}  // namespace

Result<nlohmann::ordered_json> get_custom_shot_prefs() { return get_prefs_json(); }

Status set_custom_shot_prefs(const nlohmann::ordered_json& value) {
  auto prefs = read_prefs(value);
  if (!prefs) return prefs.error();
  return store_prefs(*prefs);
}

Status open_custom_shot() {
  Service* s = service();
  if (!s) return kNotRunning;
  return s->create_window();
}

// Without a service there is nothing to show, so this still succeeds, unlike the other window
// commands.
Status custom_shot_ready() {
  if (Service* s = service()) s->ready();
  return kOk;
}

// A record that cannot be read returns an error before the window is touched, so the window stays
// open.
Status custom_shot_cancel(const nlohmann::ordered_json& value) {
  auto prefs = read_prefs(value);
  if (!prefs) return prefs.error();
  Service* s = service();
  if (!s) return kNotRunning;
  s->cancel(*prefs);
  return kOk;
}

Status custom_shot_capture(const nlohmann::ordered_json& value) {
  auto prefs = read_prefs(value);
  if (!prefs) return prefs.error();
  Service* s = service();
  if (!s) return kNotRunning;
  return s->capture(*prefs);
}

Result<nlohmann::ordered_json> custom_shot_screen_bounds() {
  Service* s = service();
  if (!s) return Error{kNotRunning};
  return s->screen_bounds();
}

}  // namespace custom_shot
