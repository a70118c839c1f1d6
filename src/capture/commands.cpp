/*
 * Forwards the overlay page's commands to the one installed engine and turns its results into the
 * status or JSON text of the answer. Each command loads the engine pointer once and works on that
 * copy. A presentation report is parsed in full before the engine hears of it, so a malformed one
 * changes nothing.
 */
#include "capture/commands.h"

#include <atomic>

#include "capture/capture_service.h"

namespace capture {
namespace {

// Not owned: only the pointer is stored, so the service must outlive every command that may still
// be using it.
std::atomic<CaptureService*> g_engine{nullptr};
constexpr const char* kNotRunning = "截图引擎尚未启动";

}  // namespace

void install_engine(CaptureService* e) { g_engine.store(e); }
CaptureService* engine() { return g_engine.load(); }

Status start_capture_command(bool copy_only) {
  auto* e = engine();
  if (!e) return kNotRunning;
  auto now = Clock::now();
  return copy_only ? e->trigger_capture_copy("command", now) : e->trigger_capture("command", now);
}

Status annotator_ready_command(std::optional<double> prewarm_ms) {
  auto* e = engine();
  if (!e) return kNotRunning;
  e->annotator_ready(prewarm_ms);
  return kOk;
}

Result<std::string> show_annotator_command(uint64_t capture_id) {
  auto* e = engine();
  if (!e) return Error{kNotRunning};
  auto t = e->show_annotator(capture_id);
  if (!t) return Error{t.error()};
  return show_timing_json(*t);
}

Status hide_annotator_command(std::optional<uint64_t> capture_id) {
  auto* e = engine();
  if (!e) return kNotRunning;
  return e->hide_annotator(capture_id);
}

Status capture_presented_command(uint64_t capture_id, const nlohmann::ordered_json& timing) {
  auto* e = engine();
  if (!e) return kNotRunning;
  auto t = parse_frontend_timing(nlohmann::json::parse(timing.dump()));
  if (!t) return t.error();
  e->capture_presented(capture_id, *t);
  return kOk;
}

// Runs the same parser as capture_presented_command but asks for no engine, so a report can be
// checked before one is installed.
std::optional<std::string> check_timing(const nlohmann::ordered_json& timing) {
  auto t = parse_frontend_timing(nlohmann::json::parse(timing.dump()));
  if (!t) return t.error();
  return std::nullopt;
}

}  // namespace capture
