#pragma once
// The analytics channel: named product events with a small property object, held here and
// sent in batches to the analytics endpoint every 60 seconds and once more at exit.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace telemetry::analytics {

// Hands one event over; never blocks on the network. Dropped when the channel is off (no
// endpoint in this build) or the user said no to usage statistics.
void send_event(const std::string& name, std::optional<nlohmann::json> props = std::nullopt);

// Sends everything held, blocking until the endpoint answered or the time-out passed. A batch
// the endpoint did not take stays held for the next flush.
void flush();

// The events held now, oldest first (for tests and the exit log).
std::size_t held_count();

// The flush thread's body: flushes every 60 s until the exit begins.
void flush_loop();

}  // namespace telemetry::analytics
