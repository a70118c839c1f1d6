#pragma once
// JSON from outside (a page's message, a service's answer) read with a bound on its nesting:
// copies and walks of a JSON tree recurse a level at a time, so a text nested deep enough
// would overflow the stack of whoever copies or logs it.
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace bounded_json {

// Throws nlohmann's parse error for a text that is no JSON, and std::length_error
// ("嵌套超过 N 层") for one nested `max_depth` levels deep or more.
inline nlohmann::json parse(std::string_view text, int max_depth) {
  return nlohmann::json::parse(text, [max_depth](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth >= max_depth) throw std::length_error(fmt::format("嵌套超过 {} 层", max_depth));
    return true;
  });
}

}  // namespace bounded_json
