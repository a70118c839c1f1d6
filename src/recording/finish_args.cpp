/*
 * Builds the encoder's argument lists as plain strings and runs nothing itself. Order matters
 * throughout: options placed before an input describe that input, those after the last input
 * describe the output, and the output path comes last. Joining and muxing copy the video stream
 * without re-encoding, while the GIF pass decodes it.
 */
#include "recording/finish_args.h"

#include <fmt/format.h>

namespace recording {

// The float test comes first because 32-bit float samples would otherwise be read as s32le.
std::string pcm_input_format(const platform::PcmFormat& f) {
  if (f.is_float) return "f32le";
  if (f.bits == 32) return "s32le";
  return "s16le";
}

std::vector<std::string> mux_args(const std::filesystem::path& video, const std::vector<AudioTrack>& tracks, bool mp4,
                                  const std::filesystem::path& out) {
  std::vector<std::string> a = {"-y", "-i", video.string()};
  // Raw PCM has no header, so each track's format, rate and channel count must stand before its
  // own -i. The video is input 0, so tracks are numbered from 1.
  for (const auto& t : tracks) {
    a.insert(a.end(), {"-f", pcm_input_format(t.format), "-ar", std::to_string(t.format.sample_rate), "-ac",
                       std::to_string(t.format.channels), "-i", t.pcm_path.string()});
  }
  if (tracks.empty()) {
    a.insert(a.end(), {"-c", "copy"});
  } else if (tracks.size() == 1) {
    a.insert(a.end(), {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy"});
  } else {
    a.insert(a.end(), {"-filter_complex", "[1:a][2:a]amix=inputs=2:duration=longest[aout]", "-map", "0:v:0", "-map",
                       "[aout]", "-c:v", "copy"});
  }
  if (!tracks.empty()) {
    if (mp4) a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k", "-ac", "2", "-ar", "48000"});
    else a.insert(a.end(), {"-c:a", "libopus", "-b:a", "128k", "-ac", "2", "-ar", "48000"});
  }
  // Moves the MP4 index to the front, so playback can start before the whole file is read.
  if (mp4) a.insert(a.end(), {"-movflags", "+faststart"});
  a.push_back(out.string());
  return a;
}

std::vector<std::string> gif_args(const std::filesystem::path& video, uint32_t fps, const std::filesystem::path& out) {
  return {"-y", "-i", video.string(), "-filter_complex",
          fmt::format("fps={},split[s0][s1];[s0]palettegen=stats_mode=diff[p];[s1][p]paletteuse=dither=bayer:bayer_scale=5:"
                      "diff_mode=rectangle",
                      fps),
          "-loop", "0", out.string()};
}

std::string concat_list(const std::vector<std::filesystem::path>& parts) {
  std::string out;
  for (const auto& p : parts) {
    // The demuxer's quoting: inside single quotes, a quote is written as '\''.
    std::string quoted;
    // A file named it's.mp4 is written as 'it'\''s.mp4'.
    for (char c : p.string()) {
      if (c == '\'') quoted += "'\\''";
      else quoted += c;
    }
    out += "file '" + quoted + "'\n";
  }
  return out;
}

// The option -safe 0 lets the list hold absolute paths; stream copy needs parts encoded alike.
std::vector<std::string> concat_args(const std::filesystem::path& list, const std::filesystem::path& out, bool mp4) {
  std::vector<std::string> a = {"-y", "-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy"};
  if (mp4) a.insert(a.end(), {"-movflags", "+faststart"});
  a.push_back(out.string());
  return a;
}

}  // namespace recording
