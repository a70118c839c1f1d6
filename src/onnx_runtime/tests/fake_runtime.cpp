// A stand-in runtime library that only reports a version, to try the loader's version gate.
#include <onnxruntime_c_api.h>

namespace {
const char* version() noexcept { return FAKE_ORT_VERSION; }
const OrtApi* table(uint32_t) noexcept {
  static const char placeholder = 0;  // never used as a table; only its presence is tested
  return reinterpret_cast<const OrtApi*>(&placeholder);
}
const OrtApiBase kBase{table, version};
}  // namespace

extern "C" __attribute__((visibility("default"))) const OrtApiBase* OrtGetApiBase() noexcept { return &kBase; }
