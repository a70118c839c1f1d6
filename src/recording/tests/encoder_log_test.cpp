/*
 * Feeds literal encoder output to the functions that read it, so no encoder has to run. They take
 * from the log when the grab began, how many frames were written, whether the file was left
 * unfinished and which lines explain a failure. The last test turns an epoch time, the kind the
 * log gives as the start, into a point on the steady clock. kLog is the sample of a good run that
 * the first and third tests share.
 */
#include "recording/encoder_log.h"

#include <gtest/gtest.h>

namespace recording {
namespace {

using namespace std::chrono_literals;

// The head and the last progress of a real run of the screen grab, shortened.
constexpr std::string_view kLog =
    "Input #0, x11grab, from ':7+0,0':\n"
    "  Duration: N/A, start: 1797594592.930051, bitrate: 1990656 kb/s\n"
    "  Stream #0:0: Video: rawvideo (BGR[0] / 0x524742), bgr0, 640x480, 30 fps\n"
    "Output #0, mp4, to '/tmp/Vantrix-rec-1.mp4':\n"
    "  Metadata:\n"
    "    encoder         : Lavf59.27.100\n"
    "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    \r"
    "frame=  151 fps= 30 q=-1.0 Lsize=     571kB time=00:00:04.93 bitrate= 948.0kbits/s dup=2 drop=1 speed=0.99x    \n"
    "[libx264 @ 0x55] frame I:3     Avg QP:17.52  size: 52874\n";

TEST(EncoderLog, FirstGrabAndFramesWritten) {
  // Asserted rather than expected, because the next line dereferences the result and an empty one
  // must stop the test first.
  ASSERT_TRUE(grab_start(kLog));
  EXPECT_DOUBLE_EQ(*grab_start(kLog), 1797594592.930051);
  // The two progress reports are parted by a carriage return, not a newline; the later one counts,
  // so the answer is 151 and not 1.
  EXPECT_EQ(frames_written(kLog), 151u);
}

TEST(EncoderLog, AnythingElseTellsNothing) {
  // None of these logs holds a "frame=" either, so both readers have to come back empty on each of
  // them.
  for (std::string_view log : {
           std::string_view(""),
           std::string_view("Input #0, x11grab, from ':0':\n  Duration: N/A, bitrate: N/A\n"),
           // A start that belongs to the output, not to the grab.
           std::string_view("Input #0, x11grab, from ':0':\nOutput #0, mp4:\n  Duration: N/A, start: 12.5\n"),
           std::string_view("Input #0, x11grab, from ':0':\n  Duration: N/A, start: N/A, bitrate: N/A\n"),
           std::string_view("[x11grab @ 0x1] Cannot open display :9, error 1.\n"),
       }) {
    EXPECT_FALSE(grab_start(log)) << log;
    EXPECT_FALSE(frames_written(log)) << log;
  }
  // A progress report whose count is no number is treated like no report at all.
  EXPECT_FALSE(frames_written("frame=N/A\n"));
}

TEST(EncoderLog, AFileTheEncoderCouldNotFinishIsSeenWhateverItsExitCode) {
  EXPECT_FALSE(file_left_unfinished(kLog));
  // An empty log is no evidence of a failure.
  EXPECT_FALSE(file_left_unfinished(""));
  // The end of a real run that filled its disk and still exited with 0.
  EXPECT_TRUE(file_left_unfinished(
      "frame=   77 fps= 30 q=25.0 size=       0kB time=00:00:01.73 bitrate=   2.2kbits/s speed=0.683x    \r"
      "av_interleaved_write_frame(): No space left on device\n"
      "Error writing trailer of /tmp/Vantrix-rec-1.webm: No space left on device\n"
      "frame=   85 fps= 26 q=25.0 Lsize=      12kB time=00:00:02.80 bitrate=  35.1kbits/s speed=0.87x    \n"));
  // The closing error alone is enough, without a trailer error. In the run above, a normal-looking
  // progress line follows the errors, so looking at the last line would miss them.
  EXPECT_TRUE(file_left_unfinished("Error closing file /tmp/Vantrix-rec-1.webm: No space left on device\n"));
}

TEST(EncoderLog, AFailureIsToldByTheLinesThatNameIt) {
  // The end of an MP4 run whose file could not grow: its statistics come after the errors.
  constexpr std::string_view kMp4 =
      "Output #0, mp4, to '/tmp/fx.mp4':\n"
      "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=N/A    "
      "Error writing trailer of /tmp/fx.mp4: File too large\n"
      "frame=  120 fps=0.0 q=-1.0 Lsize=       0kB time=00:00:03.96 bitrate=   0.1kbits/s speed=12.1x    \n"
      "video:106kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown\n"
      "Error closing file /tmp/fx.mp4: File too large\n"
      "[libx264 @ 0x55d16f2badc0] frame I:1     Avg QP:20.00  size: 12565\n"
      "[libx264 @ 0x55d16f2badc0] frame P:119   Avg QP:15.25  size:   806\n"
      "[libx264 @ 0x55d16f2badc0] coded y,u,v intra: 3.2% 2.2% 1.7% inter: 1.1% 1.0% 0.9%\n"
      "[libx264 @ 0x55d16f2badc0] kb/s:216.87\n";
  // In the first log the trailer error follows progress text on the same line, with no break
  // between them, and the wanted text starts at "Error". In the second a carriage return ends the
  // progress text, so it has to count as a line break.
  const struct {
    std::string_view log;
    std::string want;
  } cases[] = {
      {kMp4, "Error writing trailer of /tmp/fx.mp4: File too large | Error closing file /tmp/fx.mp4: File too large"},
      {"frame=   77 q=25.0 size=0kB\rav_interleaved_write_frame(): No space left on device\nframe=   85 Lsize=12kB\n",
       "av_interleaved_write_frame(): No space left on device"},
      // Nothing names an error: the last lines say what there is.
      {"line one\nline two\nline three\n", "line two | line three"},
      {"", ""},
  };
  // The limit of 2 bounds the fallback too: of three plain lines the last two are kept, in their
  // order, joined by " | ".
  for (const auto& c : cases) EXPECT_EQ(failure_lines(c.log, 2), c.want) << c.log;
}

TEST(EncoderLog, EpochTimeOnTheSteadyClock) {
  const auto steady = std::chrono::steady_clock::time_point(1000s);
  const auto system = std::chrono::system_clock::time_point(1797594600s);
  // The grab began 7.5 s before the system time given (1797594600 - 1797594592.5), so it lies at
  // 992.5 s on the steady clock.
  const auto t = steady_of(1797594592.5, steady, system);
  // The tolerance leaves room for rounding: doubles of this size are about 0.24 microseconds
  // apart.
  EXPECT_NEAR(std::chrono::duration<double>(steady - t).count(), 7.5, 1e-6);
}

}  // namespace
}  // namespace recording
