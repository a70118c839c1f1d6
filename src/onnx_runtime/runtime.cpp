/*
 * Loads ONNX Runtime on first use and hands out its function table and one environment for the
 * process. onnx_runtime_ready runs the load: it checks the processor, finds the library file and
 * lets load_library check the version before asking for the table. Only a complete success sets
 * g_api; until then api() gives null and environment() an error, so callers go through
 * onnx_runtime_ready first.
 */
#include "onnx_runtime/runtime.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include <onnxruntime_c_api.h>
#include <spdlog/spdlog.h>

#include "cpu/cpu.h"
#include "onnx_runtime/resources.h"
#include "platform/shared_library.h"

namespace onnx_runtime {
namespace {

std::once_flag g_load_once;
Status g_load_outcome;  // written once, inside g_load_once
const OrtApi* g_api = nullptr;

// "1.24.3" -> {1, 24}; none when the text does not start with two numbers.
std::optional<std::pair<int, int>> major_minor(const char* version) {
  int major = 0, minor = 0;
  // sscanf returns the count of numbers read, so "1.x" gives 1 and is refused.
  if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) return std::nullopt;
  return std::pair{major, minor};
}

Status load_onnx_runtime() {
  // Checked before the library is opened, so none of its code runs on a processor without AVX2.
  if (!cpu::has_avx2()) {
    spdlog::warn("[AI] 本机无 AVX2，拒绝加载 ONNX Runtime（AI 三功能不可用）");
    return cpu::NO_AVX2_MESSAGE;
  }
  spdlog::debug("[AI] 首次用到 AI 功能，开始加载 ONNX Runtime（此后走缓存）");
  auto path = find_resource(kLibraryRelative);
  if (!path) {
    spdlog::error(
        "[AI] 未找到内置的 ONNX Runtime：resources/OCR/libonnxruntime.so.1 不存在（安装包不完整、或用户手工删过 resources/OCR 目录）");
    return kMissingText;
  }
  auto table = load_library(*path);
  if (!table) {
    spdlog::error("[AI] 加载 ONNX Runtime 失败: {}（dll 版本不兼容或文件损坏）", table.error());
    return "加载 ONNX Runtime 失败: " + table.error();
  }
  g_api = *table;
  spdlog::info("[AI] ONNX Runtime 已加载: {}", path->string());
  return kOk;
}

}  // namespace

Result<const OrtApi*> load_library(const std::filesystem::path& path) {
  // The library stays loaded for good, because the returned table points into it.
  auto library = platform::load_library_for_good(path);
  if (!library) return Error{library.error()};
  auto entry = platform::library_symbol(*library, "OrtGetApiBase");
  if (!entry) return Error{entry.error()};
  using GetApiBase = const OrtApiBase* (*)();
  const OrtApiBase* base = reinterpret_cast<GetApiBase>(*entry)();
  if (base == nullptr) return Error{"OrtGetApiBase returned nothing"};
  const char* version = base->GetVersionString();
  auto mm = major_minor(version);
  if (!mm) return Error{std::string("unreadable ONNX Runtime version: ") + (version ? version : "")};
  // The minor number matters only within major version 1: a 2.0 passes here and gets the warning
  // below.
  if (mm->first < 1 || (mm->first == 1 && mm->second < kApiVersion)) {
    return Error{std::string("ONNX Runtime ") + version + " is older than 1." + std::to_string(kApiVersion)};
  }
  if (mm->first > 1 || mm->second > kApiVersion) {
    spdlog::warn("[AI] ONNX Runtime {} 比程序所用的 1.{} 新，可能不兼容", version, kApiVersion);
  }
  const OrtApi* table = base->GetApi(kApiVersion);
  if (table == nullptr) {
    return Error{std::string("ONNX Runtime ") + version + " does not offer interface version " +
                 std::to_string(kApiVersion)};
  }
  return table;
}

Status onnx_runtime_ready() {
  // call_once leaves the flag unset when the load throws, so the next caller tries again.
  std::call_once(g_load_once, [] { g_load_outcome = load_onnx_runtime(); });
  // A load that failed without throwing is remembered too, so later callers get the same error
  // without another attempt.
  return g_load_outcome;
}

const OrtApi* api() { return g_api; }

Result<OrtEnv*> environment() {
  // Tested before call_once, so a call made too early does not use up the single attempt.
  if (g_api == nullptr) return Error{"ONNX Runtime 未加载"};
  static std::once_flag once;
  static Result<OrtEnv*> env = Error{"ONNX Runtime 未加载"};
  std::call_once(once, [] {
    OrtEnv* created = nullptr;
    if (OrtStatus* s = g_api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "vantrix", &created)) {
      // The message belongs to the status, so it is read before the status is released. This
      // failure is kept for all later calls.
      env = Error{g_api->GetErrorMessage(s)};
      g_api->ReleaseStatus(s);
      return;
    }
    env = created;  // lives as long as the process, like the library
  });
  return env;
}

}  // namespace onnx_runtime
