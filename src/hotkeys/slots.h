#pragma once
// The seven hot-key slots in their canonical order, with what each one is tied to.
#include <array>
#include <cstddef>
#include <string>

#include "settings/settings.h"

namespace hotkeys {

enum class Slot : std::size_t { capture, custom_shot, capture_copy, paste, hide_all, passthrough, demo };
inline constexpr std::size_t kSlotCount = 7;

struct SlotInfo {
  Slot slot;
  const char* status_key;           // key of the status map
  std::string settings::Settings::*field;     // the stored hot-key text
  const char* field_key;            // that field's key in the settings file
  const char* register_error;       // the routine's error text; "{}" is the facility's reason
  const char* label;                // the routine's label in reset log lines
  bool registers_trimmed;           // whether the routine answers the trimmed text
};

inline constexpr std::array<SlotInfo, kSlotCount> kSlots = {{
    {Slot::capture, "capture", &settings::Settings::capture_shortcut, "capture_shortcut", "注册快捷键失败: {}", "截图", true},
    {Slot::custom_shot, "custom_shot", &settings::Settings::custom_shot_hotkey, "custom_shot_hotkey", "注册自定义截图快捷键失败: {}", "自定义截图", true},
    {Slot::capture_copy, "capture_copy", &settings::Settings::capture_copy_hotkey, "capture_copy_hotkey", "注册截图并复制快捷键失败: {}", "截图并复制",
     true},
    {Slot::paste, "paste", &settings::Settings::paste_hotkey, "paste_hotkey", "注册贴图快捷键失败: {}", "贴图", true},
    {Slot::hide_all, "hide_all", &settings::Settings::hide_all_hotkey, "hide_all_hotkey", "注册隐藏全部快捷键失败: {}", "隐藏全部贴图", true},
    {Slot::passthrough, "passthrough", &settings::Settings::passthrough_hotkey, "passthrough_hotkey", "注册穿透快捷键失败: {}", "鼠标穿透", false},
    {Slot::demo, "demo", &settings::Settings::demo_hotkey, "demo_hotkey", "注册演示模式快捷键失败: {}", "演示模式", false},
}};

inline const SlotInfo& info(Slot s) { return kSlots[static_cast<std::size_t>(s)]; }

}  // namespace hotkeys
