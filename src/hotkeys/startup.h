#pragma once
// The start-up step of the hot keys: register the stored ones, log each outcome, and tell
// the user once which could not be registered.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotkeys/context.h"
#include "i18n/language.h"
#include "settings/settings.h"

namespace hotkeys {

struct FailureEntry {
  std::string name;  // the action's name in the UI language
  std::string text;  // the hot-key text as stored
  bool operator==(const FailureEntry&) const = default;
};

struct StartupHotkeys {
  // The registered (trimmed) texts of the capture and custom-shot slots, when they registered.
  std::optional<std::string> capture_registered;
  std::optional<std::string> custom_shot_registered;
  std::vector<FailureEntry> failures;  // in slot order
};

// Registers every slot whose stored text is not blank, in slot order; the slots must be
// empty. Logs a line per outcome.
StartupHotkeys register_startup_hotkeys(const HotkeyContext& ctx, const settings::Settings& stored,
                                        i18n::LanguageIndex language);

// A menu label as an action name: without its trailing "…", then without trailing ".".
std::string bare_label(std::string_view label);

struct FailureNotice {
  std::string title;
  std::string body;            // one line per failure, then the hint
  std::string record_message;  // the failed texts joined with ","
};

// Nothing when every registration worked.
std::optional<FailureNotice> failure_notice(const std::vector<FailureEntry>& failures, i18n::LanguageIndex language);

// Shows the notice with the program's logo; falls back to a plain notification. Blocks on
// the notification service: run it on a thread of its own.
void hotkey_failure_toast(const std::string& title, const std::string& body);

// The whole step for the start-up hook: registration, the error record, and the notice on a
// thread that `start_thread` starts (it should wait about 2 s first, then call `show`).
StartupHotkeys startup_hotkeys_step(const settings::Settings& stored,
                                    const std::function<void(std::function<void()> show)>& start_thread);

}  // namespace hotkeys
