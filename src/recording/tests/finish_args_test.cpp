/*
 * Checks the argument lists and the list file used to finish a recording: adding the sound tracks
 * to the video, making a GIF and joining parts. Everything is compared as text, without running a
 * program.
 */
#include "recording/finish_args.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace recording {
namespace {

const platform::PcmFormat kFloat{48000, 2, 32, true};

// Counting, rather than finding, also catches an argument given twice.
long count_of(const std::vector<std::string>& a, const std::string& v) { return std::count(a.begin(), a.end(), v); }

TEST(MuxArgs, TrackCountDecidesTheMapping) {
  auto none = mux_args("v.mp4", {}, true, "o.mp4");
  EXPECT_EQ(count_of(none, "-i"), 1);
  EXPECT_EQ(count_of(none, "copy"), 1);
  EXPECT_EQ(count_of(none, "aac"), 0);

  auto one = mux_args("v.mp4", {{"spk.pcm", kFloat}}, true, "o.mp4");
  EXPECT_EQ(count_of(one, "-i"), 2);
  EXPECT_EQ(count_of(one, "1:a:0"), 1);
  EXPECT_EQ(count_of(one, "f32le"), 1);
  EXPECT_EQ(count_of(one, "aac"), 1);
  EXPECT_EQ(one.back(), "o.mp4");

  // Input 0 is the video, so the two tracks are inputs 1 and 2 of the mix. With the flag false the
  // sound becomes Opus and -movflags is left out.
  auto two = mux_args("v.webm", {{"mic.pcm", {44100, 1, 16, false}}, {"spk.pcm", kFloat}}, false, "o.webm");
  EXPECT_EQ(count_of(two, "-i"), 3);
  EXPECT_EQ(count_of(two, "[1:a][2:a]amix=inputs=2:duration=longest[aout]"), 1);
  EXPECT_EQ(count_of(two, "s16le"), 1);
  EXPECT_EQ(count_of(two, "libopus"), 1);
  EXPECT_EQ(count_of(two, "-movflags"), 0);
}

TEST(PcmInputFormat, FloatThen32BitThen16Bit) {
  EXPECT_EQ(pcm_input_format(kFloat), "f32le");
  EXPECT_EQ(pcm_input_format({48000, 2, 32, false}), "s32le");
  EXPECT_EQ(pcm_input_format({48000, 2, 24, false}), "s16le");
}

TEST(GifArgs, PaletteFilterCarriesTheRate) {
  auto a = gif_args("v.mp4", 12, "o.gif");
  // The filter is looked up by position, so an argument added before it shifts the index.
  EXPECT_EQ(a[4].rfind("fps=12,split", 0), 0u);
  EXPECT_EQ(a.back(), "o.gif");
}

TEST(ConcatList, QuotesEveryPathAsTheDemuxerReadsIt) {
  // A quote inside a path closes the quoting, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'.
  EXPECT_EQ(concat_list({"/t/a.mp4", "/t/it's.mp4"}), "file '/t/a.mp4'\nfile '/t/it'\\''s.mp4'\n");
}

}  // namespace
}  // namespace recording
