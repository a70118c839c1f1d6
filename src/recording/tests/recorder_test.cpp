#include "recording/recorder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "events/events.h"
#include "support/log_capture.h"
#include "support/telemetry_probe.h"
#include "support/temp_home.h"
#include "telemetry/analytics.h"

namespace recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `ready` until it holds, at most `limit`.
template <class Ready>
bool eventually(Ready ready, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Stand-ins for the encoder programs, first on the search path: the screen grab writes a
// frame (unless VX_FAKE_FRAME is 0), names its output and ends on "q", the first stretch's
// grab then with the words VX_FAKE_LAST_WORDS and the code VX_FAKE_EXIT (0 unless told); with
// VX_FAKE_GIF_RELEASE set, the GIF pass writes half of its file, makes "<that path>.started"
// and writes the rest only once the file of that path exists; with VX_FAKE_ENDS_ITSELF set,
// the screen grab does not wait for "q" but ends with its last words and the code 0 once the
// file of that path exists, as one whose recorded area left the screen; every other run of
// the encoder (probes, joining, GIF pass, mux) fails, the joining after writing part of its
// file, and the checker can read only a whole GIF.
class FakeEncoder : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = home_.root() / "bin";
    fs::create_directories(bin);
    write_program(bin / "ffmpeg",
                  "#!/bin/sh\n"
                  "for a; do out=\"$a\"; done\n"
                  "case \" $* \" in *\" x11grab \"*) ;; *\" concat \"*) printf part > \"$out\" ;; esac\n"
                  "case \" $* \" in *palettegen*) if [ -n \"$VX_FAKE_GIF_RELEASE\" ]; then\n"
                  "  printf GIF-half > \"$out\"; : > \"$VX_FAKE_GIF_RELEASE.started\"\n"
                  "  while [ ! -e \"$VX_FAKE_GIF_RELEASE\" ]; do sleep 0.02; done\n"
                  "  printf GIF-whole > \"$out\"; exit 0\n"
                  "fi ;; esac\n"
                  "case \" $* \" in *\" x11grab \"*) ;; *) echo 'no such pass' >&2; exit 1 ;; esac\n"
                  "[ \"$VX_FAKE_FRAME\" = 0 ] || printf frame > \"$out\"\n"
                  "echo \"Output #0, to '$out':\" >&2\n"
                  "if [ -n \"$VX_FAKE_ENDS_ITSELF\" ]; then\n"
                  "  while [ ! -e \"$VX_FAKE_ENDS_ITSELF\" ]; do sleep 0.02; done\n"
                  "  echo \"$VX_FAKE_LAST_WORDS\" >&2; exit 0\n"
                  "fi\n"
                  "head -c 1 >/dev/null\n"
                  "case \"$out\" in *-part*) exit 0 ;; esac\n"
                  "[ -z \"$VX_FAKE_LAST_WORDS\" ] || echo \"$VX_FAKE_LAST_WORDS\" >&2\n"
                  "exit \"${VX_FAKE_EXIT:-0}\"\n");
    write_program(bin / "ffprobe",
                  "#!/bin/sh\n"
                  "for a; do f=\"$a\"; done\n"
                  "[ \"$(cat \"$f\" 2>/dev/null)\" = GIF-whole ] || exit 1\n"
                  "echo '{\"streams\": [{\"width\": 2, \"height\": 2}]}'\n");
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("VX_FAKE_FRAME");
    unsetenv("VX_FAKE_LAST_WORDS");
    unsetenv("VX_FAKE_EXIT");
    unsetenv("VX_FAKE_GIF_RELEASE");
    unsetenv("VX_FAKE_ENDS_ITSELF");
    events::set_sink(nullptr);
  }

  // The files of a recording in the private folder, from the final path start_record answers.
  static fs::path stretch_video(const std::string& out, const std::string& tail) {
    const fs::path p(out);
    const std::string stem = p.stem().string().substr(std::string("Vantrix-").size());
    return p.parent_path() / ("Vantrix-rec-" + stem + tail);
  }
  static std::string body(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void write_program(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
    ::chmod(p.c_str(), 0700);
  }

  TempHome home_;
  std::string saved_path_;
};

