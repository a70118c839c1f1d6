#pragma once
// A package that waits ready is installed, or offered, while the user is away: the silent
// tier installs after three idle minutes; the visible tier shows a notification at most
// three times per version and at most once a day.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "i18n/language.h"
#include "settings/settings.h"
#include "updater/update_state.h"

namespace updater {

// What the program tells about the user's activity; the shell installs it.
struct IdleProbes {
  std::function<bool()> busy;                           // a capture or a recording is under way
  std::function<std::optional<uint64_t>()> idle_ms;     // since the last input; nothing when unknown
};
void install_idle_probes(IdleProbes probes);

struct IdleMoment {
  bool busy = false;
  uint64_t idle_seconds = 0;
  uint64_t now = 0;  // Unix seconds
};

enum class IdleAction { None, Install, Prompt };

// The decision of one cycle.
IdleAction idle_decision(const UpdateState& state, const settings::Settings& s, const IdleMoment& m);

// Counts a shown notification for `version` at `now`.
void record_prompt(settings::Settings& s, const std::string& version, uint64_t now);

struct ReadyToastTexts {
  std::string title;
  std::string body;
  std::string install;
  std::string later;
};
ReadyToastTexts ready_toast_texts(i18n::LanguageIndex language, const std::string& version, bool security);

// One cycle, then the thread that runs one every 30 s.
void idle_upgrade_cycle();
void idle_auto_upgrade();

void on_ready_toast_action(const std::string& action_id);

}  // namespace updater
