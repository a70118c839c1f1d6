#pragma once
// ONNX Runtime for the program's own AI features, loaded from the OCR bundle on first use and
// never at start-up. The outcome of the first load, a failure included, stays for the life of
// the process: a library repaired later is seen only after a restart.
#include <filesystem>

#include "common/result.h"

struct OrtApi;
struct OrtEnv;

namespace onnx_runtime {

// The interface version the program is written against; the library's own minor version must
// be at least this.
inline constexpr int kApiVersion = 24;

inline constexpr const char* kLibraryRelative = "OCR/libonnxruntime.so.1";
inline constexpr const char* kMissingText =
    "OCR_SDK_UNAVAILABLE:未找到内置的 ONNX Runtime（resources/OCR/libonnxruntime.so.1）";

// Loads the library once per process (any thread; callers that arrive during the first load
// wait for it) and answers the stored outcome. Refuses without AVX2.
Status onnx_runtime_ready();

// The function table, valid only after onnx_runtime_ready answered success.
const OrtApi* api();

// The runtime environment, created with default settings by the first session that needs it.
Result<OrtEnv*> environment();

// One load of the library at `path`, with no cache: the function table or the loader's
// reason. A library older than kApiVersion, one without the entry point, or one that is no
// library at all is refused.
Result<const OrtApi*> load_library(const std::filesystem::path& path);

}  // namespace onnx_runtime