TEST_F(FakeEncoder, EveryFailedEndIsReportedAsAFailureOfTheStepThatMakesTheFile) {
  struct Case {
    const char* what;
    bool gif;
    bool frame;
    const char* error_start;
    const char* stage;
  } cases[] = {
      {"a video the checker cannot play", false, true, "录制文件无法播放", "mux"},
      {"a video without a frame", false, false, "录制失败", "mux"},
      {"a GIF without a frame", true, false, "录制失败", "gif_transcode"},
  };
  for (const auto& c : cases) {
    TelemetryProbe probe(true);
    setenv("VX_FAKE_FRAME", c.frame ? "1" : "0", 1);
    StartRequest request;
    request.spk = false;
    request.gif = c.gif;
    const size_t held = telemetry::analytics::held_count();
    ASSERT_TRUE(start_record(request)) << c.what;
    auto done = stop_record(false);
    ASSERT_FALSE(done) << c.what;
    EXPECT_EQ(done.error().rfind(c.error_start, 0), 0u) << c.what << ": " << done.error();

    EXPECT_EQ(telemetry::analytics::held_count(), held + 3) << c.what << ": started, stopped, failed";
    const auto media = probe.queued("media_capture");
    ASSERT_EQ(media.size(), 1u) << c.what;
    EXPECT_EQ(media[0].props["result"], "failed") << c.what;
    EXPECT_EQ(media[0].props["fail_stage"], c.stage) << c.what;
    const auto errors = probe.queued("app_error");
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0].props["kind"], "record_fail");
    EXPECT_EQ(errors[0].props["stage"], "encode");
    EXPECT_EQ(errors[0].props["message"], done.error()) << "kept paths lie in the private folder, no home";
  }
}

TEST_F(FakeEncoder, AnEncoderThatCouldNotFinishItsFileFailsTheStopAndKeepsWhatWasRecorded) {
  struct Case {
    const char* what;
    const char* exit_code;
    const char* last_words;
    bool paused;
  } cases[] = {
      {"the disk filled: the encoder exits with 1", "1", "av_interleaved_write_frame(): No space left on device",
       false},
      {"the file's end could not be written, exit code 0", "0", "Error writing trailer of x: No space left on device",
       false},
      {"the stretch before a pause failed", "1", "Conversion failed!", true},
  };
  for (const auto& c : cases) {
    TelemetryProbe probe(true);
    setenv("VX_FAKE_EXIT", c.exit_code, 1);
    setenv("VX_FAKE_LAST_WORDS", c.last_words, 1);
    StartRequest request;
    request.spk = false;
    auto out = start_record(request);
    ASSERT_TRUE(out) << c.what << ": " << out.error();
    if (c.paused) {
      ASSERT_FALSE(set_record_paused(true)) << c.what;
      ASSERT_FALSE(set_record_paused(false)) << c.what;
    }
    auto done = stop_record(false);
    ASSERT_FALSE(done) << c.what << ": answered " << *done;
    EXPECT_EQ(done.error().rfind("录制失败: ", 0), 0u) << c.what << ": " << done.error();
    EXPECT_NE(done.error().find(c.last_words), std::string::npos) << c.what << ": " << done.error();
    std::vector<fs::path> kept = {stretch_video(*out, ".mp4")};
    if (c.paused) kept.push_back(stretch_video(*out, "-part1.mp4"));
    for (const auto& k : kept) {
      EXPECT_EQ(body(k), "frame") << c.what << ": " << k;
      EXPECT_NE(done.error().find(k.string()), std::string::npos) << c.what << ": " << done.error();
    }
    EXPECT_FALSE(fs::exists(*out)) << c.what;
    const auto media = probe.queued("media_capture");
    ASSERT_EQ(media.size(), 1u) << c.what;
    EXPECT_EQ(media[0].props["result"], "failed") << c.what;
  }
}

// The encoder ends in the middle of a recording without being asked to: the pages are told at
// once, with its reason, and the stop answers the failure and keeps what was recorded instead
// of answering the file as if it held the whole recording.
TEST_F(FakeEncoder, AnEncoderThatEndsOnItsOwnFailsTheRecordingAndThePagesAreTold) {
  TelemetryProbe probe(true);
  LogCapture log;
  std::mutex mu;
  std::vector<nlohmann::json> told;
  events::set_sink([&](const std::string& name, const nlohmann::json& payload, const std::string&) {
    std::lock_guard lock(mu);
    if (name == kEncoderEndedEvent) told.push_back(payload);
  });
  const char* words = "[x11grab @ 0x5] Cannot get the image data event_error: response_type:0 error_code:8";
  const fs::path release = home_.root() / "encoder-ends";
  setenv("VX_FAKE_ENDS_ITSELF", release.c_str(), 1);
  setenv("VX_FAKE_LAST_WORDS", words, 1);
  StartRequest request;
  request.spk = false;
  auto out = start_record(request);
  ASSERT_TRUE(out) << out.error();
  std::ofstream(release) << "go";
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mu);
    return !told.empty();
  })) << "no page was told that the encoder ended";
  EXPECT_TRUE(is_recording()) << "the stop still ends it";

  auto done = stop_record(false);
  ASSERT_FALSE(done) << "answered " << *done;
  EXPECT_EQ(done.error().rfind("录制失败: ", 0), 0u) << done.error();
  EXPECT_NE(done.error().find(words), std::string::npos) << done.error();
  const fs::path kept = stretch_video(*out, ".mp4");
  EXPECT_EQ(body(kept), "frame");
  EXPECT_NE(done.error().find(kept.string()), std::string::npos) << done.error();
  EXPECT_FALSE(fs::exists(*out));
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].value("reason", std::string()).find(words), std::string::npos) << told[0].dump();
  }
  const auto media = probe.queued("media_capture");
  ASSERT_EQ(media.size(), 1u);
  EXPECT_EQ(media[0].props["result"], "failed");
  EXPECT_EQ(log.count_containing("[录屏] 停止 →"), 0u) << "logged as a success";
}

