#pragma once
// The processor check: the local AI features (AI cut-out, AI erase, text extraction) need
// AVX2. "VANTRIX_FORCE_NO_AVX2" set to a non-empty value makes the check answer no, to try
// an old processor's path on a modern machine.

namespace cpu {

// The error text every local AI feature answers without AVX2; pages match "CPU_NO_AVX2".
inline constexpr const char* NO_AVX2_MESSAGE =
    "CPU_NO_AVX2:当前 CPU 不支持 AVX2 指令集，AI 抠图 / AI 擦图 / 提取文字不可用";
inline constexpr const char* kForceVariable = "VANTRIX_FORCE_NO_AVX2";

// Whether AVX2 may be used. The forcing variable is read and the processor asked once per
// process; the first call logs the probe line. Any thread; cheap after the first call.
bool has_avx2();

// Whether the forcing variable is set to a non-empty value (read once, then remembered).
bool force_no_avx2();

}  // namespace cpu
