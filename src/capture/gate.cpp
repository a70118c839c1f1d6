/*
 * Decides whether a trigger becomes a capture, from two separate states with a mutex each: the
 * page's readiness with its parked trigger, and the current session. try_open moves the session to
 * Starting, mark_shown to Showing, and end back to Idle. Triggers held back are handed out once,
 * by mark_ready or end, and the caller has to run them again. No method holds both locks at the
 * same time, so there is no lock order to keep.
 */
#include "capture/gate.h"

#include <spdlog/spdlog.h>

#include "common/durations.h"

namespace capture {

const char* phase_name(CapturePhase phase) {
  switch (phase) {
    case CapturePhase::Idle: return "Idle";
    case CapturePhase::Starting: return "Starting";
    case CapturePhase::Showing: return "Showing";
  }
  return "Idle";
}

// False covers both a parked and a dropped trigger; only the log tells them apart.
bool CaptureGate::admit_or_park(const ParkedCapture& trigger) {
  std::lock_guard lock(engine_mu_);
  if (engine_.page_ready) return true;
  if (engine_.parked) {
    spdlog::debug("[截图引擎冷启动] 已有更早的待执行截图，忽略来自 {} 的重复触发", trigger.source);
    return false;
  }
  engine_.parked = trigger;
  spdlog::info("[截图引擎冷启动] 来源={} 渲染链尚未就绪，保存原始触发时刻并延后抓屏", trigger.source);
  return false;
}

// Copies the session under the lock, judges the copy without it, then locks again and opens only
// if nothing has changed. An idle session goes straight to the second lock with an empty reason.
bool CaptureGate::try_open(uint64_t id, std::string_view source, Clock::time_point trigger_instant,
                           const std::function<bool()>& overlay_visible, Clock::time_point now) {
  CapturePhase phase;
  uint64_t old_id;
  Clock::duration elapsed;
  {
    std::lock_guard lock(session_mu_);
    phase = session_.phase;
    old_id = session_.capture_id;
    elapsed = now - session_.phase_started;
  }
  std::string elapsed_text = durations::text(elapsed);
  std::string reason;
  if (phase == CapturePhase::Showing) {
    // An empty callback or one that throws leaves this false, so a session whose overlay has gone
    // cannot refuse every later trigger.
    bool visible = false;
    try {
      visible = overlay_visible && overlay_visible();
    } catch (...) {
      visible = false;
    }
    if (visible) {
      spdlog::debug("[截图] 截图会话进行中(遮罩已显示 持续{} capture_id={})，忽略来自 {} 的重复触发", elapsed_text,
                    old_id, source);
      return false;
    }
    reason = "上一会话标记为已显示但遮罩窗口不可见(疑似 webview 异常)";
  } else if (phase == CapturePhase::Starting) {
    // With the limit of 10 s, a session 9.9 s into Starting still refuses the trigger; at exactly
    // 10 s it is taken over.
    if (elapsed < kStartingTakeOver) {
      spdlog::debug("[截图] 截图会话正在启动(持续{} capture_id={})，忽略来自 {} 的重复触发", elapsed_text, old_id,
                    source);
      return false;
    }
    reason = "上一会话启动超时未显示遮罩(" + elapsed_text + ")";
  }
  std::lock_guard lock(session_mu_);
  // The lock was free in between, so another thread may have changed the session. When two
  // triggers both saw Idle with id 0, the first one opens, and the second finds Starting here and
  // gives up.
  if (session_.phase != phase || session_.capture_id != old_id) {
    spdlog::debug("[截图] 会话状态已被其他触发改写(phase={} capture_id={})，忽略来自 {} 的本次触发",
                  phase_name(session_.phase), session_.capture_id, source);
    return false;
  }
  if (!reason.empty())
    spdlog::warn("[截图] {}，复位闸门并由来自 {} 的新请求接管(旧 capture_id={})", reason, source, old_id);
  session_.phase = CapturePhase::Starting;
  session_.capture_id = id;
  session_.phase_started = now;
  session_.trigger_instant = trigger_instant;
  session_.source = std::string(source);
  session_.finishing = false;
  after_end_.reset();  // kept for a session that another one took over
  spdlog::debug("[截图] 会话开启 capture_id={} 来源={}", id, source);
  return true;
}

// A late end for capture 4 while 5 is open does nothing, so an overtaken capture cannot close its
// successor. Without an id, whichever session is open ends.
std::optional<ParkedCapture> CaptureGate::end(std::optional<uint64_t> id, std::string_view reason) {
  std::lock_guard lock(session_mu_);
  if (session_.phase == CapturePhase::Idle || (id && *id != session_.capture_id)) return std::nullopt;
  spdlog::debug("[截图] 会话结束 capture_id={} 原因={}", session_.capture_id, reason);
  session_.phase = CapturePhase::Idle;
  // Ids are handed out from 1, so 0 matches no capture. finishing_failed relies on this: it
  // compares only the id, not the phase.
  session_.capture_id = 0;
  session_.phase_started = Clock::now();
  session_.source.clear();
  session_.finishing = false;
  std::optional<ParkedCapture> next;
  // Swapped rather than moved: a moved-from optional still holds a value, and the next end would
  // hand out a trigger again.
  next.swap(after_end_);
  return next;
}

void CaptureGate::mark_finishing(uint64_t id) {
  std::lock_guard lock(session_mu_);
  if (session_.phase != CapturePhase::Idle && session_.capture_id == id) session_.finishing = true;
}

// True means the trigger is dealt with, whether it was kept or dropped because another one already
// waits. False leaves it to the caller.
bool CaptureGate::defer_while_finishing(const ParkedCapture& trigger) {
  std::lock_guard lock(session_mu_);
  if (session_.phase == CapturePhase::Idle || !session_.finishing) return false;
  if (after_end_) {
    spdlog::debug("[截图] 截图会话正在结束(capture_id={})，已有待执行触发，忽略来自 {} 的触发", session_.capture_id,
                  trigger.source);
    return true;
  }
  after_end_ = trigger;
  spdlog::info("[截图] 截图会话正在结束(capture_id={})，来自 {} 的触发在其结束后执行", session_.capture_id,
               trigger.source);
  return true;
}

void CaptureGate::finishing_failed(uint64_t id) {
  std::lock_guard lock(session_mu_);
  if (session_.capture_id != id) return;
  session_.finishing = false;
  if (after_end_)
    spdlog::info("[截图] capture_id={} 隐藏失败，截图继续，来自 {} 的触发作废", id, after_end_->source);
  // Left in place, this trigger would start a capture whenever the continuing one ends, long after
  // it was asked for.
  after_end_.reset();
}

void CaptureGate::mark_shown(uint64_t id) {
  std::lock_guard lock(session_mu_);
  // Both checks matter: the id keeps a late report of an overtaken capture from marking its
  // successor, and the phase keeps a repeated call from restarting phase_started.
  if (session_.phase == CapturePhase::Starting && session_.capture_id == id) {
    session_.phase = CapturePhase::Showing;
    session_.phase_started = Clock::now();
  }
}

// A parked trigger and the open session both stay as they are; only new triggers are held back.
void CaptureGate::mark_not_ready(std::string_view reason) {
  std::lock_guard lock(engine_mu_);
  engine_.page_ready = false;
  spdlog::debug("[截图引擎] 标记未就绪: {}", reason);
}

std::optional<ParkedCapture> CaptureGate::mark_ready() {
  std::optional<ParkedCapture> parked;
  {
    // Setting the flag and taking the trigger under one lock leaves no gap: a trigger either parks
    // first and is returned here, or comes later and passes.
    std::lock_guard lock(engine_mu_);
    engine_.page_ready = true;
    parked.swap(engine_.parked);
  }
  shared_listener_ready.store(true);
  return parked;
}

CaptureSession CaptureGate::session() const {
  std::lock_guard lock(session_mu_);
  return session_;
}

bool CaptureGate::page_ready() const {
  std::lock_guard lock(engine_mu_);
  return engine_.page_ready;
}

}  // namespace capture
