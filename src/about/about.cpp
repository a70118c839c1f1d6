/*
 * Gathers build constants and the processor check into small JSON answers. The identity uses
 * ordered_json, which keeps insertion order, so reordering the assignments changes the output.
 */
#include "about/about.h"

#include <spdlog/spdlog.h>

#include "about/build_info.h"
#include "cpu/cpu.h"

namespace about {

Result<nlohmann::ordered_json> get_about() {
  nlohmann::ordered_json out;
  out["name"] = kProductName;
  out["build_time"] = build_time();
  out["version"] = version();
  out["channel"] = kChannel;
  return out;
}

Result<nlohmann::json> get_ai_capability() {
  const bool avx2 = cpu::has_avx2();
  spdlog::debug("[AI] 能力查询：avx2={}", avx2 ? "true" : "false");
  return nlohmann::json{{"avx2", avx2}};
}

}  // namespace about
