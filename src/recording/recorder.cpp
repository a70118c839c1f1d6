#include "recording/recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "audio/capture.h"
#include "events/events.h"
#include "platform/child_process.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/screen_capture.h"
#include "recording/encoder_log.h"
#include "recording/finish_args.h"
#include "recording/probes.h"
#include "recording/programs.h"
#include "recording/playable.h"
#include "recording/reports.h"

namespace recording {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long an encoder may take to show its first frame before it counts as running anyway
// (a loaded machine), and how long it may take to finish its file once asked to.
constexpr auto kFirstFrameWait = 10s;
constexpr auto kFinishWait = 60s;
constexpr auto kInterruptWait = 10s;
// How often a running encoder is looked at for an end nobody asked for.
constexpr auto kWatchEvery = 200ms;
// Once the program's exit has stopped the making of a file, how long it waits for the making
// to give up and clear its partial file.
constexpr auto kExitStopWait = 2s;

struct Stretch {
  fs::path video;
  fs::path log;
  Clock::time_point first_frame;  // when its first frame was grabbed (or its encoder started)
};

struct ActiveRecording {
  Plan plan;
  std::string encoder;
  fs::path ffmpeg;
  fs::path dir;
  std::string stem;  // the number shared by all files of this recording
  std::vector<Stretch> stretches;
  std::optional<platform::LongChild> child;  // the running stretch's encoder; none while paused
  fs::path out_path;
  std::optional<audio::AudioCapture> mic;
  std::optional<audio::AudioCapture> speaker;
  Clock::time_point started;
  Clock::duration paused_total{};
  std::optional<Clock::time_point> paused_since;
  nlohmann::json media_props;  // the start's part of the usage record
  std::string fail_stage;      // the end's step that failed: "gif_transcode" or "mux"; empty for the rest
  std::string encoder_failure;  // the last words of the first stretch's encoder that failed its file
  std::optional<uint64_t> transcode_ms;
  uint64_t serial = 0;     // tells this recording from the next one
  std::jthread watcher;    // looks for an encoder that ends on its own; stopped with the recording
};

// A stopped recording whose file is still being made (the encoder's end, joining, GIF pass,
// mux): the files that may hold it, named at the exit when the making is cut short, and the
// making's own output, partial until it is given the final name.
struct Finishing {
  std::vector<fs::path> files;
  fs::path partial;
};

struct Recorder {
  std::mutex mu;
  // Only the watcher's stop wakes it early. It outlives `active`, whose watcher is stopped
  // and joined when the recording goes.
  std::condition_variable_any watch_wake;
  std::optional<ActiveRecording> active;
  std::list<Finishing> finishing;
  std::condition_variable finishing_ended;
  std::atomic<bool> stop_finishing{false};  // set by the exit: the passes under way are ended
  uint64_t started = 0;                     // recordings started, for their serials
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

std::string display_name() {
  const char* d = std::getenv("DISPLAY");
  return d && *d ? d : ":0";
}

uint64_t size_of(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// The last lines of an encoder's log; all of it with `lines` 0.
std::string log_tail(const fs::path& log, size_t lines = 4) {
  auto text = platform::read_file(log);
  if (!text) return {};
  return lines == 0 ? *text : last_lines(*text, lines);
}

// Claims the recording's names in the private folder: the video log is created exclusively,
// so two recordings (or two programs) never share a file.
Result<std::string> reserve_stem(const fs::path& dir, const std::string& final_ext) {
  const auto now = static_cast<long long>(std::max<std::time_t>(0, std::time(nullptr)));
  for (int n = 0; n < 1000; ++n) {
    const std::string stem = n == 0 ? std::to_string(now) : fmt::format("{}-{}", now, n);
    std::error_code ec;
    if (fs::exists(dir / fmt::format("Vantrix-{}.{}", stem, final_ext), ec)) continue;
    const fs::path log = dir / fmt::format("Vantrix-rec-{}-video.log", stem);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      return stem;
    }
    if (errno != EEXIST) return Error{platform::errno_text(errno)};
  }
  return Error{"临时文件名已用尽"};
}

// The end's own files: the stretches joined into one, and the output of the last pass, which
// gets the final name only once it is whole.
fs::path joined_name(const ActiveRecording& r) {
  return r.dir / fmt::format("Vantrix-rec-{}-joined.{}", r.stem, r.plan.container);
}
fs::path partial_name(const ActiveRecording& r) {
  return r.dir / fmt::format("Vantrix-rec-{}-out.{}", r.stem, r.plan.final_ext);
}

Stretch stretch_names(const ActiveRecording& r, size_t k) {
  if (k == 0) {
    return {r.dir / fmt::format("Vantrix-rec-{}.{}", r.stem, r.plan.container),
            r.dir / fmt::format("Vantrix-rec-{}-video.log", r.stem), {}};
  }
  return {r.dir / fmt::format("Vantrix-rec-{}-part{}.{}", r.stem, k, r.plan.container),
          r.dir / fmt::format("Vantrix-rec-{}-video-{}.log", r.stem, k), {}};
}

void set_audio_paused(ActiveRecording& r, bool paused, Clock::time_point at) {
  if (r.mic) audio::set_paused(*r.mic->control, paused, at);
  if (r.speaker) audio::set_paused(*r.speaker->control, paused, at);
}

// The moment the stretch's first frame was grabbed, as its encoder logged it; the encoder's
// start when the log does not tell.
Clock::time_point first_grab(const std::string& log, Clock::time_point spawned) {
  const auto start = grab_start(log);
  if (!start) return spawned;
  const auto at = steady_of(*start, Clock::now(), std::chrono::system_clock::now());
  return std::clamp(at, spawned, Clock::now());
}

// Starts the next stretch's encoder and waits for its first output. An encoder that ends
// meanwhile is a failed start with its own last words.
Status start_stretch(ActiveRecording& r) {
  Stretch s = stretch_names(r, r.stretches.size());
  remove_quietly(s.video);
  platform::LongChildRun run{r.ffmpeg, encoder_args(r.plan, r.encoder, display_name(), s.video.string()), s.log};
  const Clock::time_point spawned = Clock::now();
  auto child = platform::LongChild::start(run);
  if (!child) return "启动 ffmpeg 失败: " + child.error();
  const auto deadline = Clock::now() + kFirstFrameWait;
  std::string log;
  for (;;) {
    if (auto code = child->poll()) {
      std::string why = log_tail(s.log);
      if (why.empty()) why = fmt::format("ffmpeg 退出码 {}", *code);
      return "启动 ffmpeg 失败: " + why;
    }
    // The encoder names its output once its first frame has gone in; the file itself may
    // still sit in the encoder's write buffer.
    log = log_tail(s.log, 0);
    if (size_of(s.video) > 0 || log.find("Output #0") != std::string::npos) break;
    if (Clock::now() >= deadline) {
      spdlog::warn("[录屏] ffmpeg {} 秒内未写出首帧，仍按已启动处理", std::chrono::seconds(kFirstFrameWait).count());
      break;
    }
    ::usleep(10000);
  }
  // The sound of the stretch starts with its first frame: the captures hold back what they
  // hear long enough for this moment, learnt only now, to meet its own sound.
  s.first_frame = first_grab(log, spawned);
  set_audio_paused(r, false, s.first_frame);
  r.stretches.push_back(s);
  r.child = std::move(*child);
  return kOk;
}

// Asks the running encoder to finish its file ("q" on its input, then an interrupt, then a
// kill), ends the sound where the stretch's picture ends, notes an encoder that failed its
// file, and forgets a stretch that holds nothing.
void end_stretch(ActiveRecording& r, std::chrono::milliseconds finish_wait = kFinishWait) {
  if (!r.child) return;
  platform::LongChild& c = *r.child;
  const Clock::time_point asked = Clock::now();
  // An encoder that ended before it was asked to stopped grabbing on its own (the recorded
  // area left the screen, a crash): its file ends there, whatever its exit code says.
  const bool ended_unasked = c.poll().has_value();
  c.send("q");
  std::optional<int> code = c.wait_for(finish_wait);
  // After "q" the encoder exits with 0 once its file is whole; after our interrupt (255) or
  // kill its code tells of our signal, not of its file.
  const bool signalled = !code;
  if (signalled) {
    spdlog::warn("[录屏] ffmpeg 未在 {} 毫秒内结束，发送中断", finish_wait.count());
    c.interrupt();
    code = c.wait_for(kInterruptWait);
    if (!code) code = c.kill();
  }
  r.child.reset();
  // The picture ends after as many frames as the encoder wrote from its first one, which may
  // be a little before or after the "q": the sound ends there too, so that stretches of
  // sound and picture join alike.
  Clock::time_point end = asked;
  if (!r.stretches.empty()) {
    const Stretch& s = r.stretches.back();
    const std::string log = log_tail(s.log, 0);
    if (auto frames = frames_written(log)) {
      const auto span = std::chrono::duration<double>(double(*frames) / r.plan.rate);
      end = std::min(Clock::now(), s.first_frame + std::chrono::duration_cast<Clock::duration>(span));
    }
    // A file the encoder could not write to its end (a full disk) may still play, cut short
    // where the writing stopped: the stop must not answer it as the recording.
    if (r.encoder_failure.empty() && (ended_unasked || (!signalled && *code != 0) || file_left_unfinished(log))) {
      r.encoder_failure = failure_lines(log, 4);
      if (r.encoder_failure.empty()) r.encoder_failure = fmt::format("ffmpeg 退出码 {}", *code);
      if (ended_unasked) spdlog::error("[录屏] ffmpeg 录制中自行退出: 退出码={} {}", *code, r.encoder_failure);
      else spdlog::error("[录屏] ffmpeg 未能写完录像: 退出码={} {}", *code, r.encoder_failure);
    }
  }
  set_audio_paused(r, true, end);
  if (!r.stretches.empty() && size_of(r.stretches.back().video) == 0) {
    remove_quietly(r.stretches.back().video);
    r.stretches.pop_back();
  }
}

// Looks at the running encoder of one recording until the recording ends. An encoder that
// ends while nobody asked it to ends its stretch as failed at once, and the pages are told,
// so that the recording ends and says why instead of counting on over a file that stopped.
void watch_encoder(std::stop_token stop, uint64_t serial) {
  Recorder& rec = recorder();
  std::unique_lock lock(rec.mu);
  for (;;) {
    rec.watch_wake.wait_for(lock, stop, kWatchEvery, [] { return false; });
    if (stop.stop_requested() || !rec.active || rec.active->serial != serial) return;
    ActiveRecording& r = *rec.active;
    if (!r.child || !r.child->poll()) continue;
    end_stretch(r);
    const std::string reason = r.encoder_failure;
    lock.unlock();
    events::emit_all(kEncoderEndedEvent, {{"reason", reason}});
    lock.lock();
  }
}

Result<bool> run_step(const fs::path& ffmpeg, std::vector<std::string> args, std::chrono::milliseconds limit,
                      std::string& err_lines) {
  platform::ChildRun run;
  run.program = ffmpeg;
  run.args = std::move(args);
  run.limit = limit;
  run.stop = &recorder().stop_finishing;
  auto r = platform::run_child(run);
  if (!r) return Error{r.error()};
  err_lines = r->stopped     ? std::string("程序退出，已停止")
              : r->timed_out ? fmt::format("超过 {} 秒未完成", limit.count() / 1000)
                             : last_lines(r->err, 4);
  return r->exit_code == 0 && !r->timed_out && !r->stopped;
}

std::string kept_text(const std::vector<fs::path>& files) {
  std::string out;
  for (const auto& f : files) {
    if (size_of(f) == 0) continue;
    if (!out.empty()) out += ", ";
    out += f.string();
  }
  return out.empty() ? "" : "；录制内容保留在: " + out;
}

// Gives a whole file the final name, which until then holds nothing: a pass cut short (the
// program's exit) never leaves a file there that cannot be played.
Status publish(const fs::path& made, const fs::path& final_path) {
  std::error_code ec;
  fs::rename(made, final_path, ec);
  if (ec) return "录制保存失败: " + ec.message();
  return kOk;
}

Result<std::string> finish(ActiveRecording& r, std::chrono::seconds duration) {
  std::vector<AudioTrack> tracks;
  std::vector<fs::path> pcm_files;
  for (auto* cap : {&r.mic, &r.speaker}) {
    if (!*cap) continue;
    auto stopped = audio::stop_capture(std::move(**cap));
    cap->reset();
    pcm_files.push_back(stopped.pcm_path);
    if (size_of(stopped.pcm_path) > 0) tracks.push_back({stopped.pcm_path, stopped.format});
  }
  if (!r.encoder_failure.empty()) {
    std::vector<fs::path> kept;
    for (const auto& s : r.stretches) kept.push_back(s.video);
    kept.insert(kept.end(), pcm_files.begin(), pcm_files.end());
    return Error{"录制失败: " + r.encoder_failure + kept_text(kept)};
  }
  if (r.stretches.empty()) {
    for (const auto& p : pcm_files) remove_quietly(p);
    return Error{"录制失败: ffmpeg 未写出任何画面"};
  }
  const bool mp4 = r.plan.container == "mp4";
  const auto step_limit = std::chrono::milliseconds(120s + duration * 10);

  // One file of all stretches.
  fs::path video = r.stretches.front().video;
  if (r.stretches.size() > 1) {
    std::vector<fs::path> parts;
    for (const auto& s : r.stretches) parts.push_back(s.video);
    const fs::path list = r.dir / fmt::format("Vantrix-rec-{}-parts.txt", r.stem);
    const fs::path joined = joined_name(r);
    std::string lines;
    Result<bool> ok = Error{""};
    if (auto err = platform::write_file_atomic(list, concat_list(parts))) ok = Error{*err};
    else ok = run_step(r.ffmpeg, concat_args(list, joined, mp4), step_limit, lines);
    remove_quietly(list);
    if (!ok || !*ok) {
      // The stretches hold the recording; a joined file cut short holds nothing more.
      remove_quietly(joined);
      parts.insert(parts.end(), pcm_files.begin(), pcm_files.end());
      r.fail_stage = "mux";
      return Error{"合成失败: " + (ok ? lines : ok.error()) + kept_text(parts)};
    }
    for (const auto& p : parts) remove_quietly(p);
    video = joined;
  }

  if (r.plan.gif) {
    for (const auto& p : pcm_files) remove_quietly(p);
    std::string lines;
    const auto pass_start = Clock::now();
    const fs::path made = partial_name(r);
    auto ok = run_step(r.ffmpeg, gif_args(video, r.plan.gif_fps, made), step_limit, lines);
    if (!ok || !*ok) {
      remove_quietly(made);
      r.fail_stage = "gif_transcode";
      return Error{"GIF 转码失败: " + (ok ? lines : ok.error()) + kept_text({video})};
    }
    r.transcode_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pass_start).count();
    if (auto err = publish(made, r.out_path)) return Error{*err + kept_text({made, video})};
    remove_quietly(video);
  } else if (tracks.empty()) {
    if (auto err = publish(video, r.out_path)) return Error{*err + kept_text({video})};
    for (const auto& p : pcm_files) remove_quietly(p);
  } else {
    // The files that hold the recording while it is not whole: these and the sound.
    const auto and_sound = [&](std::vector<fs::path> files) {
      files.insert(files.end(), pcm_files.begin(), pcm_files.end());
      return files;
    };
    std::string lines;
    const fs::path made = partial_name(r);
    auto ok = run_step(r.ffmpeg, mux_args(video, tracks, mp4, made), step_limit, lines);
    if (!ok || (!*ok && recorder().stop_finishing.load())) {
      // Not started, or stopped by the exit: the picture and the sound stay as recorded.
      remove_quietly(made);
      r.fail_stage = "mux";
      return Error{"合成失败: " + (ok ? lines : ok.error()) + kept_text(and_sound({video}))};
    }
    if (!*ok) {
      // The picture is kept as a silent video; the captured sound stays beside it.
      spdlog::warn("[录屏] 音视频合成失败，降级保存无声视频。ffmpeg: {} 音频保留在: {}", lines, kept_text(pcm_files));
      remove_quietly(made);
      if (auto err = publish(video, r.out_path)) {
        r.fail_stage = "mux";
        return Error{*err + "（音频合成亦失败）" + kept_text(and_sound({video}))};
      }
    } else {
      if (auto err = publish(made, r.out_path)) return Error{*err + kept_text(and_sound({made, video}))};
      remove_quietly(video);
      for (const auto& p : pcm_files) remove_quietly(p);
    }
  }
  if (auto err = check_playable(r.out_path)) {
    return Error{"录制文件无法播放: " + *err + kept_text({r.out_path})};
  }
  return r.out_path.string();
}

// The files that may hold a recording while its end runs, and where its end writes.
Finishing finishing_of(const ActiveRecording& r) {
  Finishing f;
  for (const auto& s : r.stretches) f.files.push_back(s.video);
  f.files.push_back(joined_name(r));
  for (const auto* cap : {&r.mic, &r.speaker}) {
    if (*cap) f.files.push_back((*cap)->pcm_path);
  }
  f.files.push_back(r.out_path);
  f.partial = partial_name(r);
  return f;
}

// Holds a stopped recording's place among those whose file is being made, for as long as
// the stop runs, so that the exit knows to wait for it.
struct FinishingMark {
  std::list<Finishing>::iterator at;
  bool held = false;
  ~FinishingMark() {
    if (!held) return;
    Recorder& rec = recorder();
    {
      std::lock_guard lock(rec.mu);
      rec.finishing.erase(at);
    }
    rec.finishing_ended.notify_all();
  }
};

// The exit's part for stopped recordings whose file is still being made: it waits for them
// at most `wait`, then ends their passes; either way the log names where each recording
// now is, since no page is left to take the finished file away.
void end_finishing_at_exit(std::chrono::milliseconds wait) {
  Recorder& rec = recorder();
  std::unique_lock lock(rec.mu);
  if (rec.finishing.empty()) return;
  std::vector<fs::path> files, partial;
  for (const auto& f : rec.finishing) {
    files.insert(files.end(), f.files.begin(), f.files.end());
    partial.push_back(f.partial);
  }
  spdlog::info("[录屏] 程序退出时录像仍在生成，等待其完成（最多 {} 毫秒）", wait.count());
  const auto none_left = [&] { return rec.finishing.empty(); };
  if (rec.finishing_ended.wait_for(lock, wait, none_left)) {
    lock.unlock();
    spdlog::warn("[录屏] 程序退出时录像仍在生成，已等到生成结束{}", kept_text(files));
    return;
  }
  rec.stop_finishing = true;
  const bool stopped = rec.finishing_ended.wait_for(lock, kExitStopWait, none_left);
  // With nothing left finishing, whatever runs after makes its files again.
  if (stopped) rec.stop_finishing = false;
  lock.unlock();
  // A pass that never came back still may not leave its partial output behind.
  if (!stopped) {
    for (const auto& p : partial) remove_quietly(p);
  }
  spdlog::warn("[录屏] 程序退出时录像仍在生成，已停止生成{}", kept_text(files));
}

}  // namespace

