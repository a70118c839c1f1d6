#pragma once
// The page command "list_audio_devices": the outputs whose sound a recording can capture
// and the microphones, as the recording bar's pickers show them.
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/audio_capture.h"

namespace audio {

// [{"id","name","kind":"speaker"|"microphone","is_default"}], outputs first.
nlohmann::ordered_json devices_json(const std::vector<platform::AudioDeviceEntry>& devices);

// The system's devices; "音频设备错误: {}" when the sound system cannot be asked.
Result<nlohmann::ordered_json> list_audio_devices();

}  // namespace audio
