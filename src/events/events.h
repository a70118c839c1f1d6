#pragma once
// Named events with JSON payloads from the native side to the pages. The web-view shell
// installs the sink that delivers them; until then (and in tests) they go to whatever sink
// is installed, or nowhere.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace events {

// `target` is a window label, or empty for every page.
using Sink = std::function<void(const std::string& name, const nlohmann::json& payload, const std::string& target)>;

void set_sink(Sink sink);

void emit_all(const std::string& name, const nlohmann::json& payload = nullptr);
// To the page of one window; an empty label reaches none.
void emit_to(const std::string& window_label, const std::string& name, const nlohmann::json& payload = nullptr);

}  // namespace events
