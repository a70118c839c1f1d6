#pragma once
// The encoder command lines of a recording's end: joining its stretches, the GIF pass and
// the mux of the captured sound into the video.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio_capture.h"

namespace recording {

struct AudioTrack {
  std::filesystem::path pcm_path;
  platform::PcmFormat format;
};

// "f32le", "s32le" or "s16le": how the encoder reads a raw PCM file.
std::string pcm_input_format(const platform::PcmFormat& f);

std::vector<std::string> mux_args(const std::filesystem::path& video, const std::vector<AudioTrack>& tracks, bool mp4,
                                  const std::filesystem::path& out);

std::vector<std::string> gif_args(const std::filesystem::path& video, uint32_t fps, const std::filesystem::path& out);

// The concat demuxer's list of the stretches, each path quoted as the demuxer reads it.
std::string concat_list(const std::vector<std::filesystem::path>& parts);
std::vector<std::string> concat_args(const std::filesystem::path& list, const std::filesystem::path& out, bool mp4);

}  // namespace recording
