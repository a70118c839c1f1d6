/*
 * Registers the stored hot keys at start-up and turns those that fail into one error record and
 * one desktop notice. startup_hotkeys_step drives it: slots are registered one by one against the
 * process's context, the collected failures become a notice, and the toast goes to a thread the
 * caller starts. The UI language is read once, so the names in the failures and the wording around
 * them agree. A slot that fails does not stop the ones after it.
 */
#include "hotkeys/startup.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/unicode_space.h"
#include "hotkeys/app_actions.h"
#include "hotkeys/notice_texts.h"
#include "hotkeys/registration.h"
#include "platform/notifications.h"
#include "logo/icon_pictures.h"
#include "i18n/tray_texts.h"

namespace hotkeys {
namespace {

struct StartupLines {
  const char* failed;     // stored text, error text
  const char* registered;  // registered text; null: no line
};

// Rows are looked up by the slot's number, so they must keep the order of Slot. The strings reach
// fmt as runtime formats, so a wrong placeholder shows up only when the line is logged: failed
// gets two arguments, registered one.
constexpr std::array<StartupLines, kSlotCount> kLines = {{
    {"⚠ 全局快捷键 {} 注册失败({})；可能被其他截图工具占用。可经系统托盘菜单截图，或再次启动本程序触发截图。",
     "✅ 全局快捷键 {} 已注册。"},
    {"⚠ 自定义截图快捷键 {} 注册失败({})。", "✅ 自定义截图快捷键 {} 已注册。"},
    {"⚠ 截图并复制快捷键 {} 注册失败({})。", "✅ 截图并复制快捷键 {} 已注册。"},
    {"⚠ 贴图快捷键 {} 注册失败({})；可经托盘中键贴图。", "✅ 贴图快捷键 {} 已注册。"},
    {"⚠ 隐藏全部贴图快捷键 {} 注册失败({})。", "✅ 隐藏全部贴图快捷键 {} 已注册。"},
    {"⚠ 鼠标穿透快捷键 {} 注册失败({})。", nullptr},
    {"⚠ 演示模式快捷键 {} 注册失败({})。", "✅ 演示模式快捷键 {} 已注册。"},
}};

std::string display_name(Slot slot, i18n::LanguageIndex language) {
  const HotkeyNoticeTexts& n = notice_texts(language);
  const i18n::TrayTexts& t = i18n::texts_for_language(language);
  switch (slot) {
    case Slot::capture: return std::string(n.screenshot_name);
    case Slot::custom_shot: return bare_label(t.custom_shot_label);
    case Slot::capture_copy: return bare_label(t.capture_copy_label);
    case Slot::paste: return std::string(n.paste_name);
    case Slot::hide_all: return std::string(n.hide_all_name);
    case Slot::passthrough: return std::string(n.passthrough_name);
    case Slot::demo: return std::string(n.demo_name);
  }
  return {};
}

}  // namespace

std::string bare_label(std::string_view label) {
  constexpr std::string_view kEllipsis = "…";
  // Whole ellipses go first and dots second, and neither loop runs again: "Paste.…" becomes
  // "Paste", while "Paste…." loses only its dot and keeps the ellipsis.
  while (label.size() >= kEllipsis.size() && label.substr(label.size() - kEllipsis.size()) == kEllipsis) {
    label.remove_suffix(kEllipsis.size());
  }
  while (!label.empty() && label.back() == '.') label.remove_suffix(1);
  return std::string(label);
}

StartupHotkeys register_startup_hotkeys(const HotkeyContext& ctx, const settings::Settings& stored,
                                        i18n::LanguageIndex language) {
  StartupHotkeys out;
  for (const SlotInfo& slot : kSlots) {
    const std::string& text = stored.*slot.field;
    // A blank text means the slot is unset, which is neither logged nor counted as a failure.
    if (unicode_space::is_blank(text)) continue;
    const StartupLines& lines = kLines[static_cast<std::size_t>(slot.slot)];
    auto outcome = register_slot_hotkey(ctx, slot.slot, text);
    if (!outcome) {
      spdlog::warn("{}", fmt::format(fmt::runtime(lines.failed), text, outcome.error()));
      out.failures.push_back({display_name(slot.slot, language), text});
      continue;
    }
    if (lines.registered) spdlog::info("{}", fmt::format(fmt::runtime(lines.registered), *outcome));
    if (slot.slot == Slot::capture) out.capture_registered = *outcome;
    if (slot.slot == Slot::custom_shot) out.custom_shot_registered = *outcome;
  }
  return out;
}

std::optional<FailureNotice> failure_notice(const std::vector<FailureEntry>& failures, i18n::LanguageIndex language) {
  if (failures.empty()) return std::nullopt;
  const HotkeyNoticeTexts& n = notice_texts(language);
  FailureNotice notice;
  notice.title = n.hotkey_fail_title;
  for (const FailureEntry& f : failures) {
    // A body that is still empty marks the first entry, so separators go only between entries:
    // failed texts F1 and F3 give the record "F1,F3".
    if (!notice.body.empty()) notice.body += "\n";
    notice.body += failure_line(n, f.name, f.text);
    if (!notice.record_message.empty()) notice.record_message += ",";
    notice.record_message += f.text;
  }
  notice.body += "\n";
  notice.body += n.hotkey_fail_hint;
  return notice;
}

void hotkey_failure_toast(const std::string& title, const std::string& body) {
  platform::Notification note;
  note.title = title;
  note.body = body;
  note.logo_png = std::string(logo::icon_png(logo::IconPicture::Default));
  auto rich = platform::show_notification(note);
  // show_notification returns an error text on failure, so an empty result means the notice was
  // shown.
  if (!rich) return;
  const std::string why = "显示富文本通知失败: " + *rich;
  spdlog::warn("[快捷键] 富文本失败通知发送失败，回退通知插件: {}", why);
  // The same note is sent again without its picture; a second failure is only logged.
  note.logo_png.clear();
  if (auto plain = platform::show_notification(note)) {
    spdlog::warn("[快捷键] 发送注册失败通知失败(忽略): {}", *plain);
  }
}

StartupHotkeys startup_hotkeys_step(const settings::Settings& stored,
                                    const std::function<void(std::function<void()> show)>& start_thread) {
  const i18n::LanguageIndex language = i18n::effective_language();
  StartupHotkeys result = register_startup_hotkeys(process_hotkeys(), stored, language);
  if (auto notice = failure_notice(result.failures, language)) {
    actions::current().report_app_error("hotkey_fail", "hotkey", "register", notice->record_message);
    // Title and body are copied into the task because it may run after this function has returned
    // and notice is gone.
    start_thread([title = notice->title, body = notice->body] { hotkey_failure_toast(title, body); });
  }
  return result;
}

}  // namespace hotkeys
