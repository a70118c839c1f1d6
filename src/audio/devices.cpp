#include "audio/devices.h"

#include <chrono>

namespace audio {

nlohmann::ordered_json devices_json(const std::vector<platform::AudioDeviceEntry>& devices) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& d : devices) {
    nlohmann::ordered_json e;
    e["id"] = d.id;
    e["name"] = d.name;
    e["kind"] = d.direction == platform::AudioDirection::Output ? "speaker" : "microphone";
    e["is_default"] = d.is_default && !d.id.empty();
    out.push_back(std::move(e));
  }
  return out;
}

Result<nlohmann::ordered_json> list_audio_devices() {
  // The page asks every 1.5 s while its recording tab is open: a sound server that does not
  // answer must not hold the command longer than that.
  auto devices = platform::list_audio_devices(std::chrono::milliseconds(1500));
  if (!devices) return Error{"音频设备错误: " + devices.error()};
  return devices_json(*devices);
}

}  // namespace audio
