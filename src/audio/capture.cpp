#include "audio/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/fs.h"

namespace audio {
namespace {

struct Report {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Result<platform::PcmFormat>> value;
  void send(Result<platform::PcmFormat> r) {
    std::lock_guard lock(mu);
    if (!value) value = std::move(r);
    cv.notify_all();
  }
};

Status write_all(int fd, const std::byte* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return platform::errno_text(errno);
    data += n;
    size -= static_cast<size_t>(n);
  }
  return kOk;
}

void capture_thread(StreamOpener open, std::filesystem::path pcm_path, std::shared_ptr<CaptureControl> control,
                    std::shared_ptr<Report> report) {
  auto stream = open();
  if (!stream) {
    report->send(Error{"音频设备错误: " + stream.error()});
    return;
  }
  if (control->stop.load()) return;  // the starter gave up waiting
  // Exclusive: a file already there is never ours to overwrite (the names are reserved by
  // the recorder in its private folder).
  const int fd = ::open(pcm_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    report->send(Error{"音频设备错误: " + platform::errno_text(errno)});
    return;
  }
  const platform::PcmFormat format = (*stream)->format();
  report->send(format);
  // 10 ms per read, so a stop, pause or mute takes effect within one of them.
  const size_t chunk_frames = format.sample_rate / 100;
  std::vector<std::byte> chunk(chunk_frames * format.frame_bytes());
  std::vector<std::byte> pending;
  pending.reserve(8192 + chunk.size());
  // A pause or mute is asked for now, but a loaded machine can leave this thread seconds
  // behind the device: what is read next was heard earlier. The change is therefore placed
  // where the sound of this moment will arrive in the stream, so the file keeps step with
  // the picture and a muted span holds nothing heard before or after it.
  struct Switch {
    uint64_t at;  // stream position (frames) from which it holds
    bool paused;
    bool muted;
  };
  std::deque<Switch> switches;
  bool asked_paused = control->paused.load();
  bool asked_muted = control->muted.load();
  bool paused = asked_paused;
  bool muted = asked_muted;
  uint64_t position = 0;  // frames read from the stream so far
  while (!control->stop.load()) {
    if (const bool p = control->paused.load(), m = control->muted.load(); p != asked_paused || m != asked_muted) {
      asked_paused = p;
      asked_muted = m;
      const auto behind = static_cast<uint64_t>((*stream)->backlog().count()) * format.sample_rate / 1000000;
      switches.push_back({position + behind, p, m});
    }
    if (auto err = (*stream)->read(chunk)) {
      spdlog::warn("[录屏音频] 采集中断: {}", *err);
      break;
    }
    while (!switches.empty() && switches.front().at <= position) {
      paused = switches.front().paused;
      muted = switches.front().muted;
      switches.pop_front();
    }
    position += chunk_frames;
    if (paused) continue;
    if (muted) {
      pending.insert(pending.end(), chunk.size(), std::byte{0});
    } else {
      pending.insert(pending.end(), chunk.begin(), chunk.end());
    }
    if (pending.size() >= 8192) {
      (void)write_all(fd, pending.data(), pending.size());  // a lost packet does not end the capture
      pending.clear();
    }
  }
  if (!pending.empty()) (void)write_all(fd, pending.data(), pending.size());
  ::close(fd);
}

}  // namespace

Result<AudioCapture> start_capture(StreamOpener open, const std::filesystem::path& pcm_path, bool paused,
                                   std::chrono::milliseconds start_wait) {
  auto control = std::make_shared<CaptureControl>();
  control->paused = paused;
  auto report = std::make_shared<Report>();
  std::thread thread(capture_thread, std::move(open), pcm_path, control, report);
  std::optional<Result<platform::PcmFormat>> got;
  {
    std::unique_lock lock(report->mu);
    report->cv.wait_for(lock, start_wait, [&] { return report->value.has_value(); });
    got = report->value;
  }
  if (got && *got) {
    AudioCapture cap;
    cap.pcm_path = pcm_path;
    cap.control = control;
    cap.thread = std::move(thread);
    cap.format = **got;
    return cap;
  }
  control->stop = true;
  // A thread still opening its device is left to finish on its own rather than holding up
  // the recording; it sees the stop flag and ends without writing anything.
  if (got) thread.join();
  else thread.detach();
  if (got) return Error{got->error()};
  return Error{"音频采集初始化超时"};
}

Result<AudioCapture> start_capture(const std::string& device_id, bool loopback, const std::filesystem::path& pcm_path,
                                   bool paused) {
  return start_capture([device_id, loopback] { return platform::open_audio_stream(device_id, loopback); }, pcm_path,
                       paused);
}

AudioCapture::~AudioCapture() {
  if (!thread.joinable()) return;
  control->stop = true;
  thread.join();
}

StoppedCapture stop_capture(AudioCapture capture) {
  spdlog::info("[录屏音频] 开始停止采集 pcm_path={}", capture.pcm_path.string());
  capture.control->stop = true;
  if (capture.thread.joinable()) {
    capture.thread.join();
    spdlog::info("[录屏音频] 采集线程已退出");
  }
  return {capture.pcm_path, capture.format};
}

}  // namespace audio
