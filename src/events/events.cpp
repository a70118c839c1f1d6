#include "events/events.h"

#include <mutex>

namespace events {
namespace {
std::mutex g_mu;
Sink g_sink;

Sink current() {
  std::lock_guard lock(g_mu);
  return g_sink;
}
}  // namespace

void set_sink(Sink sink) {
  std::lock_guard lock(g_mu);
  g_sink = std::move(sink);
}

void emit_all(const std::string& name, const nlohmann::json& payload) {
  if (auto sink = current()) sink(name, payload, std::string());
}

void emit_to(const std::string& window_label, const std::string& name, const nlohmann::json& payload) {
  // An empty label names no window; to the sink it would mean every page.
  if (window_label.empty()) return;
  if (auto sink = current()) sink(name, payload, window_label);
}

}  // namespace events