TEST_F(FakeEncoder, AFailedJoinKeepsTheStretchesAndLeavesNoPartOfTheJoinedFile) {
  StartRequest request;
  request.spk = false;
  auto out = start_record(request);
  ASSERT_TRUE(out) << out.error();
  ASSERT_FALSE(set_record_paused(true));
  ASSERT_FALSE(set_record_paused(false));
  auto done = stop_record(false);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().rfind("合成失败: no such pass", 0), 0u) << done.error();
  for (const char* tail : {".mp4", "-part1.mp4"}) {
    EXPECT_EQ(body(stretch_video(*out, tail)), "frame") << tail;
    EXPECT_NE(done.error().find(stretch_video(*out, tail).string()), std::string::npos) << done.error();
  }
  EXPECT_FALSE(fs::exists(stretch_video(*out, "-joined.mp4")));
  EXPECT_FALSE(fs::exists(*out));
}

// The program exits while a stopped GIF recording is still being converted: the exit waits for
// the conversion, and stops it when it does not end in time. Either way the final name never
// holds a partial file, and the log names where the recording is, as no page is left to take it.
TEST_F(FakeEncoder, AnExitDuringTheGifPassNeverLeavesAPartialFileUnderTheFinalName) {
  struct Case {
    const char* what;
    bool pass_ends;  // the pass ends while the exit waits for it
    std::chrono::milliseconds wait;
  } cases[] = {
      {"the pass ends while the exit waits", true, 60s},
      {"the pass outlasts the exit's wait", false, 200ms},
  };
  for (const auto& c : cases) {
    TelemetryProbe probe(true);
    LogCapture log;
    const fs::path release = home_.root() / "release";
    const fs::path started = home_.root() / "release.started";
    fs::remove(release);
    fs::remove(started);
    setenv("VX_FAKE_GIF_RELEASE", release.c_str(), 1);
    StartRequest request;
    request.spk = false;
    request.gif = true;
    auto out = start_record(request);
    ASSERT_TRUE(out) << c.what << ": " << out.error();
    const fs::path final_path(*out);
    const fs::path source = stretch_video(*out, ".mp4");

    std::atomic<bool> ending{true};
    std::vector<std::string> seen;  // what the final name held while the end ran, but the whole file
    std::thread watcher([&] {
      while (ending) {
        std::error_code ec;
        if (fs::exists(final_path, ec) && body(final_path) != "GIF-whole") seen.push_back(body(final_path));
        std::this_thread::sleep_for(1ms);
      }
    });
    Result<std::string> done = Error{""};
    std::thread stopper([&] {
      done = stop_record(false);
      ending = false;
    });
    EXPECT_TRUE(eventually([&] { return fs::exists(started); })) << c.what << ": the GIF pass did not start";
    std::thread releaser;
    if (c.pass_ends) {
      releaser = std::thread([&] {
        EXPECT_TRUE(eventually([&] { return log.count_containing("等待其完成") > 0; })) << c.what;
        std::ofstream(release) << "go";
      });
    }
    end_at_exit(c.wait);
    if (releaser.joinable()) releaser.join();
    std::ofstream(release) << "go";  // a pass nobody stopped ends now, so that the test does
    stopper.join();
    watcher.join();

    EXPECT_TRUE(seen.empty()) << c.what << ": the final name held \"" << (seen.empty() ? "" : seen.front()) << "\"";
    // The exit's own line names the file; the stop's error, which no page receives now, does not count.
    const auto named = [&](const fs::path& p) {
      size_t n = 0;
      for (const auto& l : log.lines()) {
        n += l.find("程序退出时录像仍在生成") != std::string::npos &&
             l.find("录制内容保留在: " + p.string()) != std::string::npos;
      }
      return n;
    };
    if (c.pass_ends) {
      ASSERT_TRUE(done) << c.what << ": " << done.error();
      EXPECT_EQ(*done, *out) << c.what;
      EXPECT_EQ(body(final_path), "GIF-whole") << c.what;
      EXPECT_FALSE(fs::exists(source)) << c.what;
      EXPECT_EQ(named(final_path), 1u) << c.what;
    } else {
      ASSERT_FALSE(done) << c.what << ": answered " << *done;
      EXPECT_EQ(done.error().rfind("GIF 转码失败: ", 0), 0u) << c.what << ": " << done.error();
      EXPECT_FALSE(fs::exists(final_path)) << c.what;
      EXPECT_EQ(body(source), "frame") << c.what;
      EXPECT_EQ(named(source), 1u) << c.what;
      for (const auto& e : fs::directory_iterator(final_path.parent_path())) {
        EXPECT_NE(body(e.path()), "GIF-half") << c.what << ": " << e.path();
      }
    }
    std::error_code ec;
    fs::remove(final_path, ec);
  }
}

}  // namespace
}  // namespace recording
