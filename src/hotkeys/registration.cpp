/*
 * Keeps three things in step for each slot: the hot key registered with the facility, the one held
 * in the slot, and the text in the settings. Start-up style registration fills a slot from a text,
 * set_slot_hotkey() swaps or clears one slot and saves it, and reset_slot_hotkeys() saves the
 * defaults, releases everything held and registers anew. A Status that tests true carries an
 * error.
 */
#include "hotkeys/registration.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/unicode_space.h"
#include "hotkeys/parse.h"
#include "hotkeys/status.h"
#include "i18n/tray_hooks.h"
#include "settings/settings_file.h"

namespace hotkeys {
namespace {

// info(slot).field is a pointer to the settings member for the slot, so one routine serves all
// slots.
Status store_text(Slot slot, const std::string& text) {
  return settings::update_settings([&](settings::Settings& s) { s.*info(slot).field = text; });
}

}  // namespace

Result<std::string> register_slot_hotkey(const HotkeyContext& ctx, Slot slot, std::string_view text) {
  const std::string_view trimmed = unicode_space::trim(text);
  if (trimmed.empty()) return std::string();
  // parse_shortcut() trims for itself, so the choice does not affect the hot key, only the text
  // answered or quoted in an error: " F1 " registers F1 either way.
  auto parsed = parse_shortcut(info(slot).registers_trimmed ? trimmed : text);
  if (!parsed) return Error{parsed.error()};
  if (auto err = ctx.facility.register_hotkey(*parsed)) {
    return Error{fmt::format(fmt::runtime(info(slot).register_error), *err)};
  }
  // Stored only after the facility has accepted the hot key, so a refusal leaves the slot as it
  // was.
  ctx.state[slot].store(*parsed);
  return std::string(info(slot).registers_trimmed ? trimmed : text);
}

Result<std::string> register_capture_hotkey(std::string_view text) {
  return register_slot_hotkey(process_hotkeys(), Slot::capture, text);
}
Result<std::string> register_custom_shot_hotkey(std::string_view text) {
  return register_slot_hotkey(process_hotkeys(), Slot::custom_shot, text);
}
Result<std::string> register_capture_copy_hotkey(std::string_view text) {
  return register_slot_hotkey(process_hotkeys(), Slot::capture_copy, text);
}
Result<std::string> register_paste_hotkey(std::string_view text) {
  return register_slot_hotkey(process_hotkeys(), Slot::paste, text);
}
Result<std::string> register_hide_all_hotkey(std::string_view text) {
  return register_slot_hotkey(process_hotkeys(), Slot::hide_all, text);
}
Result<std::string> register_passthrough_hotkey(std::string_view text) {
  return register_slot_hotkey(process_hotkeys(), Slot::passthrough, text);
}
Result<std::string> register_demo_hotkey(std::string_view text) {
  return register_slot_hotkey(process_hotkeys(), Slot::demo, text);
}

void unregister_for_reset(const HotkeyContext& ctx, Slot slot, const char* label) {
  auto old = ctx.state[slot].take();
  if (!old) return;
  if (auto err = ctx.facility.unregister_hotkey(*old)) {
    spdlog::warn("[设置] 恢复默认时注销{}快捷键失败(继续重置): {}", label, *err);
  }
}

Status set_slot_hotkey(const HotkeyContext& ctx, Slot slot, const std::string& shortcut) {
  const std::string text(unicode_space::trim(shortcut));
  ShortcutSlot& held = ctx.state[slot];
  Status outcome;
  if (text.empty()) {
    {
      // Held until the facility has answered, so that another change to this slot cannot come
      // between emptying it and unregistering.
      auto lock = held.lock();
      if (auto old = std::exchange(held.locked_value(lock), std::nullopt)) {
        (void)ctx.facility.unregister_hotkey(*old);  // clearing goes on whatever the system says
      }
    }
    outcome = store_text(slot, "");
  } else {
    auto parsed = parse_shortcut(text);
    if (!parsed) return parsed.error();
    {
      auto lock = held.lock();
      auto& value = held.locked_value(lock);
      // The hot key already held is not registered a second time, but its text is still saved
      // below, so a new spelling such as "Control+KeyA" for "Ctrl+A" is recorded.
      if (!(value && *value == *parsed)) {
        // The new hot key is registered before the old one is released: if it is refused, the
        // function returns with the old one still working and the settings unchanged.
        if (auto err = ctx.facility.register_hotkey(*parsed)) return "注册新快捷键失败（可能被占用）: " + *err;
        spdlog::info("[快捷键] 已注册 {}", text);
        if (value) {
          if (auto err = ctx.facility.unregister_hotkey(*value)) {
            spdlog::warn("[设置] 注销旧快捷键失败(忽略): {}", *err);
          }
        }
        value = *parsed;
      }
    }
    outcome = store_text(slot, text);
  }
  if (outcome) return outcome;
  i18n::refresh_tray_texts();
  return kOk;
}

Result<nlohmann::ordered_json> reset_slot_hotkeys(const HotkeyContext& ctx) {
  const settings::Settings defaults = settings::default_settings();
  settings::Settings saved;
  // Saving comes first, so when it fails the reset stops with all current hot keys still
  // registered. The copy in saved is taken after the defaults are written.
  if (auto err = settings::update_settings([&](settings::Settings& s) {
        for (const SlotInfo& slot : kSlots) s.*slot.field = defaults.*slot.field;
        saved = s;
      })) {
    return Error{*err};
  }
  // All slots are released before any is registered, because one slot may hold another's default:
  // if paste held the capture default, registering capture first could clash with it.
  for (const SlotInfo& slot : kSlots) unregister_for_reset(ctx, slot.slot, slot.label);
  for (const SlotInfo& slot : kSlots) {
    auto outcome = register_slot_hotkey(ctx, slot.slot, saved.*slot.field);
    // A default that cannot be registered does not stop the reset.
    if (!outcome) spdlog::warn("[设置] {}快捷键恢复默认后注册失败: {}", slot.label, outcome.error());
  }
  // Taken after the registrations, so it reflects their outcome.
  const ShortcutStatusMap status = shortcut_status_record(ctx.state, saved);
  i18n::refresh_tray_texts();

  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  for (const SlotInfo& slot : kSlots) {
    answer[slot.field_key] = saved.*slot.field;
  }
  answer["status"] = shortcut_map_json(status);
  return answer;
}

}  // namespace hotkeys
