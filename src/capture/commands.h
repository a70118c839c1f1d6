#pragma once
// The capture engine's page commands, for the command table. The shell installs the one
// engine at start-up; before that every command answers that the engine is not running.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace capture {

class CaptureService;

void install_engine(CaptureService* engine);
CaptureService* engine();

// "start_capture" / "start_capture_copy": a capture with the source "command".
Status start_capture_command(bool copy_only);
Status annotator_ready_command(std::optional<double> prewarm_ms);
// The answer of "show_annotator" as JSON text.
Result<std::string> show_annotator_command(uint64_t capture_id);
Status hide_annotator_command(std::optional<uint64_t> capture_id);
Status capture_presented_command(uint64_t capture_id, const nlohmann::ordered_json& timing);

// Why a "timing" argument is not a presentation report, or nothing when it is one.
std::optional<std::string> check_timing(const nlohmann::ordered_json& timing);

}  // namespace capture
