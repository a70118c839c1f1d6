#pragma once

namespace platform {

// Whether the processor has AVX2 and the system saves the wide registers it needs
// (asked of the processor itself on every call).
bool cpu_supports_avx2();

}  // namespace platform
