#pragma once
// Where usage statistics go, and whether the user lets them go at all.
#include <chrono>
#include <optional>
#include <string>

namespace telemetry_vps {

// The ingest endpoint ("https://host", no trailing slash); absent when the build has none,
// which turns the ingest channel off.
std::optional<std::string> ingest_base_url();
// The address that stands in for the ingest host after a failed request; empty when none.
std::string ingest_fallback_address();
std::string ingest_token();
std::string ingest_signing_key();
// The analytics endpoint and its application key; an empty endpoint turns that channel off.
std::string analytics_url();
std::string analytics_key();
// Certificate authority file for test servers; empty outside test builds.
std::string test_ca_file();
// How long the usage thread sleeps between its rounds (600 s; test builds may shorten it).
std::chrono::seconds usage_period();

// The user's usage-statistics choice as the senders see it. Off until the start-up reads the
// settings, so nothing leaves before the choice is known; the settings' switch changes it at
// once. Turning it off drops what was gathered in memory, and turning it on starts afresh.
bool consent_given();
void set_consent(bool on);
// The other holders of what was gathered for the senders (the analytics queue, the usage
// counters) say here how they forget it; each runs whenever the switch is turned off. They
// register during static initialisation, so that none misses a change.
void on_consent_withdrawn(void (*forget)());

}  // namespace telemetry_vps
