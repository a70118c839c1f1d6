#include <gtest/gtest.h>

#include <fmt/format.h>

#include "pins/pin_windows.h"
#include "pins/tests/fake_host.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

namespace pins {
namespace {

// "fake png" in base64.
constexpr const char* kPngBase64 = "ZmFrZSBwbmc=";

struct PinWindows : ::testing::Test {
  TempHome home;
  PinRegistry reg;
  FakeHost host;
  PinContext ctx{reg, host};

  void SetUp() override {
    host.on_destroyed = [this](const std::string& label) { forget_destroyed_window(reg, label); };
  }

  // A paste pin as the paste action leaves it: payload, signature, window, registered.
  std::string paste_pin(const std::string& text) {
    const std::string label = new_pin_label(reg);
    reg.payloads.value[label] = PastePayload{"text", text, std::nullopt, std::nullopt};
    reg.live_sigs.value[label] = "text:" + text;
    EXPECT_EQ(host.create_window(label, "paste=" + label), kOk);
    register_pin_window(reg, label);
    return label;
  }

  void set_max_closed(uint32_t n) {
    ASSERT_EQ(settings::update_settings([n](settings::Settings& s) { s.max_restorable_closed_pins = n; }), kOk);
  }
};

TEST_F(PinWindows, PinImagePutsTheContentExactlyOnTheSelection) {
  // The window manager frames the window: its content starts 8 right and 1 below the corner.
  host.next_content_offset = {8, 1};
  ASSERT_EQ(pin_image(ctx, kPngBase64, 100, 200, 300, 150), kOk);
  ASSERT_TRUE(host.windows.count("pin-0"));
  const FakeWindow& w = host.windows["pin-0"];
  EXPECT_EQ(w.query, "id=pin-0");
  EXPECT_EQ(w.position, (geometry::Point{92, 199}));
  EXPECT_EQ(w.size, (geometry::Size{300, 150}));
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.focused);
  EXPECT_EQ(reg.buffers.value["pin-0"], "fake png");
  EXPECT_EQ(host.events, std::vector<std::string>{"pin_created"});
  // A selection pin has a picture only: no pasted content.
  EXPECT_EQ(paste_content(reg, "pin-0").error(), "贴图内容 pin-0 不存在");
}

TEST_F(PinWindows, PinImageRefusesBadBase64AndReportsWindowFailures) {
  EXPECT_EQ(pin_image(ctx, "ZmFrZ$==", 0, 0, 10, 10)->rfind("base64 解码失败: ", 0), 0u);
  EXPECT_TRUE(host.windows.empty());
  EXPECT_EQ(reg.next_label.load(), 0u);  // nothing was made, no number used
  host.fail_create = true;
  EXPECT_EQ(pin_image(ctx, kPngBase64, 0, 0, 10, 10), "创建 Pin 窗口失败: no display");
}

TEST_F(PinWindows, LabelsAreSharedAndNeverReused) {
  const std::string first = paste_pin("a");
  ASSERT_EQ(pin_image(ctx, kPngBase64, 0, 0, 10, 10), kOk);
  EXPECT_EQ(first, "pin-0");
  EXPECT_TRUE(host.windows.count("pin-1"));
  EXPECT_EQ(new_pin_label(reg), "pin-2");
}

TEST_F(PinWindows, PlacePinCentresOnThePointerInsideTheMonitor) {
  struct Case {
    const char* what;
    int32_t cx, cy;
    double w, h;
    geometry::Point want;
  } cases[] = {
      {"in the middle", 500, 400, 200, 100, {400, 350}},
      {"10 px from the right edge", 1910, 400, 200, 100, {1720, 350}},
      {"near the top-left corner", 5, 5, 200, 100, {0, 0}},
      {"wider than the monitor keeps its x", 500, 400, 3000, 100, {-1000, 350}},
  };
  for (const auto& c : cases) {
    const std::string label = paste_pin(c.what);
    ASSERT_EQ(place_pin(ctx, label, c.cx, c.cy, c.w, c.h), kOk) << c.what;
    EXPECT_EQ(host.windows[label].position, c.want) << c.what;
    EXPECT_TRUE(host.windows[label].visible) << c.what;
    EXPECT_TRUE(host.windows[label].focused) << c.what;
  }
  EXPECT_EQ(place_pin(ctx, "pin-99", 0, 0, 10, 10), "窗口 pin-99 不存在");
  EXPECT_EQ(place_pin_at(ctx, "pin-99", 0, 0, 10, 10), "窗口 pin-99 不存在");
}

TEST_F(PinWindows, PlacePinUsesTheScaleForThePhysicalSize) {
  host.scale = 2.0;
  const std::string label = paste_pin("x");
  ASSERT_EQ(place_pin(ctx, label, 1000, 500, 100, 50), kOk);
  EXPECT_EQ(host.windows[label].logical_w, 100);
  EXPECT_EQ(host.windows[label].position, (geometry::Point{900, 450}));
}

TEST_F(PinWindows, PlacePinAtFallsBackToThePrimaryMonitor) {
  host.monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const std::string label = paste_pin("x");
  // Its centre lies on the second monitor: clamped there.
  ASSERT_EQ(place_pin_at(ctx, label, 3140, 100, 100, 100), kOk);
  EXPECT_EQ(host.windows[label].position, (geometry::Point{3100, 100}));
  // Its centre lies on no monitor: clamped into the primary one.
  ASSERT_EQ(place_pin_at(ctx, label, 5000, 5000, 100, 100), kOk);
  EXPECT_EQ(host.windows[label].position, (geometry::Point{1820, 980}));
  host.primary.reset();
  ASSERT_EQ(place_pin_at(ctx, label, 5000, 5000, 100, 100), kOk);
  EXPECT_EQ(host.windows[label].position, (geometry::Point{5000, 5000}));
}

TEST_F(PinWindows, ClosingKeepsTheNewestPastePinsUpToTheLimit) {
  set_max_closed(2);
  for (const char* t : {"one", "two", "three"}) {
    const std::string label = paste_pin(t);
    CloseRequest req{120, 45, {10, 20, 1.5, 90, true, false, 0.5}};
    close_pin(ctx, label, req);
    EXPECT_FALSE(host.windows.count(label));
  }
  ASSERT_EQ(reg.closed.value.size(), 2u);
  EXPECT_EQ(*reg.closed.value[0].payload.text, "two");
  EXPECT_EQ(*reg.closed.value[1].payload.text, "three");
  const ClosedPin& last = reg.closed.value[1];
  EXPECT_EQ(last.base_w, 120);
  EXPECT_EQ(last.view, (PinRestore{10, 20, 1.5, 90, true, false, 0.5}));
  EXPECT_FALSE(last.payload.restore);
  EXPECT_FALSE(last.bytes);

  // A limit of 0 empties the list at the next close of a paste pin.
  set_max_closed(0);
  close_pin(ctx, paste_pin("four"), {});
  EXPECT_TRUE(reg.closed.value.empty());
}

TEST_F(PinWindows, ClosingASelectionPinKeepsNoRecord) {
  set_max_closed(5);
  ASSERT_EQ(pin_image(ctx, kPngBase64, 0, 0, 10, 10), kOk);
  close_pin(ctx, "pin-0", {});
  EXPECT_TRUE(reg.closed.value.empty());
  EXPECT_FALSE(host.windows.count("pin-0"));
  // Closing or destroying a window that is gone is no error.
  close_pin(ctx, "pin-0", {});
  destroy_pin(ctx, "pin-0");
}

TEST_F(PinWindows, ADestroyedPinLeavesNoRecordsBehind) {
  set_max_closed(5);
  const std::string label = paste_pin("bye");
  reg.buffers.value[label] = "png";
  reg.passthrough.value.insert(label);
  reg.last_paste_sig.value = "text:bye";
  destroy_pin(ctx, label);
  EXPECT_FALSE(reg.buffers.value.count(label));
  EXPECT_FALSE(reg.payloads.value.count(label));
  EXPECT_FALSE(reg.live_sigs.value.count(label));
  EXPECT_FALSE(reg.passthrough.value.count(label));
  EXPECT_TRUE(reg.closed.value.empty());  // destroy keeps no record for reopening
  EXPECT_EQ(reg.last_paste_sig.value, "text:bye");
}

// The label comes from a page: another page's window is not a pin.
TEST_F(PinWindows, OnlyPinWindowsArePlacedOrClosed) {
  for (const char* label : {"settings", "main", "annotator"}) {
    ASSERT_EQ(host.create_window(label, "x.html"), kOk);
    EXPECT_EQ(place_pin(ctx, label, 10, 10, 50, 50), fmt::format("窗口 {} 不存在", label));
    EXPECT_EQ(place_pin_at(ctx, label, 10, 10, 50, 50), fmt::format("窗口 {} 不存在", label));
    destroy_pin(ctx, label);
    close_pin(ctx, label, CloseRequest{});
    EXPECT_TRUE(host.window_exists(label)) << label;
    EXPECT_FALSE(host.windows[label].visible) << label;
  }
}

TEST_F(PinWindows, HideAllAlternatesAndANewPinStartsFromShown) {
  toggle_hide_all(ctx);  // no pins: nothing changes
  EXPECT_FALSE(reg.hidden.load());

  const std::string a = paste_pin("a");
  const std::string b = paste_pin("b");
  host.windows[a].visible = host.windows[b].visible = true;
  toggle_hide_all(ctx);
  EXPECT_TRUE(reg.hidden.load());
  EXPECT_FALSE(host.windows[a].visible);
  EXPECT_FALSE(host.windows[b].visible);

  // A new pin while the others are hidden: they stay hidden, the flag says "shown".
  const std::string c = paste_pin("c");
  host.windows[c].visible = true;
  EXPECT_FALSE(reg.hidden.load());
  EXPECT_FALSE(host.windows[a].visible);
  toggle_hide_all(ctx);
  EXPECT_FALSE(host.windows[c].visible);
  EXPECT_TRUE(reg.hidden.load());
  toggle_hide_all(ctx);
  for (const auto& l : {a, b, c}) EXPECT_TRUE(host.windows[l].visible) << l;
  // Showing again leaves the focus alone.
  for (const auto& call : host.calls) EXPECT_EQ(call.rfind("focus", 0), std::string::npos) << call;
}

TEST_F(PinWindows, PassthroughTogglesThePinUnderThePointer) {
  const std::string a = paste_pin("a");
  const std::string b = paste_pin("b");
  host.windows[a] = {"", {0, 0}, {100, 100}, {}, 0, 0, true};
  host.windows[b] = {"", {200, 0}, {100, 100}, {}, 0, 0, true};

  host.cursor = {50, 50};
  toggle_passthrough(ctx);
  EXPECT_TRUE(host.windows[a].click_through);
  EXPECT_TRUE(reg.passthrough.value.count(a));
  toggle_passthrough(ctx);  // over a click-through pin: it takes the mouse again
  EXPECT_FALSE(host.windows[a].click_through);
  EXPECT_TRUE(reg.passthrough.value.empty());

  host.cursor = {299, 99};  // the last pixel inside b
  toggle_passthrough(ctx);
  host.cursor = {50, 50};
  toggle_passthrough(ctx);
  EXPECT_TRUE(host.windows[a].click_through && host.windows[b].click_through);

  // A hidden pin under the pointer is not found; away from every pin all are cleared.
  host.windows[a].visible = false;
  toggle_passthrough(ctx);
  EXPECT_FALSE(host.windows[a].click_through);
  EXPECT_FALSE(host.windows[b].click_through);
  EXPECT_TRUE(reg.passthrough.value.empty());
}

TEST(PastePayloadJson, LeavesOutWhatIsAbsent) {
  EXPECT_EQ(payload_json({"text", "hi", std::nullopt, std::nullopt}).dump(), R"({"kind":"text","text":"hi"})");
  EXPECT_EQ(payload_json({"color", std::nullopt, "#FF0000", PinRestore{-5, 7, 1.25, 270, false, true, 0.5}}).dump(),
            R"({"kind":"color","hex":"#FF0000","restore":{"x":-5,"y":7,"scale":1.25,"rotation":270,"flip_h":false,"flip_v":true,"opacity":0.5}})");
}

}  // namespace
}  // namespace pins
