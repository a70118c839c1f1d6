/*
 * Answers whether AVX2 may be used, from two function-local statics that are filled once, even
 * with several threads calling. The environment variable is settled first, and it outranks the
 * processor's own answer.
 */
#include "cpu/cpu.h"

#include <cstdlib>
#include <mutex>

#include <spdlog/spdlog.h>

#include "platform/cpu_features.h"

namespace cpu {
namespace {

struct Probe {
  bool forced = false;
  bool supported = false;
};

const Probe& probe() {
  static const Probe p = [] {
    Probe r;
    r.forced = force_no_avx2();
    // When forced, the short circuit leaves the processor unasked.
    r.supported = !r.forced && platform::cpu_supports_avx2();
    if (r.forced) {
      spdlog::info("[CPU] AVX2 探测：被 VANTRIX_FORCE_NO_AVX2 强制判为「不支持」（本机模拟老 CPU，非真实探测结果）");
    } else {
      spdlog::info("[CPU] AVX2 探测：{}", r.supported ? "支持" : "不支持");
    }
    return r;
  }();
  return p;
}

}  // namespace

bool force_no_avx2() {
  static const bool forced = [] {
    const char* v = std::getenv(kForceVariable);
    return v != nullptr && *v != '\0';
  }();
  return forced;
}

bool has_avx2() { return probe().supported; }

}  // namespace cpu
