#include "audio/capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "support/temp_home.h"

namespace audio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr platform::PcmFormat kFormat{48000, 2, 32, true};
constexpr size_t kChunk = 480 * 8;  // 10 ms

// A device on the wall clock: chunk k (of one non-zero byte value) is there 10 ms × (k + 1)
// after the stream opened; a read waits for it or, on a busy machine that woke the reader
// late, returns it at once. A fake that slept 10 ms a read would run slow under load, as no
// device does, and the capture's clock of the sound would fall behind the test's changes.
struct Device {
  std::atomic<int> reads{0};
  std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
  // The chunk the device is delivering now.
  int due() const { return static_cast<int>((std::chrono::steady_clock::now() - opened) / 10ms); }
};

class FakeStream : public platform::AudioStream {
 public:
  explicit FakeStream(std::shared_ptr<Device> device) : device_(std::move(device)) {}
  platform::PcmFormat format() const override { return kFormat; }
  Status read(std::span<std::byte> buf) override {
    std::this_thread::sleep_until(device_->opened + 10ms * (device_->reads.load() + 1));
    std::fill(buf.begin(), buf.end(), std::byte{7});
    ++device_->reads;
    return kOk;
  }

 private:
  std::shared_ptr<Device> device_;
};

void wait_reads(const std::atomic<int>& reads, int at_least) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (reads.load() < at_least && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_GE(reads.load(), at_least);
}

StreamOpener opener_of(std::shared_ptr<Device> device) {
  return [device]() -> Result<std::unique_ptr<platform::AudioStream>> {
    return std::unique_ptr<platform::AudioStream>(std::make_unique<FakeStream>(device));
  };
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Capture, PausedChunksAreDroppedAndMutedOnesWrittenAsSilence) {
  TempHome home;
  auto device = std::make_shared<Device>();
  const auto& reads = device->reads;
  const fs::path pcm = home.root() / "spk.pcm";
  auto cap = start_capture(opener_of(device), pcm);
  ASSERT_TRUE(cap) << cap.error();
  EXPECT_EQ(cap->format.sample_rate, 48000u);
  wait_reads(reads, 5);
  set_paused(*cap->control, true);
  // Waits go by the device's chunks of the moment of each change, however far the reader lags.
  wait_reads(reads, device->due() + 20);
  set_paused(*cap->control, false);
  set_muted(*cap->control, true);
  wait_reads(reads, device->due() + 6);
  auto stopped = stop_capture(std::move(*cap));
  const std::string bytes = read_all(stopped.pcm_path);
  ASSERT_EQ(bytes.size() % kChunk, 0u);
  size_t sound = 0, silence = 0;
  for (size_t i = 0; i < bytes.size(); i += kChunk) {
    if (bytes[i] == 7) ++sound;
    else if (bytes[i] == 0) ++silence;
  }
  // Sound then silence, never sound after the mute, and the pause left out.
  EXPECT_GE(sound, 4u);
  EXPECT_GE(silence, 4u);
  EXPECT_EQ(bytes[bytes.size() - 1], 0);
  EXPECT_LT(sound + silence, static_cast<size_t>(reads.load() - 18));
}

