// The processor features that shape a model graph optimised for this machine.
#pragma once

#include <string>

namespace glyphex {

// A name of this processor's vector extensions, e.g. "avx2-fma" or "avx2-fma-avx512f-avx512bw".
// The runtime's full optimisation lays convolutions out for the widest vector unit it finds, so
// a graph optimised on one machine is only used on machines with the same tag.
std::string CpuTag();

}  // namespace glyphex
