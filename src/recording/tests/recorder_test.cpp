#include "recording/recorder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/telemetry_probe.h"
#include "support/temp_home.h"
#include "telemetry/analytics.h"

namespace recording {
namespace {

namespace fs = std::filesystem;

// Stand-ins for the encoder programs, first on the search path: the screen grab writes a
// frame (unless VX_FAKE_FRAME is 0), names its output and ends on "q"; every other run of the
// encoder (probes, GIF pass, mux) fails, and the checker cannot read any file.
class FakeEncoder : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = home_.root() / "bin";
    fs::create_directories(bin);
    write_program(bin / "ffmpeg",
                  "#!/bin/sh\n"
                  "case \" $* \" in *\" x11grab \"*) ;; *) echo 'no such pass' >&2; exit 1 ;; esac\n"
                  "for a; do out=\"$a\"; done\n"
                  "[ \"$VX_FAKE_FRAME\" = 0 ] || printf frame > \"$out\"\n"
                  "echo \"Output #0, to '$out':\" >&2\n"
                  "head -c 1 >/dev/null\n");
    write_program(bin / "ffprobe", "#!/bin/sh\nexit 1\n");
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("VX_FAKE_FRAME");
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

}  // namespace
}  // namespace recording