// A device on a clock of the test's own: chunk k (numbered 1 + k in its bytes) is there at
// 10 ms × (k + 1); the reader takes it then or, after a stall, at once. Reads after the first
// wait for the test to open the gate, and a hook runs on each, so the test knows which chunk
// a change met.
class PacedStream : public platform::AudioStream {
 public:
  struct Shared {
    std::atomic<bool> gate{false};
    std::atomic<int> reads{0};
    std::atomic<int64_t> now_us{0};
    std::function<void(int)> on_read;  // set before the gate opens
    std::map<int, int64_t> stalls_us;  // the reader wakes this much late before that read
  };
  explicit PacedStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  platform::PcmFormat format() const override { return kFormat; }
  Status read(std::span<std::byte> buf) override {
    const int index = shared_->reads.load();
    while (index > 0 && !shared_->gate.load()) std::this_thread::sleep_for(1ms);
    if (index > 0) shared_->on_read(index);
    int64_t now = shared_->now_us.load();
    if (auto it = shared_->stalls_us.find(index); it != shared_->stalls_us.end()) now += it->second;
    shared_->now_us = std::max<int64_t>(now, 10000 * (index + 1));
    std::fill(buf.begin(), buf.end(), std::byte(1 + index % 200));
    ++shared_->reads;
    return kOk;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// The file's chunk values after a run where changes are seen some reads after the moment
// they were asked for, with sound held back for `hold`.
std::vector<int> run_late_changes(std::chrono::milliseconds hold) {
  TempHome home;
  auto shared = std::make_shared<PacedStream::Shared>();
  const auto base = std::chrono::steady_clock::time_point(std::chrono::hours(1000));
  const auto chunk_at = [base](int k) { return base + std::chrono::milliseconds(10 * k); };
  auto cap = start_capture([shared]() -> Result<std::unique_ptr<platform::AudioStream>> {
    return std::unique_ptr<platform::AudioStream>(std::make_unique<PacedStream>(shared));
  }, home.root() / "spk.pcm", true, kStartWait, [shared, base] {
    return base + std::chrono::microseconds(shared->now_us.load());
  }, hold);
  if (!cap) {
    ADD_FAILURE() << cap.error();
    return {};
  }
  auto control = cap->control;
  // Started paused, and resumed (seen with chunk 1) 100 ms before the device's first chunk:
  // silence up to chunk 0 keeps the sound in step with the picture that started then.
  shared->stalls_us[20] = 200000;  // the reader falls 20 chunks behind and catches up
  shared->on_read = [control, chunk_at](int index) {
    if (index == 1) set_paused(*control, false, chunk_at(-10));
    if (index == 5) set_muted(*control, true, chunk_at(12));    // seen early: waits for its chunk
    if (index == 18) set_muted(*control, false, chunk_at(25));
    if (index == 30) set_paused(*control, true, chunk_at(27));  // seen three chunks late
    if (index == 33) set_paused(*control, false, chunk_at(35));
  };
  shared->gate = true;
  wait_reads(shared->reads, 60);
  const std::string bytes = read_all(stop_capture(std::move(*cap)).pcm_path);
  EXPECT_EQ(bytes.size() % kChunk, 0u);
  std::vector<int> file;
  for (size_t i = 0; i < bytes.size(); i += kChunk) file.push_back(static_cast<unsigned char>(bytes[i]));
  return file;
}

TEST(Capture, ChangesMeetTheSoundOfTheMomentTheyWereAskedFor) {
  const std::vector<int> file = run_late_changes(kHold);
  ASSERT_GE(file.size(), 40u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(file[i], 0) << i;
  for (int k = 0; k < 12; ++k) EXPECT_EQ(file[10 + k], 1 + k) << k;
  for (int k = 12; k < 25; ++k) EXPECT_EQ(file[10 + k], 0) << k;
  for (int k = 25; k < 27; ++k) EXPECT_EQ(file[10 + k], 1 + k) << k;
  // Chunks 27 to 34 fell in the pause and are left out, though the pause was seen late.
  EXPECT_EQ(file[37], 36);
  EXPECT_EQ(file[38], 37);
}

TEST(Capture, AChangeOlderThanTheHeldSoundHoldsFromTheNextChunk) {
  // Held for 50 ms only: chunks 27 to 29 were written before the pause was seen.
  const std::vector<int> file = run_late_changes(std::chrono::milliseconds(50));
  ASSERT_GE(file.size(), 42u);
  for (int k = 25; k < 30; ++k) EXPECT_EQ(file[10 + k], 1 + k) << k;
  EXPECT_EQ(file[40], 36);
  EXPECT_EQ(file[41], 37);
}

TEST(Capture, AFailedDeviceIsReportedAndASilentOneTimesOut) {
  TempHome home;
  auto failed = start_capture([]() -> Result<std::unique_ptr<platform::AudioStream>> { return Error{"no such device"}; },
                              home.root() / "mic.pcm");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "音频设备错误: no such device");
  EXPECT_FALSE(fs::exists(home.root() / "mic.pcm"));

  auto hung = start_capture([]() -> Result<std::unique_ptr<platform::AudioStream>> {
    std::this_thread::sleep_for(600ms);
    return Error{"late"};
  }, home.root() / "late.pcm", false, 100ms);
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error(), "音频采集初始化超时");
  std::this_thread::sleep_for(700ms);  // lets the abandoned opener end before the folder goes
}

TEST(Capture, AnExistingFileIsNeverOverwritten) {
  TempHome home;
  const fs::path pcm = home.root() / "taken.pcm";
  std::ofstream(pcm) << "mine";
  auto cap = start_capture(opener_of(std::make_shared<Device>()), pcm);
  ASSERT_FALSE(cap);
  EXPECT_EQ(read_all(pcm), "mine");
}

// A device that stops delivering after a few chunks (a suspended output, a stalled sound
// server): its read returns only when the test lets it.
class StallingStream : public platform::AudioStream {
 public:
  struct Shared {
    std::atomic<int> reads{0};
    std::atomic<bool> released{false};
  };
  explicit StallingStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  platform::PcmFormat format() const override { return kFormat; }
  Status read(std::span<std::byte> buf) override {
    if (shared_->reads.load() >= 3) {
      while (!shared_->released.load()) std::this_thread::sleep_for(1ms);
    }
    std::fill(buf.begin(), buf.end(), std::byte{9});
    ++shared_->reads;
    return kOk;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

TEST(Capture, AStopEndsTheCaptureWhileTheDeviceDeliversNothing) {
  TempHome home;
  auto shared = std::make_shared<StallingStream::Shared>();
  auto cap = start_capture([shared]() -> Result<std::unique_ptr<platform::AudioStream>> {
    return std::unique_ptr<platform::AudioStream>(std::make_unique<StallingStream>(shared));
  }, home.root() / "spk.pcm");
  ASSERT_TRUE(cap) << cap.error();
  wait_reads(shared->reads, 3);
  // The stop returns though the device's read never does; a deadline far beyond any machine's
  // delay tells a stop that waits for the device.
  auto stopping = std::async(std::launch::async, [c = std::move(*cap)]() mutable { return stop_capture(std::move(c)); });
  const bool ended = stopping.wait_for(20s) == std::future_status::ready;
  shared->released = true;  // the reader's read returns, and it ends
  ASSERT_TRUE(ended);
  // The sound read before the stall is in the file.
  EXPECT_EQ(read_all(stopping.get().pcm_path), std::string(3 * kChunk, '\x09'));
}

}  // namespace
}  // namespace audio
