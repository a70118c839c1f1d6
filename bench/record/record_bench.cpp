// Recording figures: CPU use of this program plus its encoder while recording, the frames the
// encoder dropped by its own report, start latency (command → first frame written) and stop
// latency (command → file ready). Run it inside a private X server and sound server (run.sh).
//   record_bench <mp4|gif> <seconds>
//   record_bench paused <seconds>   the top-left 240x240 square, with a 2 s pause after half
//                                   the time (for the sound-against-picture measurement)
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "platform/fs.h"
#include "recording/probes.h"
#include "recording/programs.h"
#include "recording/recorder.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(long ticks) { return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)); }

// utime + stime of a process, from /proc/<pid>/stat; the parent's id through `ppid`.
long cpu_ticks(const std::string& pid, int* ppid = nullptr, std::string* comm = nullptr) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  if (comm) *comm = text.substr(text.find('(') + 1, close - text.find('(') - 1);
  std::istringstream rest(text.substr(close + 2));
  std::string state;
  long v[13] = {};
  rest >> state;
  for (long& x : v) rest >> x;
  if (ppid) *ppid = static_cast<int>(v[0]);
  return v[10] + v[11];
}

long encoder_ticks() {
  long total = 0;
  DIR* d = opendir("/proc");
  while (dirent* e = d ? readdir(d) : nullptr) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    int ppid = 0;
    std::string comm;
    const long t = cpu_ticks(e->d_name, &ppid, &comm);
    if (ppid == getpid() && comm == "ffmpeg") total += t;
  }
  if (d) closedir(d);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "mp4";
  const int secs = argc > 2 ? std::atoi(argv[2]) : 10;
  recording::StartRequest req;
  req.gif = kind == "gif";
  req.spk = true;
  const bool paused = kind == "paused";
  if (paused) req.region = std::vector<int32_t>{0, 0, 240, 240};

  // The program probes the encoders once, in its warm-up after start-up: not part of a start.
  const auto probe0 = Clock::now();
  if (auto ff = recording::ffmpeg_path()) recording::encoder_choice(*ff);
  const double probe_ms = std::chrono::duration<double, std::milli>(Clock::now() - probe0).count();

  const auto t0 = Clock::now();
  auto started = recording::start_record(req);
  const auto t1 = Clock::now();
  if (!started) {
    std::fprintf(stderr, "start failed: %s\n", started.error().c_str());
    return 1;
  }
  const long self0 = cpu_ticks("self");
  const long enc0 = encoder_ticks();
  if (paused) {
    std::this_thread::sleep_for(std::chrono::milliseconds(secs * 500));
    if (auto err = recording::set_record_paused(true)) std::fprintf(stderr, "pause failed: %s\n", err->c_str());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (auto err = recording::set_record_paused(false)) std::fprintf(stderr, "resume failed: %s\n", err->c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(secs * 500));
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(secs));
  }
  const long self1 = cpu_ticks("self");
  const long enc1 = encoder_ticks();
  const auto t2 = Clock::now();
  auto stopped = recording::stop_record(false);
  const auto t3 = Clock::now();
  if (!stopped) {
    std::fprintf(stderr, "stop failed: %s\n", stopped.error().c_str());
    return 1;
  }
  const double wall = std::chrono::duration<double>(t2 - t1).count();
  // The encoder's last statistics line: "frame=  300 fps= 30 ... dup=0 drop=0 speed=1x".
  const std::string stem = std::filesystem::path(*started).stem().string().substr(std::string("Vantrix-").size());
  auto log = platform::read_file(*platform::private_temp_dir() / ("Vantrix-rec-" + stem + "-video.log"));
  std::string frames = "?", dropped = "?", dup = "?";
  if (log) {
    // The counts of repeated and dropped frames are left out of the line while they are 0.
    std::string text = *log;
    std::regex line(R"(frame=\s*(\d+)[^\r\n]*)");
    std::smatch m;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
      frames = (*it)[1];
      const std::string whole = (*it)[0];
      dup = std::regex_search(whole, m, std::regex(R"(dup=(\d+))")) ? m[1].str() : "0";
      dropped = std::regex_search(whole, m, std::regex(R"(drop=(\d+))")) ? m[1].str() : "0";
    }
  }
  std::printf("%s %ds: start latency %.0f ms (encoder probe before it: %.0f ms), stop latency %.0f ms\n", kind.c_str(),
              secs, std::chrono::duration<double, std::milli>(t1 - t0).count(), probe_ms,
              std::chrono::duration<double, std::milli>(t3 - t2).count());
  std::printf("  cpu while recording: program %.1f %% + encoder %.1f %% of one core (%ld cores)\n",
              100.0 * seconds_of(self1 - self0) / wall, 100.0 * seconds_of(enc1 - enc0) / wall, sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("  encoder report: frames %s, duplicated %s, dropped %s\n", frames.c_str(), dup.c_str(), dropped.c_str());
  std::printf("  file: %s\n", stopped->c_str());
  return 0;
}
