#pragma once
// One sound source of a recording, captured on a thread of its own into a raw PCM file
// (no header, frames as the stream delivers them) from its start until its stop.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/result.h"
#include "platform/audio_capture.h"

namespace audio {

// What the recorder may change while a capture runs. Paused: what is captured is dropped,
// so the file holds nothing of the pause. Muted: silence of the same length is written, so
// the file keeps its timing and the muted span is silent.
// A change carries the moment it was asked for: the capture thread may be waiting for the
// device when it is made and see it only later.
struct CaptureControl {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> stop{false};
  std::atomic<bool> paused{false};
  std::atomic<bool> muted{false};
  std::atomic<Clock::rep> changed_at{0};  // of the last pause or mute change
};

void set_paused(CaptureControl& c, bool paused, CaptureControl::Clock::time_point at = CaptureControl::Clock::now());
void set_muted(CaptureControl& c, bool muted, CaptureControl::Clock::time_point at = CaptureControl::Clock::now());

struct AudioCapture {
  std::filesystem::path pcm_path;
  std::shared_ptr<CaptureControl> control;
  std::thread thread;
  platform::PcmFormat format;

  AudioCapture() = default;
  AudioCapture(AudioCapture&&) = default;
  AudioCapture& operator=(AudioCapture&&) = default;
  // A capture dropped without its stop (the program ending mid-recording) still ends its
  // thread rather than leaving it running.
  ~AudioCapture();
};

using StreamOpener = std::function<Result<std::unique_ptr<platform::AudioStream>>()>;

inline constexpr std::chrono::milliseconds kStartWait{3000};
// How long sound is held back before it is written, so that a change learnt late still meets
// the sound of its own moment (the recorder learns where a stretch of picture ends only once
// its encoder has finished it).
inline constexpr std::chrono::milliseconds kHold{10000};

// The time the capture places its sound and the recorder's changes in; tests give their own.
using CaptureClock = std::function<CaptureControl::Clock::time_point()>;

// Starts the thread and waits for its report at most `start_wait`: the stream is open and
// the PCM file created, or why not ("音频设备错误: {}", "音频采集初始化超时").
// A capture started paused drops what it hears until it is resumed (the recorder resumes it
// when the video's first frame is in, so that picture and sound begin together).
Result<AudioCapture> start_capture(StreamOpener open, const std::filesystem::path& pcm_path, bool paused = false,
                                   std::chrono::milliseconds start_wait = kStartWait,
                                   CaptureClock clock = [] { return CaptureControl::Clock::now(); },
                                   std::chrono::milliseconds hold = kHold);

// The same on the system's sound devices.
Result<AudioCapture> start_capture(const std::string& device_id, bool loopback, const std::filesystem::path& pcm_path,
                                   bool paused = false);

struct StoppedCapture {
  std::filesystem::path pcm_path;
  platform::PcmFormat format;
};

// Tells the thread to stop, waits for it to flush and end, and hands back the file.
StoppedCapture stop_capture(AudioCapture capture);

}  // namespace audio
