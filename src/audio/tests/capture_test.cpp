#include "audio/capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "support/temp_home.h"

namespace audio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr platform::PcmFormat kFormat{48000, 2, 32, true};
constexpr size_t kChunk = 480 * 8;  // 10 ms

// Delivers chunks of one non-zero byte value, as a real device paces them, and counts them.
class FakeStream : public platform::AudioStream {
 public:
  explicit FakeStream(std::shared_ptr<std::atomic<int>> reads) : reads_(std::move(reads)) {}
  platform::PcmFormat format() const override { return kFormat; }
  Status read(std::span<std::byte> buf) override {
    std::this_thread::sleep_for(1ms);
    std::fill(buf.begin(), buf.end(), std::byte{7});
    ++*reads_;
    return kOk;
  }

 private:
  std::shared_ptr<std::atomic<int>> reads_;
};

void wait_reads(const std::atomic<int>& reads, int at_least) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (reads.load() < at_least && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_GE(reads.load(), at_least);
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Capture, PausedChunksAreDroppedAndMutedOnesWrittenAsSilence) {
  TempHome home;
  auto reads = std::make_shared<std::atomic<int>>(0);
  const fs::path pcm = home.root() / "spk.pcm";
  auto cap = start_capture([reads]() -> Result<std::unique_ptr<platform::AudioStream>> { return std::unique_ptr<platform::AudioStream>(std::make_unique<FakeStream>(reads)); }, pcm);
  ASSERT_TRUE(cap) << cap.error();
  EXPECT_EQ(cap->format.sample_rate, 48000u);
  wait_reads(*reads, 5);
  cap->control->paused = true;
  const int paused_at = reads->load();
  wait_reads(*reads, paused_at + 20);
  cap->control->paused = false;
  cap->control->muted = true;
  const int muted_at = reads->load();
  wait_reads(*reads, muted_at + 5);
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
  EXPECT_LT(sound + silence, static_cast<size_t>(reads->load() - 18));
}

// Numbers its chunks (byte 1 + index), says it holds five of them back, and runs a hook on
// each read once the test opens its gate, so the test knows which chunk a change met.
class BehindStream : public platform::AudioStream {
 public:
  struct Shared {
    std::atomic<bool> gate{false};
    std::atomic<int> reads{0};
    std::function<void(int)> on_read;  // set before the gate opens
  };
  explicit BehindStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  platform::PcmFormat format() const override { return kFormat; }
  Status read(std::span<std::byte> buf) override {
    while (!shared_->gate.load()) std::this_thread::sleep_for(1ms);
    const int index = shared_->reads.load();
    shared_->on_read(index);
    std::fill(buf.begin(), buf.end(), std::byte(1 + index % 200));
    ++shared_->reads;
    return kOk;
  }
  std::chrono::microseconds backlog() override { return 50ms; }

 private:
  std::shared_ptr<Shared> shared_;
};

TEST(Capture, AChangeMeetsTheSoundOfItsMomentNotWhatWasStillHeldBack) {
  TempHome home;
  auto shared = std::make_shared<BehindStream::Shared>();
  auto cap = start_capture([shared]() -> Result<std::unique_ptr<platform::AudioStream>> {
    return std::unique_ptr<platform::AudioStream>(std::make_unique<BehindStream>(shared));
  }, home.root() / "spk.pcm");
  ASSERT_TRUE(cap) << cap.error();
  auto control = cap->control;
  // Asked during chunk 9, seen before chunk 10 is read, five chunks behind: from chunk 15.
  shared->on_read = [control](int index) {
    if (index == 9) control->muted = true;
    if (index == 29) control->muted = false;
    if (index == 39) control->paused = true;
    if (index == 44) control->paused = false;
  };
  shared->gate = true;
  wait_reads(shared->reads, 60);
  const std::string bytes = read_all(stop_capture(std::move(*cap)).pcm_path);
  ASSERT_EQ(bytes.size() % kChunk, 0u);
  std::vector<int> chunks;
  for (size_t i = 0; i < bytes.size(); i += kChunk) chunks.push_back(static_cast<unsigned char>(bytes[i]));
  ASSERT_GE(chunks.size(), 52u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(chunks[i], 1 + i) << i;
  for (int i = 15; i < 35; ++i) EXPECT_EQ(chunks[i], 0) << i;
  for (int i = 35; i < 45; ++i) EXPECT_EQ(chunks[i], 1 + i) << i;
  // Chunks 45 to 49 fell in the pause and are left out.
  EXPECT_EQ(chunks[45], 51);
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
  auto reads = std::make_shared<std::atomic<int>>(0);
  auto cap = start_capture([reads]() -> Result<std::unique_ptr<platform::AudioStream>> { return std::unique_ptr<platform::AudioStream>(std::make_unique<FakeStream>(reads)); }, pcm);
  ASSERT_FALSE(cap);
  EXPECT_EQ(read_all(pcm), "mine");
}

}  // namespace
}  // namespace audio
