/*
 * Builds the tray icon and keeps its menu, tooltip and picture in step with settings, language and
 * hot-key status. build_tray creates the icon and stores it with its entries in the shared
 * handles; the refresh functions later find them there and return early when there are none.
 * Changes to an existing icon go through on_main, which hands them to the installed runner. Events
 * travel the other way: a handler looks up the current actions and either calls one directly or
 * spawns a task for it.
 */
#include "tray/tray.h"

#include <array>
#include <mutex>

#include <spdlog/spdlog.h>

#include "hotkeys/handler.h"
#include "hotkeys/status.h"
#include "i18n/language.h"
#include "i18n/tray_hooks.h"
#include "platform/system_theme.h"
#include "settings/settings_file.h"
#include "logo/icon_pictures.h"
#include "tray/menu_model.h"
#include "tray/tray_handles.h"

namespace tray {
namespace {

using hotkeys::actions::AppActions;
using hotkeys::actions::Instant;

// Guards g_runner, which may be replaced while another thread is about to use it.
std::mutex g_runner_mu;
MainRunner g_runner;

// Copies the runner under the lock and calls it after the lock is released. Holding the mutex
// during the call would block a task that itself enters on_main or set_main_runner, as the mutex
// is not recursive. With no runner installed the task runs in place on the calling thread.
Status on_main(std::function<Status()> task) {
  MainRunner runner;
  {
    std::lock_guard lock(g_runner_mu);
    runner = g_runner;
  }
  return runner ? runner(std::move(task)) : task();
}

Instant now() { return std::chrono::steady_clock::now(); }

// Sets an entry's text on the main thread; an empty slot does nothing, a failure is dropped.
void set_item_text(const Locked<std::optional<MenuItemRef>>& slot, const std::string& text) {
  auto item = slot.get();
  if (!item) return;
  (void)on_main([item, text] { return item->icon->set_entry_text(item->id, text); });
}

// Pairs a menu id with its action. The function is a plain pointer, so the table's lambdas cannot
// capture and get the actions as an argument.
struct MenuAction {
  const char* id;
  void (*run)(const AppActions& a);
};

// The capture entries take t0 while the event is handled, before spawning, so the instant does not
// include the wait for the task to start. Paste copies the actions into its task, because the
// reference may be gone when it runs. Hiding pins, restart and quit are called directly. The ids
// must match those in the menu entries.
constexpr std::array<MenuAction, 10> kMenuActions = {{
    {"shot", [](const AppActions& a) { a.spawn([t0 = now()] { tray_menu_capture_task(t0); }); }},
    {"capture_copy", [](const AppActions& a) { a.spawn([t0 = now()] { tray_menu_capture_copy_task(t0); }); }},
    {"custom_shot", [](const AppActions& a) { a.spawn(a.open_custom_shot); }},
    {"editor", [](const AppActions& a) { a.spawn(a.open_editor); }},
    {"paste", [](const AppActions& a) { a.spawn([a] { (void)a.paste(); }); }},
    {"hide_all", [](const AppActions& a) { (void)a.toggle_hide_all_pins(); }},
    {"demo", [](const AppActions& a) { a.spawn(tray_toggle_demo_task); }},
    {"settings", [](const AppActions& a) { a.spawn(tray_open_settings_task); }},
    {"restart", [](const AppActions& a) { a.restart(); }},
    {"quit", [](const AppActions& a) { a.exit(0); }},
}};

void start_theme_listener() {
  // Reads the setting at the time of the system change, so switching to or from "auto" later needs
  // no new listener. A failure to listen costs just this following; the tray itself keeps working.
  auto changed = [] {
    if (settings::load_settings().tray_icon_theme == "auto") apply_icon_theme();
  };
  if (auto err = platform::watch_system_theme(changed)) {
    spdlog::warn("[托盘] 无法监听系统配色，Auto 主题跟随不可用: {}", *err);
    return;
  }
  spdlog::debug("[托盘] 系统主题监听线程已启动");
}

}  // namespace

// Passing an empty runner brings back running in place.
void set_main_runner(MainRunner runner) {
  std::lock_guard lock(g_runner_mu);
  g_runner = std::move(runner);
}

Status build_tray(const hotkeys::StartupHotkeys& registered, const TrayFactory& create) {
  const i18n::TrayTexts& texts = i18n::texts_for_language(i18n::effective_language());
  const settings::Settings stored = settings::load_settings();

  const HotkeyEntryTexts keys = startup_entry_texts(texts, stored, registered);
  const std::string base = startup_tooltip_base(texts, stored, registered);

  platform::TrayIconOptions options;
  options.title = "Vantrix";
  options.tooltip = full_tooltip(base, texts, stored);
  // A picture that fails to decode does not stop the build; the options then keep their initial
  // icon.
  if (auto image = platform::decode_png(logo::icon_png(logo::IconPicture::Default))) options.icon = std::move(*image);
  options.menu = menu_entries(texts, keys, stored.demo_on);
  options.right_to_left = i18n::effective_language() == *i18n::language_from_code("ar");
  options.on_menu = on_menu_event;
  options.on_pointer = on_icon_event;
  auto made = create(std::move(options));
  if (!made) return made.error();
  // Turns the factory's sole ownership into shared ownership, so that the handles and tasks
  // waiting for the main thread can hold the icon too.
  std::shared_ptr<platform::TrayIcon> icon = std::move(*made);

  // Reached only once the icon exists, so a failed build leaves the handles untouched.
  TrayHandles& h = register_tray_handles();
  auto item = [&icon](const char* id) { return std::optional<MenuItemRef>(MenuItemRef{icon, id}); };
  h.tray_icon.set(icon);
  h.demo_item.set(item("demo"));
  // Kept without the presentation line, so that refresh_demo_item can join a new second line to
  // it.
  h.tooltip_base.set(base);
  h.shot_item.set(item("shot"));
  h.capture_copy_item.set(item("capture_copy"));
  h.custom_shot_item.set(item("custom_shot"));
  h.paste_item.set(item("paste"));
  h.hide_all_item.set(item("hide_all"));
  h.settings_item.set(item("settings"));
  h.restart_item.set(item("restart"));
  h.quit_item.set(item("quit"));
  h.capture_registered_at_start.set(registered.capture_registered.has_value());

  // Must follow the filling of the handles, since it finds the icon through them and would
  // otherwise return without setting a picture. The hooks come later for the same reason.
  apply_icon_theme();
  start_theme_listener();
  i18n::set_tray_hooks({refresh_texts, apply_icon_theme});

  const i18n::TrayTexts& ready = i18n::texts_for_language(i18n::effective_language());
  if (registered.capture_registered) {
    spdlog::info("{}", i18n::with_key(ready.ready_with_key, *registered.capture_registered));
  } else {
    spdlog::info("{}", ready.ready_key_not_held);
  }
  return kOk;
}

void refresh_texts() {
  TrayHandles* h = tray_handles();
  if (!h) return;
  const i18n::TrayTexts& texts = i18n::texts_for_language(i18n::effective_language());
  const settings::Settings stored = settings::load_settings();
  // One reading of the status serves both the labels and the tooltip, so the two agree within a
  // refresh.
  const hotkeys::ShortcutStatusMap status = hotkeys::current_shortcut_status();

  const HotkeyEntryTexts keys = refresh_entry_texts(texts, stored, status);
  set_item_text(h->shot_item, keys.shot);
  set_item_text(h->capture_copy_item, keys.capture_copy);
  set_item_text(h->custom_shot_item, keys.custom_shot);
  set_item_text(h->paste_item, keys.paste);
  set_item_text(h->hide_all_item, keys.hide_all);
  set_item_text(h->settings_item, std::string(texts.settings_label));
  set_item_text(h->restart_item, std::string(texts.restart_label));
  set_item_text(h->quit_item, std::string(texts.quit_label));
  set_item_text(h->demo_item, std::string(texts.demo_label));

  // Must precede refresh_demo_item, which reads this base to compose the tooltip. In the other
  // order the tooltip would show the previous language or key.
  h->tooltip_base.set(refresh_tooltip_base(texts, stored, status));
  refresh_demo_item();
  hotkeys::actions::current().set_settings_title(std::string(texts.settings_title));
}

void refresh_demo_item() {
  TrayHandles* h = tray_handles();
  if (!h) return;
  const settings::Settings stored = settings::load_settings();
  if (auto item = h->demo_item.get()) {
    (void)on_main([item, on = stored.demo_on] { return item->icon->set_entry_checked(item->id, on); });
  }
  auto icon = h->tray_icon.get();
  if (!icon) return;
  // Joins the stored first line with a presentation line in the current language. After a dark
  // preset is stored, for example, just the second line changes.
  const std::string tooltip =
      full_tooltip(h->tooltip_base.get(), i18n::texts_for_language(i18n::effective_language()), stored);
  (void)on_main([icon, tooltip] { return icon->set_tooltip(tooltip); });
}

void on_demo_changed() { refresh_demo_item(); }

void apply_icon_theme() {
  const std::string theme = settings::load_settings().tray_icon_theme;
  // The system colours are read for "auto" alone; a fixed theme passes 1.
  const uint32_t light = theme == "auto" ? platform::read_system_light_theme().system_light : 1;
  auto image = platform::decode_png(logo::icon_png(logo::choose_icon_picture(theme, light)));
  if (!image) {
    spdlog::warn("[托盘] 解码图标 PNG 失败(theme={}): {}", theme, image.error());
    return;
  }
  TrayHandles* h = tray_handles();
  auto icon = h ? h->tray_icon.get() : nullptr;
  if (!icon) return;
  // The task is a std::function, which has to be copyable. Sharing the picture lets the task be
  // copied without copying its pixels.
  auto picture = std::make_shared<platform::RgbaImage>(std::move(*image));
  if (auto err = on_main([icon, picture] { return icon->set_icon(*picture); })) {
    spdlog::warn("[托盘] 设置图标失败(theme={}): {}", theme, *err);
    return;
  }
  spdlog::debug("[托盘] 已应用图标主题: {}", theme);
}

void on_menu_event(const std::string& id) {
  // An id found in no row does nothing, which covers the separator's empty id.
  for (const MenuAction& action : kMenuActions) {
    if (id == action.id) {
      action.run(hotkeys::actions::current());
      return;
    }
  }
}

void on_icon_event(const platform::TrayPointerEvent& event) {
  using Kind = platform::TrayPointerEvent::Kind;
  const AppActions a = hotkeys::actions::current();
  // The left button ignores the kind of event, so a double click also captures. The middle button
  // pastes on a plain click only.
  if (event.button == platform::TrayButton::Left) {
    a.spawn([t0 = now()] { tray_click_capture_task(t0); });
  } else if (event.button == platform::TrayButton::Middle && event.kind == Kind::Click) {
    a.spawn([a] { (void)a.paste(); });
  }
}

// Looks up the actions when the task runs, not when the click came, so a set installed in between
// is the one used.
void tray_click_capture_task(Instant t0) { (void)hotkeys::actions::current().trigger_capture(t0, "tray-click"); }

void tray_menu_capture_task(Instant t0) { (void)hotkeys::actions::current().trigger_capture(t0, "tray-menu"); }

void tray_menu_capture_copy_task(Instant t0) { (void)hotkeys::actions::current().trigger_capture_copy(t0, "tray-menu"); }

void tray_open_settings_task() { (void)hotkeys::actions::current().show_settings_window(); }

void tray_toggle_demo_task() {
  // The new state is worked out by flip_demo: with demo_on stored as true it asks for off. A
  // failure is logged and goes no further, as a spawned task has no caller to tell.
  if (auto err = hotkeys::flip_demo(hotkeys::actions::current())) spdlog::warn("[演示模式] 切换失败: {}", *err);
}

}  // namespace tray
