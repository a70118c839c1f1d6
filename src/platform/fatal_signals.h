#pragma once
// Last words of a crashing process: one handler that the system calls when the process
// dies of a fault (bad memory access, illegal instruction, arithmetic fault) or aborts.
#include <cstdint>

#include "common/result.h"

namespace platform {

enum class FatalKind { InvalidMemoryAccess, IllegalInstruction, ArithmeticFault, Abort };

// Runs on the crashing thread in the middle of the crash: it may only do what is safe
// there (no allocation, no locks, plain system calls). `thread_id` is the system's id of
// the crashing thread.
using FatalHandler = void (*)(FatalKind kind, uint64_t thread_id);

// Installs `handler` for every fatal kind, running on a reserved stack so that a stack
// overflow of the installing thread still gets it. After the handler, the crash goes on to
// whatever was installed before (in the end the system's own handling), so the process ends
// as it would have. Once per process: a second call fails and changes nothing. Failing to
// catch aborts alone does not fail the installation.
Status install_fatal_handler(FatalHandler handler);

// The system's id of the calling thread.
uint64_t current_thread_id();

}  // namespace platform
