#pragma once
// The sound system as recordings use it: which devices there are, and a blocking stream of
// raw frames from one of them (a microphone, or what an output device plays).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

enum class AudioDirection { Output, Input };

struct AudioDeviceEntry {
  std::string id;    // what `open_audio_stream` takes; empty when the system gave none
  std::string name;  // the name people read
  AudioDirection direction = AudioDirection::Output;
  bool is_default = false;
};

// Active outputs first, then inputs (never the monitors of outputs), each in the system's
// order. The error is why the sound system could not be asked at all.
Result<std::vector<AudioDeviceEntry>> list_audio_devices(std::chrono::milliseconds limit);

struct PcmFormat {
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  bool is_float = false;
  uint32_t frame_bytes() const { return static_cast<uint32_t>(channels) * bits / 8; }
};

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual PcmFormat format() const = 0;
  // Fills `buf` with the next frames, waiting for them as they are captured.
  virtual Status read(std::span<std::byte> buf) = 0;
};

// Opens a capture: `loopback` records what the output `device_id` plays, else the input
// `device_id`; an empty id is the system's default of that direction. The stream delivers
// 48 kHz float stereo whatever the device's own format.
Result<std::unique_ptr<AudioStream>> open_audio_stream(const std::string& device_id, bool loopback);

}  // namespace platform
