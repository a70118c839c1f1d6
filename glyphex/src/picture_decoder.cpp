#include "picture_decoder.h"

#include <dlfcn.h>

#include <future>
#include <mutex>

#include "decoder_abi.h"
#include "process_info.h"

namespace glyphex {
namespace {

struct LoadedDecoder {
  GlyphexDecodePicture decode = nullptr;
  std::string error; // why `decode` is missing
};

LoadedDecoder load_module() {
  const std::string path = ExecutableDir() + "/" + kDecoderModuleName;
  // Never closed: the module's libraries stay until the process ends.
  void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char *why = ::dlerror();
    return {nullptr, "Cannot load the picture decoder: " +
                         std::string(why ? why : path)};
  }
  auto *decode = reinterpret_cast<GlyphexDecodePicture>(
      ::dlsym(module, kDecoderEntryPoint));
  if (decode == nullptr) {
    return {nullptr, "Cannot load the picture decoder: " + path + " has no " +
                         kDecoderEntryPoint};
  }
  return {decode, {}};
}

// The one load of this process. A load still running when the process ends is
// waited for by the future's destructor, before the dynamic loader tears down.
std::shared_future<LoadedDecoder> start_load(std::launch policy) {
  static std::mutex mutex;
  static std::shared_future<LoadedDecoder> load;
  const std::lock_guard<std::mutex> lock(mutex);
  if (!load.valid())
    load = std::async(policy, load_module).share();
  return load;
}

} // namespace

void PreloadPictureDecoder() { start_load(std::launch::async); }

cv::Mat DecodePictureBytes(const std::string &bytes) {
  const LoadedDecoder &decoder = start_load(std::launch::deferred).get();
  if (decoder.decode == nullptr)
    throw DecoderError(decoder.error);
  cv::Mat picture;
  if (const char *failure =
          decoder.decode(reinterpret_cast<const unsigned char *>(bytes.data()),
                         bytes.size(), &picture)) {
    throw DecoderError(failure);
  }
  return picture;
}

} // namespace glyphex
