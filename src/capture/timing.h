#pragma once
// The timing records of one capture's way to the screen: the native show's phases and the
// page's presentation report, and the summary line written from them.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace capture {

struct ShowAnnotatorTiming {
  double tarnTotalMs = 0;
  double windowLookupMs = 0;
  double mainThreadDispatchMs = 0;
  double mainThreadQueueMs = 0;
  double windowShowMs = 0;
  double activationMs = 0;
  double mainThreadTotalMs = 0;
  double resultWaitMs = 0;
  double cleanupMs = 0;
};

std::string show_timing_json(const ShowAnnotatorTiming& t);

// The page's report. The field list lives in timing_fields.def.
struct FrontendCaptureTiming {
#define VX_TEXT(name) std::string name;
#define VX_F64(name, required) double name = 0;
#define VX_U64(name, required) uint64_t name = 0;
#define VX_U32(name, required) uint32_t name = 0;
#define VX_LIST(name) std::vector<double> name;
#include "capture/timing_fields.def"
#undef VX_TEXT
#undef VX_F64
#undef VX_U64
#undef VX_U32
#undef VX_LIST
};

// Reads the record from its JSON text: unknown keys ignored, a repeated key refused
// ("duplicate field `x`"), a required key missing refused ("missing field `x`"), no null,
// unsigned keys only whole numbers in range.
Result<FrontendCaptureTiming> parse_frontend_timing(const std::string& json_text);
Result<FrontendCaptureTiming> parse_frontend_timing(const nlohmann::json& value);

// "[12.5, 30.0]": each number in its shortest form with at least one decimal.
std::string ms_list_text(const std::vector<double>& values);

// The "[截图性能汇总]" line (without the level).
std::string presentation_summary(uint64_t capture_id, const std::string& source, double trigger_to_visible_ms,
                                 const FrontendCaptureTiming& t, bool visible);

}  // namespace capture
