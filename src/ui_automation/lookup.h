#pragma once
// What the worker computes for one capture: the window records of its snapshot, the element
// chain under a point with its caches, and the capture's query statistics. Runs on the
// worker thread only.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "ui_automation/records.h"

namespace ui_automation {

using Clock = std::chrono::steady_clock;

// A query's soft budget: past it the descent stops where it is.
inline constexpr std::chrono::milliseconds kQueryBudget{80};
inline constexpr int kMaxDepth = 64;
// How long a window whose program did not know it yet is answered whole before it is asked again.
inline constexpr std::chrono::milliseconds kAskAgainForWindow{1000};

class ElementLookup {
 public:
  explicit ElementLookup(platform::AccessibilityTree& tree, std::function<Clock::time_point()> now = Clock::now);

  void prepare(const Prepare& p);
  // For a query of the current capture.
  UiElementQueryResult query(const Query& q);

  uint64_t current_capture() const { return capture_id_; }
  const ProbeStats& stats() const { return stats_; }

 private:
  struct WindowRecord {
    std::string class_name;
    std::string title;
    geometry::Rect rect;
    uint64_t handle = 0;
    uint32_t pid = 0;
    platform::Element root;
    // When the program may be asked for the window's element; none: not again this capture.
    // One that answered without it is asked again a little later: a program started just
    // before the capture registers its windows a moment later.
    std::optional<Clock::time_point> ask_at = Clock::time_point::min();
  };
  struct Descent {
    std::vector<platform::Element> chain;  // deepest first
    bool deadline_hit = false;
  };

  // Fetches the window's top element once per capture; true when it fetched now.
  bool prepare_window(size_t index);
  Descent descend_from(const platform::Element& start, geometry::Point p, uint32_t pid, Clock::time_point deadline);
  void close_capture();

  platform::AccessibilityTree& tree_;
  std::function<Clock::time_point()> now_;
  uint64_t capture_id_ = 0;
  std::vector<WindowRecord> windows_;
  std::vector<platform::Element> last_chain_;  // deepest first, ending with the window's element
  std::optional<uint64_t> last_target_;
  // Programs that let calls run into their limit twice are not asked again in this capture:
  // once may be a program building its accessibility objects, twice is one that hangs.
  void note_timeout(uint32_t pid);
  void note_answer(uint32_t pid);
  std::map<uint32_t, int> timeouts_;
  std::set<uint32_t> unresponsive_;
  ProbeStats stats_;
};

}  // namespace ui_automation
