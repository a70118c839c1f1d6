#include "audio/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/fs.h"

namespace audio {
namespace {

using Clock = CaptureControl::Clock;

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

// The device's reads, made on a thread of their own, one at a time as the capture asks for
// them, each stamped with the moment it returned. A device that stops delivering (an output
// suspended, a sound server stalled) then holds only that thread: the capture still sees its
// stop, finishes its file and ends. The reader keeps the stream until its read returns.
class Reader {
 public:
  struct Chunk {
    std::vector<std::byte> data;
    Clock::time_point at;
  };

  Reader(std::unique_ptr<platform::AudioStream> stream, size_t bytes, CaptureClock clock)
      : shared_(std::make_shared<Shared>()) {
    std::thread([s = shared_, stream = std::move(stream), bytes, clock = std::move(clock)] {
      for (;;) {
        {
          std::unique_lock lock(s->mu);
          s->cv.wait(lock, [&] { return s->wanted || s->gone; });
          if (s->gone) return;
          s->wanted = false;
        }
        Chunk c{std::vector<std::byte>(bytes), {}};
        Status err = stream->read(c.data);
        std::lock_guard lock(s->mu);
        // Once the capture has ended, nothing of its (the clock) is touched again.
        if (s->gone) return;
        if (err) {
          s->error = std::move(err);
        } else {
          c.at = clock();
          s->ready = std::move(c);
        }
        s->cv.notify_all();
        if (s->error) return;
      }
    }).detach();
  }
  ~Reader() {
    std::lock_guard lock(shared_->mu);
    shared_->gone = true;
    shared_->cv.notify_all();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next chunk; nothing once `stop` is set while it is awaited; or the device's error.
  Result<std::optional<Chunk>> next(const std::atomic<bool>& stop) {
    std::unique_lock lock(shared_->mu);
    if (!asked_) {
      shared_->wanted = asked_ = true;
      shared_->cv.notify_all();
    }
    for (;;) {
      if (shared_->ready) {
        asked_ = false;
        std::optional<Chunk> c = std::move(shared_->ready);
        shared_->ready.reset();
        return c;
      }
      if (shared_->error) return Error{*shared_->error};
      if (stop.load()) return std::optional<Chunk>();
      shared_->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
  }

 private:
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool wanted = false;
    std::optional<Chunk> ready;
    std::optional<std::string> error;
    bool gone = false;
  };
  std::shared_ptr<Shared> shared_;
  bool asked_ = false;  // a read is under way for this side
};

void capture_thread(StreamOpener open, std::filesystem::path pcm_path, std::shared_ptr<CaptureControl> control,
                    std::shared_ptr<Report> report, CaptureClock clock, std::chrono::milliseconds hold) {
  // As started: the starter may change them as soon as it has the report.
  bool asked_paused = control->paused.load();
  bool asked_muted = control->muted.load();
  auto stream = open();
  if (!stream) {
    report->send(Error{"音频设备错误: " + stream.error()});
    return;
  }
  const platform::PcmFormat format = (*stream)->format();
  // 10 ms per read, so a pause or mute takes effect within one of them.
  const size_t chunk_frames = format.sample_rate / 100;
  Reader reader(std::move(*stream), chunk_frames * format.frame_bytes(), clock);
  // Started only once sound comes: a sound server can take a second after opening a capture
  // before it delivers, and the picture started meanwhile would have no sound.
  auto first = reader.next(control->stop);
  if (!first) {
    report->send(Error{"音频设备错误: " + first.error()});
    return;
  }
  if (!*first || control->stop.load()) return;  // the starter gave up waiting
  Reader::Chunk chunk = std::move(**first);
  bool have_chunk = true;
  // Exclusive: a file already there is never ours to overwrite (the names are reserved by
  // the recorder in its private folder).
  const int fd = ::open(pcm_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    report->send(Error{"音频设备错误: " + platform::errno_text(errno)});
    return;
  }
  report->send(format);
  std::vector<std::byte> pending;
  pending.reserve(8192 + chunk.data.size());
  auto write_pending = [&] {
    (void)write_all(fd, pending.data(), pending.size());  // a lost packet does not end the capture
    pending.clear();
  };
  const auto span_of = [&](uint64_t frames) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / format.sample_rate));
  };
  // When the stream's sound was heard: frame 0 at `origin`. A read returns once its frames
  // are there and never before, so the read that returns earliest for its place tells the
  // time; a late wake-up of this thread only makes one later and is passed over. The estimate
  // creeps forward by 500 ppm so that a device whose clock runs slow is followed.
  std::optional<Clock::time_point> origin;
  Clock::time_point last_read{};
  // A pause or mute is asked for at one moment, but this thread sees it only after its
  // current read, and the recorder may learn the moment only later still (the picture's
  // first and last frames are known once the encoder has told them). The sound is therefore
  // held back for `hold` before it is written, and each change is applied from the sound of
  // the moment it was asked for. Held sound of a pause never reaches the file. A change older
  // than what was already written holds from the next chunk.
  struct Switch {
    Clock::time_point at;
    bool paused;
    bool muted;
  };
  std::deque<Switch> switches;
  struct Held {
    uint64_t position;  // of its first frame in the stream
    std::vector<std::byte> data;
  };
  std::deque<Held> held;
  bool paused = asked_paused;
  bool muted = asked_muted;
  bool written = false;   // anything in the file yet
  uint64_t position = 0;  // frames read from the stream so far
  const auto see_switches = [&] {
    if (const bool p = control->paused.load(), m = control->muted.load(); p != asked_paused || m != asked_muted) {
      asked_paused = p;
      asked_muted = m;
      auto at = Clock::time_point(Clock::duration(control->changed_at.load()));
      if (!switches.empty()) at = std::max(at, switches.back().at);
      switches.push_back({at, p, m});
    }
  };
  const auto commit = [&](const Held& h) {
    const auto chunk_start = *origin + span_of(h.position);
    while (!switches.empty() && switches.front().at <= chunk_start + span_of(chunk_frames / 2)) {
      const Switch s = switches.front();
      switches.pop_front();
      // The sound starts with the picture even where the device delivers its first frame
      // later (a sound server can take a second to start a capture): the gap is silence,
      // rather than all the sound landing that much early against the picture.
      if (!written && paused && !s.paused && s.at < chunk_start) {
        const auto gap = std::min<Clock::duration>(chunk_start - s.at, std::chrono::seconds(5));
        const auto frames = static_cast<uint64_t>(std::chrono::duration<double>(gap).count() * format.sample_rate);
        pending.insert(pending.end(), frames * format.frame_bytes(), std::byte{0});
        written = true;
      }
      paused = s.paused;
      muted = s.muted;
    }
    if (paused) return;
    if (muted) {
      pending.insert(pending.end(), h.data.size(), std::byte{0});
    } else {
      pending.insert(pending.end(), h.data.begin(), h.data.end());
    }
    written = true;
    if (pending.size() >= 8192) write_pending();
  };
  while (!control->stop.load()) {
    if (!have_chunk) {
      auto got = reader.next(control->stop);
      if (!got) {
        spdlog::warn("[录屏音频] 采集中断: {}", got.error());
        break;
      }
      if (!*got) break;  // stopped while the device delivered nothing
      chunk = std::move(**got);
    }
    have_chunk = false;
    const auto now = chunk.at;
    const auto earliest = now - span_of(position + chunk_frames);
    if (!origin || earliest < *origin) origin = earliest;
    else *origin += (now - last_read) / 2000;
    last_read = now;
    see_switches();
    held.push_back({position, std::move(chunk.data)});
    position += chunk_frames;
    while (!held.empty() && *origin + span_of(held.front().position) + hold < now) {
      commit(held.front());
      held.pop_front();
    }
  }
  // The changes made up to the stop (the pause at the picture's last frame) still apply.
  see_switches();
  for (const auto& h : held) commit(h);
  if (!pending.empty()) write_pending();
  ::close(fd);
}

}  // namespace

void set_paused(CaptureControl& c, bool paused, CaptureControl::Clock::time_point at) {
  c.changed_at = at.time_since_epoch().count();
  c.paused = paused;
}

void set_muted(CaptureControl& c, bool muted, CaptureControl::Clock::time_point at) {
  c.changed_at = at.time_since_epoch().count();
  c.muted = muted;
}

Result<AudioCapture> start_capture(StreamOpener open, const std::filesystem::path& pcm_path, bool paused,
                                   std::chrono::milliseconds start_wait, CaptureClock clock,
                                   std::chrono::milliseconds hold) {
  auto control = std::make_shared<CaptureControl>();
  control->paused = paused;
  auto report = std::make_shared<Report>();
  std::thread thread(capture_thread, std::move(open), pcm_path, control, report, std::move(clock), hold);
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
