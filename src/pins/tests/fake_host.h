/*
 * Implements PinHost over an in-memory map so that tests can drive pin code and inspect the
 * outcome through public fields. Queries about one window answer the error "gone" for an unknown
 * label, while the setters, show and hide index the map and so add a record for it. Creating,
 * showing, hiding, focusing and destroying are logged in `calls`; moves, sizes and click-through
 * show only in the window's record. Destroying a window also runs on_destroyed, through which a
 * test can connect the registry's cleanup.
 */
#pragma once
// A window host without a display: windows are records, every call is noted, monitors and
// the pointer are set by the test.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pins/pin_host.h"

namespace pins {

struct FakeWindow {
  std::string query;
  geometry::Point position;           // outer top-left, physical
  // outer_size answers this unchanged; content_offset is not added to it.
  geometry::Size size;                // physical
  geometry::Point content_offset;     // where the content starts inside the frame
  double logical_w = 0, logical_h = 0;
  bool visible = false;
  bool focused = false;
  bool click_through = false;
};

class FakeHost : public PinHost {
 public:
  std::map<std::string, FakeWindow> windows;
  std::vector<geometry::Rect> monitors = {{0, 0, 1920, 1080}};
  // Reset it to play a system that reports no primary monitor.
  std::optional<geometry::Rect> primary = geometry::Rect{0, 0, 1920, 1080};
  geometry::Point cursor;
  // Shared by all windows, whatever monitor they stand on.
  double scale = 1.0;
  bool fail_create = false;
  // Frame a window manager puts around newly created windows.
  geometry::Point next_content_offset;
  std::vector<std::string> events;
  std::vector<std::string> calls;
  // What the shell's window observer does when a window goes.
  std::function<void(const std::string&)> on_destroyed;

  Status create_window(const std::string& label, const std::string& query) override {
    // Logged before the failure check, so a refused creation still appears in `calls` although no
    // window is recorded.
    calls.push_back("create " + label);
    if (fail_create) return std::string("no display");
    // The frame offset is copied now, so changing next_content_offset later affects new windows
    // only. The window starts hidden and unfocused.
    windows[label] = FakeWindow{query, {}, {}, next_content_offset};
    return kOk;
  }
  bool window_exists(const std::string& label) override { return windows.count(label) > 0; }
  std::vector<std::string> window_labels() override {
    std::vector<std::string> out;
    // Labels come in string order, not creation order: "pin-10" precedes "pin-2".
    for (const auto& [l, _] : windows) out.push_back(l);
    return out;
  }
  Result<double> scale_factor(const std::string& label) override {
    if (!windows.count(label)) return Error{"gone"};
    return scale;
  }
  Result<geometry::Point> outer_position(const std::string& label) override {
    if (!windows.count(label)) return Error{"gone"};
    return windows[label].position;
  }
  Result<geometry::Point> inner_position(const std::string& label) override {
    if (!windows.count(label)) return Error{"gone"};
    const auto& w = windows[label];
    // A window at x 100 with an offset of 8 has its content at 108.
    return geometry::Point{w.position.x + w.content_offset.x, w.position.y + w.content_offset.y};
  }
  Result<geometry::Size> outer_size(const std::string& label) override {
    if (!windows.count(label)) return Error{"gone"};
    return windows[label].size;
  }
  Result<bool> visible(const std::string& label) override {
    if (!windows.count(label)) return Error{"gone"};
    return windows[label].visible;
  }
  Status set_logical_size(const std::string& label, double w, double h) override {
    windows[label].logical_w = w;
    windows[label].logical_h = h;
    // The cast drops the fraction, unlike physical_length: 45.5 at scale 1 becomes 45 here but 46
    // there.
    windows[label].size = {static_cast<int32_t>(w * scale), static_cast<int32_t>(h * scale)};
    return kOk;
  }
  Status set_physical_size(const std::string& label, int32_t w, int32_t h) override {
    // The logical size keeps its earlier value, so a test can still read what set_logical_size was
    // given.
    windows[label].size = {w, h};
    return kOk;
  }
  Status set_physical_position(const std::string& label, int32_t x, int32_t y) override {
    windows[label].position = {x, y};
    return kOk;
  }
  Status show(const std::string& label) override {
    calls.push_back("show " + label);
    windows[label].visible = true;
    return kOk;
  }
  Status hide(const std::string& label) override {
    calls.push_back("hide " + label);
    windows[label].visible = false;
    return kOk;
  }
  Status focus(const std::string& label) override {
    calls.push_back("focus " + label);
    // At most one window holds the focus; an unknown label takes it from all of them.
    for (auto& [l, w] : windows) w.focused = l == label;
    return kOk;
  }
  Status destroy(const std::string& label) override {
    calls.push_back("destroy " + label);
    // The record goes before the callback runs, so an observer already finds the window missing.
    // The callback also runs for a label that had no window.
    windows.erase(label);
    if (on_destroyed) on_destroyed(label);
    return kOk;
  }
  Status set_click_through(const std::string& label, bool through) override {
    windows[label].click_through = through;
    return kOk;
  }
  std::optional<geometry::Rect> monitor_at(geometry::Point p) override {
    for (const auto& m : monitors) {
      // The right and bottom edges are exclusive: x 1920 lies outside a monitor spanning 0 to
      // 1920, so side-by-side monitors never both claim a point.
      if (p.x >= m.x && p.x < m.x + m.width && p.y >= m.y && p.y < m.y + m.height) return m;
    }
    return std::nullopt;
  }
  std::optional<geometry::Rect> primary_monitor() override { return primary; }
  geometry::Point cursor_pos() override { return cursor; }
  void send_event(const std::string& name) override { events.push_back(name); }
};

}  // namespace pins