Result<std::string> start_record(const StartRequest& request) {
  Recorder& rec = recorder();
  std::lock_guard lock(rec.mu);
  if (rec.active) return Error{"已有录制进行中"};
  auto ff = ffmpeg_path();
  if (!ff) return Error{"未找到内置 ffmpeg"};
  auto dir = platform::private_temp_dir();
  if (!dir) return Error{"启动 ffmpeg 失败: " + dir.error()};

  ActiveRecording r;
  r.plan = plan_recording(request);
  if (!r.plan.area) {
    if (auto screen = platform::open_screen_capture()) {
      if (auto desk = screen->virtual_desktop()) r.plan.screen = Area{desk->x, desk->y, desk->width, desk->height};
    }
  }
  r.ffmpeg = *ff;
  r.dir = *dir;
  r.encoder = r.plan.webm ? "libvpx-vp9" : encoder_choice(*ff);
  auto stem = reserve_stem(r.dir, r.plan.final_ext);
  if (!stem) return Error{"启动 ffmpeg 失败: " + stem.error()};
  r.stem = *stem;
  r.out_path = r.dir / fmt::format("Vantrix-{}.{}", r.stem, r.plan.final_ext);

  // The sound sources are opened first, deaf until the encoder starts, so that both begin
  // together however long a device takes to open.
  if (r.plan.mic) {
    auto cap = audio::start_capture(request.mic_id, false, r.dir / fmt::format("Vantrix-rec-{}-mic.pcm", r.stem), true);
    if (cap) r.mic = std::move(*cap);
    else spdlog::warn("[录屏] 麦克风采集启动失败: {}", cap.error());
  }
  if (r.plan.spk) {
    auto cap = audio::start_capture(request.spk_id, true, r.dir / fmt::format("Vantrix-rec-{}-spk.pcm", r.stem), true);
    if (cap) r.speaker = std::move(*cap);
    else spdlog::warn("[录屏] 系统声音采集启动失败: {}", cap.error());
  }
  if (auto err = start_stretch(r)) {
    spdlog::error("[录屏] ffmpeg启动失败: 错误={} 编码器={} 后端=x11grab fps={} 质量={} 格式={}", *err, r.encoder,
                  r.plan.rate, r.plan.quality, r.plan.final_ext);
    for (auto* cap : {&r.mic, &r.speaker}) {
      if (*cap) remove_quietly(audio::stop_capture(std::move(**cap)).pcm_path);
    }
    return Error{*err};
  }
  r.started = Clock::now();
  r.media_props = media_props(r.plan, r.encoder);
  spdlog::info("[录屏] 开始 → {} (backend=x11grab enc={} spk={} mic={} quality={} fmt={} gif={} fps={})",
               r.out_path.string(), video_encoder_name(r.plan, r.encoder), r.plan.spk, r.plan.mic, r.plan.quality,
               r.plan.final_ext, r.plan.gif, r.plan.rate);
  report_started(r.plan, r.encoder);
  std::string answer = r.out_path.string();
  r.serial = ++rec.started;
  const uint64_t serial = r.serial;
  rec.active = std::move(r);
  // It waits for this lock, so it first looks once the recording is in place.
  rec.active->watcher = std::jthread(watch_encoder, serial);
  return answer;
}

