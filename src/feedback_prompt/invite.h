#pragma once
// When the program invites its user to rate it: milestones of days of use, the rules that
// hold an invitation back, the invitation notification and what its buttons do.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "settings/settings.h"

namespace feedback_prompt {

struct Milestone {
  enum class Kind { First, Quarter } kind = Kind::First;
  uint32_t index = 0;  // for Quarter: 0-3 (90, 180, 270, 365 days)
  bool operator==(const Milestone&) const = default;
};

// "First", "Quarter(2)"; "Some(...)" / "None" for an optional one.
std::string debug_text(const Milestone& m);
std::string debug_text(const std::optional<Milestone>& m);

std::optional<Milestone> due_milestone(const settings::Settings& s);

// What the rules need beside the settings.
struct Moment {
  uint64_t now = 0;                    // Unix seconds
  bool busy = false;                   // a recording or a capture is under way
  std::optional<uint64_t> idle_ms;     // time since the last user input; nothing when unknown
};

// The permission rule, in its order; the first failing test answers false.
bool can_prompt(const settings::Settings& s, const Moment& m);

// Records an invitation of `m` shown at `now`.
void record_invite(settings::Settings& s, const Milestone& m, uint64_t now);

// What the program tells about the user's activity; the shell installs it.
struct Probes {
  std::function<bool()> busy;
  std::function<std::optional<uint64_t>()> idle_ms;
};
void install_probes(Probes p);

uint64_t unix_now_secs();
bool can_prompt_now();
// Shows the invitation; `forced` skips the milestone and records nothing.
void show_invite(bool forced);
void on_invite_action(const std::string& action_id);
void on_submitted();

// Commands.
nlohmann::ordered_json status();
Status set_opt_out(bool opt_out);

// Thread body: first look after 300 s, then every 60 s, for the life of the program.
void invite_thread();

}  // namespace feedback_prompt
