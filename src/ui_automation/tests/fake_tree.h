/*
 * Stands in for a real accessibility service: a test builds elements, files the top one under a
 * process id and scripts delays and timeouts through the public fields. Each element request first
 * counts itself and runs the hook, so a fake clock advances even for requests that then time out.
 */
#pragma once
// An accessibility tree made of rectangles, answering as a toolkit does: the child under a
// point is the first child whose rectangle holds it.
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "platform/accessibility.h"

struct FakeElement final : platform::AccessibleElement {
  explicit FakeElement(geometry::Rect r) : r(r) {}
  geometry::Rect rect() const override { return r; }
  std::shared_ptr<FakeElement> add(geometry::Rect c) {
    children.push_back(std::make_shared<FakeElement>(c));
    return children.back();
  }
  geometry::Rect r;
  std::vector<std::shared_ptr<FakeElement>> children;
};

class FakeTree final : public platform::AccessibilityTree {
 public:
  std::map<uint32_t, std::shared_ptr<FakeElement>> windows;  // by process id
  Status connect_error;
  std::set<uint32_t> hung;      // every call times out
  std::function<void()> on_call;  // e.g. advance a fake clock
  int calls = 0;

  Status connect() override { return connect_error; }
  void forget_programs() override {}
  platform::ElementAnswer window_element(uint32_t pid, const geometry::Rect&) override {
    tick();
    if (hung.count(pid)) return {nullptr, std::string("NoReply"), true};
    auto it = windows.find(pid);
    // An unknown pid gets neither element nor error, which the lookup takes as a window not
    // registered yet.
    return {it == windows.end() ? nullptr : it->second, {}, false};
  }
  platform::ElementAnswer child_at(const platform::AccessibleElement& parent, geometry::Point p) override {
    tick();
    // The parent carries no process id, so its owner is found by searching the hung programs'
    // trees for its address.
    for (const auto& [pid, root] : windows) {
      if (hung.count(pid) && find(root.get(), &parent)) return {nullptr, std::string("NoReply"), true};
    }
    for (const auto& c : static_cast<const FakeElement&>(parent).children) {
      const auto& r = c->r;
      // Right and bottom edges are outside: x 120 with width 60 holds 120 to 179.
      if (p.x >= r.x && p.x < r.right() && p.y >= r.y && p.y < r.bottom()) return {c, {}, false};
    }
    return {};
  }

 private:
  void tick() {
    ++calls;
    if (on_call) on_call();
  }
  static bool find(const FakeElement* at, const platform::AccessibleElement* want) {
    if (at == want) return true;
    for (const auto& c : at->children)
      if (find(c.get(), want)) return true;
    return false;
  }
};
