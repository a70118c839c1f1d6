#pragma once
// Native crash records. When the process dies of a fault or aborts, the crash handler
// leaves three traces before the crash goes on: a note in the bootstrap log, an error line
// in the log, and a small record file "crash_vantrix___<time>_<code>.txt" in the log
// folder. The kinds of crash are named by the exception codes the records have always used.
#include <cstdint>
#include <string_view>

#include "logging/safe_text.h"
#include "platform/fatal_signals.h"

namespace crash {

inline constexpr uint32_t kAccessViolation = 0xC0000005;     // bad memory access
inline constexpr uint32_t kIllegalInstruction = 0xC000001D;  // e.g. AVX2 on an old processor
inline constexpr uint32_t kIntegerDivideByZero = 0xC0000094; // arithmetic fault
inline constexpr uint32_t kFatalAppExit = 0x40000015;        // abort

uint32_t exception_code(platform::FatalKind kind);

// Installs the crash handler once per process, then writes "原生崩溃捕获已安装" to the
// bootstrap log; a second call, or a failure, writes "原生崩溃捕获安装失败" and logs why.
// Start-up goes on either way.
void install_native_capture();

// The handler's work for one crash; crash-safe.
void write_native_crash_record(uint32_t code, uint64_t thread_id);

// "原生崩溃 exception_code=0x<code>".
void format_crash_note(logging::SafeText& out, uint32_t code);
// "crash_vantrix___%Y-%m-%d_%H-%M-%S_<code>.txt".
void format_record_name(logging::SafeText& out, const logging::LocalTime& when, uint32_t code);
// The record's lines.
void format_record_body(logging::SafeText& out, const logging::LocalTime& when, uint32_t code, uint64_t thread_id);

}  // namespace crash
