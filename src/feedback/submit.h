#pragma once
// The feedback form's submission: the day's quota, the checks of the fields, the event it
// becomes, and its delivery through the program's own ingest channel. A submission waits on
// disk (0600, in a 0700 folder of the data folder) until the channel has taken it, so neither
// a server that is down nor a restart, log-out or reboot loses it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace feedback {

inline constexpr uint32_t kDailyLimit = 10;

struct Submission {
  double score = 0;
  std::string text;
  std::string email;
  std::optional<std::vector<std::string>> source;
  std::optional<std::string> source_detail;
};

// Where a submission goes. The usage-statistics sender installs it; until then `enabled`
// answers false and every submission is refused with "埋点管道未启用".
// The run's start, as the session record keeps it.
struct SessionStart {
  std::string local_time;  // "%Y-%m-%d %H:%M:%S"
  uint64_t elapsed_sec = 0;
};

struct Channel {
  std::function<bool()> enabled;
  // Hands one "feedback_submit" event's properties to the sender and sends it; an error
  // keeps the submission waiting.
  std::function<Status(const nlohmann::json& props)> deliver;
  // The run's start as the session record holds it; nothing before that record is made.
  std::function<std::optional<SessionStart>()> session;
};
void install_channel(Channel channel);


// The known sources, trimmed, sorted and without duplicates; nothing when none is left.
std::optional<std::vector<std::string>> keep_known_sources(const std::optional<std::vector<std::string>>& given);

// Checks the fields in the form's order and builds the event's properties.
Result<nlohmann::json> check(const Submission& s, const std::string& ui_lang, const SessionStart& session);

// The whole command: answers the submissions still allowed today.
Result<uint32_t> submit(const Submission& s);

// Hands every waiting submission to the channel; each one taken is removed from disk.
// Answers how many are still waiting.
size_t deliver_pending();

// Called after an accepted submission (the invitation's streak ends).
void set_on_accepted(std::function<void()> f);

// Folder of the waiting submissions and the quota file (for tests and the start-up step).
Result<std::filesystem::path> pending_dir();
Result<std::filesystem::path> rate_file();

}  // namespace feedback