Result<std::string> stop_record(bool discard) {
  std::optional<ActiveRecording> taken;
  FinishingMark mark;
  {
    Recorder& rec = recorder();
    std::lock_guard lock(rec.mu);
    taken = std::move(rec.active);
    rec.active.reset();
    // Taken and marked under one lock: the exit sees the recording either running or being
    // finished, never neither.
    if (taken && !discard) {
      mark.at = rec.finishing.insert(rec.finishing.end(), finishing_of(*taken));
      mark.held = true;
    }
  }
  if (!taken) return Error{"当前没有进行中的录制"};
  ActiveRecording& r = *taken;
  end_stretch(r);
  const auto now = Clock::now();
  const auto paused = r.paused_total + (r.paused_since ? now - *r.paused_since : Clock::duration{});
  const auto duration = std::chrono::duration_cast<std::chrono::seconds>(now - r.started - paused);
  const auto seconds = static_cast<uint64_t>(std::max<int64_t>(duration.count(), 0));
  report_stopped(seconds, discard);
  if (discard) {
    for (auto* cap : {&r.mic, &r.speaker}) {
      if (*cap) remove_quietly(audio::stop_capture(std::move(**cap)).pcm_path);
    }
    for (const auto& s : r.stretches) remove_quietly(s.video);
    spdlog::debug("[录屏] 丢弃");
    report_media_capture(r.media_props, seconds, "discarded");
    return std::string();
  }
  auto done = finish(r, duration);
  if (!done) {
    spdlog::error("[录屏] 停止失败: {}", done.error());
    // A failure of the end outside the GIF pass and the mux themselves (nothing recorded, the
    // file not saved or not playable) is one of the step that makes the finished file.
    const std::string stage = !r.fail_stage.empty() ? r.fail_stage : r.plan.gif ? "gif_transcode" : "mux";
    report_failed(r.media_props, seconds, stage, done.error());
    return done;
  }
  nlohmann::json extra{{"output_size_mb", std::round(double(size_of(r.out_path)) / 1048576.0 * 100.0) / 100.0}};
  if (r.transcode_ms) extra["transcode_ms"] = *r.transcode_ms;
  report_media_capture(r.media_props, seconds, "success", extra);
  spdlog::info("[录屏] 停止 → {} 时长={}s", *done, duration.count());
  return done;
}

