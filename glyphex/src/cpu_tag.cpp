#include "cpu_tag.h"

namespace glyphex {

std::string CpuTag() {
  std::string tag;
  const auto add = [&tag](bool present, const char* name) {
    if (!present) return;
    if (!tag.empty()) tag += '-';
    tag += name;
  };
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // More features than the layout depends on: a difference in any of them only costs the
  // faster start, never a graph laid out for another vector width.
  add(__builtin_cpu_supports("avx"), "avx");
  add(__builtin_cpu_supports("avx2"), "avx2");
  add(__builtin_cpu_supports("fma"), "fma");
  add(__builtin_cpu_supports("avx512f"), "avx512f");
  add(__builtin_cpu_supports("avx512bw"), "avx512bw");
  add(__builtin_cpu_supports("avx512vl"), "avx512vl");
  add(__builtin_cpu_supports("avx512vnni"), "avx512vnni");
  add(__builtin_cpu_supports("avx512bf16"), "avx512bf16");
#endif
  return tag.empty() ? "base" : tag;
}

}  // namespace glyphex
