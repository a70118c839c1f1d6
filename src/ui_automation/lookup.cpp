/*
 * Finds the nested element rectangles under a screen point, for one capture at a time. prepare
 * comes first: it closes the statistics of the capture before, replaces the window records and
 * clears the chain and timeout state that queries share. A query takes the topmost window holding
 * the point, fetches that window's element if it is due, walks down from the deepest remembered
 * element that still holds the point, and turns the chain into clipped, growing rectangles. Errors
 * and spent time shorten the chain instead of failing the query, which then falls back to the
 * whole window.
 */
#include "ui_automation/lookup.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "telemetry_vps/events.h"

namespace ui_automation {
namespace {

using geometry::Point;
using geometry::Rect;

using geometry::contains;
using geometry::empty;

// Shared edges count as enclosed, so equal rectangles enclose each other and the caller has to
// rule out equality itself.
bool encloses(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.right() >= inner.right() && outer.bottom() >= inner.bottom();
}

uint64_t whole_ms(Clock::duration d) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

// Only overruns in a row give a program up for the capture: a toolkit that hesitates now and
// then (a busy main loop, a tree being rebuilt) answers the next question in time, and
// giving up on it would cost the user element snapping for the rest of the capture.
void ElementLookup::note_timeout(uint32_t pid) {
  // A new pid starts at 0, so the first overrun makes 1 and the second 2, unless note_answer
  // erased the count in between.
  if (++timeouts_[pid] >= 2) unresponsive_.insert(pid);
}

// Restarts the count only; a pid already in unresponsive_ stays there until the next prepare.
void ElementLookup::note_answer(uint32_t pid) { timeouts_.erase(pid); }

ElementLookup::ElementLookup(platform::AccessibilityTree& tree, std::function<Clock::time_point()> now)
    : tree_(tree), now_(std::move(now)) {}

void ElementLookup::close_capture() {
  // Also keeps the average below from dividing by zero.
  if (stats_.queries == 0) return;
  spdlog::debug("[UIA][timing] capture={} queries={} avg={}ms max={}ms cache_reuse={} budget_exceeded={}", capture_id_,
                stats_.queries, stats_.total_ms / stats_.queries, stats_.max_ms, stats_.cache_reuse,
                stats_.budget_exceeded);
  telemetry_vps::record_daily_perf_sample(stats_.perf_sample());
  spdlog::debug("[UIA][timing] perf_sample metric=uia_probe_ms sample_n={} p50={} p90={} p99={} max_val={} timeout_n={} "
                "cache_reused={}",
                stats_.queries, stats_.percentile(50), stats_.percentile(90), stats_.percentile(99),
                std::min<uint64_t>(stats_.max_ms, 4294967295u), stats_.budget_exceeded, stats_.cache_reuse);
}

void ElementLookup::prepare(const Prepare& p) {
  // Must run before the next two lines, since it reports the old statistics under the old capture
  // id.
  close_capture();
  stats_ = ProbeStats{};
  capture_id_ = p.capture_id;
  windows_.clear();
  // The minimum time point lies before any clock reading, so the first request for each window is
  // due at once.
  for (const auto& w : p.windows) windows_.push_back({w.class_name, w.title, w.rect, w.handle, w.pid, nullptr, Clock::time_point::min()});
  last_chain_.clear();
  last_target_.reset();
  unresponsive_.clear();
  timeouts_.clear();
  tree_.forget_programs();

  const auto start = now_();
  std::optional<size_t> target;
  for (size_t i = 0; i < windows_.size(); ++i) {
    if (contains(windows_[i].rect, p.cursor)) {
      target = i;
      break;
    }
  }
  bool warmed = false;
  // Warming up the window under the cursor spares the first query there the cost of fetching its
  // element within the budget.
  if (p.element_enabled && target) warmed = prepare_window(*target);
  spdlog::debug("[UIA][timing] prepare capture={} windows={} target={} element_enabled={} warmed={} elapsed={}ms",
                capture_id_, windows_.size(), target ? fmt::format("Some({})", *target) : std::string("None"),
                p.element_enabled, warmed, whole_ms(now_() - start));
}

bool ElementLookup::prepare_window(size_t index) {
  WindowRecord& rec = windows_[index];
  if (unresponsive_.count(rec.pid) || !rec.ask_at || now_() < *rec.ask_at) return false;
  // Cleared before the call, so that after an error the window is not asked again in this capture;
  // only an answer without an element sets a new time below.
  rec.ask_at.reset();
  auto ans = tree_.window_element(rec.pid, rec.rect);
  if (ans.error) {
    if (ans.timed_out) note_timeout(rec.pid);
    spdlog::warn("[UIA] z={} hwnd=0x{:x} pid={} class=\"{}\" title=\"{}\" 根获取失败，退化整窗: {}", index, rec.handle,
                 rec.pid, rec.class_name, rec.title, *ans.error);
  } else {
    note_answer(rec.pid);
    rec.root = ans.element;
    if (!rec.root) rec.ask_at = now_() + kAskAgainForWindow;
  }
  // True after a failed fetch too: the call was made, so the query must not count as cache reuse.
  return true;
}

// Asks for the child under the point level by level and puts each one in front, which leaves the
// deepest first. The start element is not part of the result; callers append it themselves.
ElementLookup::Descent ElementLookup::descend_from(const platform::Element& start, Point p, uint32_t pid,
                                                   Clock::time_point deadline) {
  Descent out;
  platform::Element current = start;
  for (int level = 0; level < kMaxDepth; ++level) {
    // Checked only between calls, so a single slow call can still overrun the deadline.
    if (now_() >= deadline) {
      out.deadline_hit = true;
      break;
    }
    if (unresponsive_.count(pid)) break;
    auto ans = tree_.child_at(*current, p);
    if (ans.error) {
      if (ans.timed_out) note_timeout(pid);
      // A quick failure leaves this false; only an error that comes back after the deadline counts
      // as spent budget.
      out.deadline_hit = now_() >= deadline;
      spdlog::debug("[UIA] 子元素查询失败 pid={} timed_out={}: {}", pid, ans.timed_out, *ans.error);
      break;
    }
    note_answer(pid);
    // A child that does not hold the point ends the walk.
    if (!ans.element || !contains(ans.element->rect(), p)) break;
    out.chain.insert(out.chain.begin(), ans.element);
    current = ans.element;
  }
  return out;
}

UiElementQueryResult ElementLookup::query(const Query& q) {
  const auto start = now_();
  const auto deadline = start + kQueryBudget;
  UiElementQueryResult out;
  out.capture_id = capture_id_;

  std::optional<size_t> z;
  for (size_t i = 0; i < windows_.size(); ++i) {
    if (contains(windows_[i].rect, q.point)) {
      z = i;
      break;
    }
  }
  if (!z) {
    if (last_target_) spdlog::debug("[UIA] target changed old=0x{:x} new=None q=({},{})", *last_target_, q.point.x, q.point.y);
    last_chain_.clear();
    last_target_.reset();
    stats_.add(whole_ms(now_() - start));
    return out;
  }
  // Runs after the clock was read, so a slow fetch uses up the same 80 ms as the descent.
  const bool built_now = prepare_window(*z);
  WindowRecord& rec = windows_[*z];

  const bool reuse = last_target_ && *last_target_ == rec.handle;
  if (!reuse) {
    spdlog::debug("[UIA] target changed old={} new=0x{:x} z={} pid={} class=\"{}\" title=\"{}\" q=({},{}) rect=({},{},{}x{}) "
                  "discard_old_chain={}",
                  last_target_ ? fmt::format("0x{:x}", *last_target_) : std::string("None"), rec.handle, *z, rec.pid,
                  rec.class_name, rec.title, q.point.x, q.point.y, rec.rect.x, rec.rect.y, rec.rect.width,
                  rec.rect.height, true);
    last_chain_.clear();
  }
  last_target_ = rec.handle;

  // Taken separately because a failed fetch leaves no root and hence no descent that could report
  // the deadline.
  const bool over_budget_before = now_() - start >= kQueryBudget;
  std::vector<platform::Element> chain;
  bool found = false;
  bool deadline_hit = false;
  size_t resume = last_chain_.size();
  // The chain is deepest first, so the first hit is the closest usable start. With button, pane,
  // panel and frame remembered, a point that left the button but not the pane gives resume = 1:
  // the walk restarts at the pane, and pane, panel and frame are appended again.
  for (size_t i = 0; i < last_chain_.size(); ++i) {
    if (contains(last_chain_[i]->rect(), q.point)) {
      resume = i;
      break;
    }
  }
  if (resume < last_chain_.size()) {
    auto d = descend_from(last_chain_[resume], q.point, rec.pid, deadline);
    deadline_hit = d.deadline_hit;
    chain = std::move(d.chain);
    chain.insert(chain.end(), last_chain_.begin() + static_cast<std::ptrdiff_t>(resume), last_chain_.end());
    found = chain.size() > 1;  // anything below the window's own element
  } else if (rec.root) {
    auto d = descend_from(rec.root, q.point, rec.pid, deadline);
    deadline_hit = d.deadline_hit;
    found = !d.chain.empty();
    chain = std::move(d.chain);
    chain.push_back(rec.root);
  }
  // Stored unclipped, because the next query tests the elements' own rectangles and descends from
  // them.
  last_chain_ = chain;

  // A strictly growing nest, clipped to the window, ending with the window.
  std::vector<Rect> kept;
  // Clips first, then compares: a field at x 300, 400 wide, in a window ending at x 500 is kept
  // 200 wide. A rectangle equal to the last one kept, or not enclosing it, is skipped and the walk
  // up goes on.
  auto keep = [&](Rect r) {
    if (empty(r)) return;
    if (!empty(rec.rect)) {
      auto c = geometry::intersect(r, rec.rect);
      if (!c) return;
      r = *c;
    }
    if (kept.empty() || (r != kept.back() && encloses(r, kept.back()))) kept.push_back(r);
  };
  // The window's own element stands for the whole window record: some toolkits give it their
  // client area only, which would put a rectangle without the point first over the title bar.
  for (const auto& e : chain) keep(e == rec.root ? rec.rect : e->rect());
  if (!empty(rec.rect) && (kept.empty() || kept.back() != rec.rect)) kept.push_back(rec.rect);
  for (const auto& r : kept) out.rects.push_back({r.x - q.origin.x, r.y - q.origin.y, r.width, r.height});

  const bool over_budget = over_budget_before || deadline_hit;
  // Retrying is offered only when time ran out before anything below the window was found. A 90 ms
  // root fetch qualifies; a 50 ms fetch plus one 50 ms level that found a panel does not, though
  // it still counts as over budget.
  out.retryable = !found && over_budget;

  const uint64_t ms = whole_ms(now_() - start);
  stats_.add(ms);
  // Counts queries that fetched no window element, whether or not the chain was reused.
  if (!built_now) ++stats_.cache_reuse;
  if (over_budget) {
    ++stats_.budget_exceeded;
    spdlog::debug("[UIA][timing] query capture={} q=({},{}) 超过{}ms软预算 total={}ms layers={} transient_empty_root={} "
                  "retryable={}",
                  capture_id_, q.point.x, q.point.y, kQueryBudget.count(), ms, out.rects.size(), false, out.retryable);
  } else {
    std::string sizes;
    for (const auto& r : out.rects) sizes += fmt::format("({}, {})", r.width, r.height);
    spdlog::trace("[UIA] q=({},{}) target=0x{:x} z={} reuse={} 原始链{}层 过滤后{}层 sizes=[{}]", q.point.x, q.point.y,
                  rec.handle, *z, reuse, chain.size(), out.rects.size(), sizes);
    spdlog::trace("[UIA][timing] query capture={} total={}ms layers={} cache_reuse={} transient_empty_root={} retryable={}",
                  capture_id_, ms, out.rects.size(), !built_now, false, out.retryable);
  }
  return out;
}

}  // namespace ui_automation