Status set_record_paused(bool paused) {
  Recorder& rec = recorder();
  std::lock_guard lock(rec.mu);
  if (!rec.active) return std::string("当前没有进行中的录制");
  ActiveRecording& r = *rec.active;
  if (paused == r.paused_since.has_value()) return kOk;
  if (paused) {
    end_stretch(r);
    r.paused_since = Clock::now();
    spdlog::info("[录屏] 暂停");
    return kOk;
  }
  if (auto err = start_stretch(r)) {
    spdlog::error("[录屏] 继续录制失败: {}", *err);
    return err;
  }
  r.paused_total += Clock::now() - *r.paused_since;
  r.paused_since.reset();
  spdlog::info("[录屏] 继续");
  return kOk;
}

Status set_record_audio(std::optional<bool> mic, std::optional<bool> spk) {
  Recorder& rec = recorder();
  std::lock_guard lock(rec.mu);
  if (!rec.active) return std::string("当前没有进行中的录制");
  ActiveRecording& r = *rec.active;
  if (mic && r.mic) audio::set_muted(*r.mic->control, !*mic);
  if (spk && r.speaker) audio::set_muted(*r.speaker->control, !*spk);
  return kOk;
}

void end_at_exit(std::chrono::milliseconds finish_wait) {
  std::optional<ActiveRecording> taken;
  {
    Recorder& rec = recorder();
    std::lock_guard lock(rec.mu);
    taken = std::move(rec.active);
    rec.active.reset();
  }
  if (!taken) return end_finishing_at_exit(finish_wait);
  end_stretch(*taken, 5s);
  std::vector<fs::path> kept;
  for (const auto& s : taken->stretches) kept.push_back(s.video);
  for (auto* cap : {&taken->mic, &taken->speaker}) {
    if (*cap) kept.push_back(audio::stop_capture(std::move(**cap)).pcm_path);
  }
  spdlog::warn("[录屏] 程序退出时录制仍在进行，已结束编码器{}", kept_text(kept));
  end_finishing_at_exit(finish_wait);
}

bool is_recording() {
  Recorder& rec = recorder();
  std::lock_guard lock(rec.mu);
  return rec.active.has_value();
}

}  // namespace recording
