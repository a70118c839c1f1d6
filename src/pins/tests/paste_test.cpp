#include <gtest/gtest.h>

#include "pins/paste.h"
#include "pins/tests/fake_host.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

namespace pins {
namespace {

using clipboard::PasteContent;
using clipboard::PasteKind;

struct Paste : ::testing::Test {
  TempHome home;
  PinRegistry reg;
  FakeHost host;
  PinContext ctx{reg, host};
  PasteContent clipboard;
  std::vector<bool> convert_flags;

  void SetUp() override {
    host.on_destroyed = [this](const std::string& label) { forget_destroyed_window(reg, label); };
    ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.max_restorable_closed_pins = 5; }), kOk);
  }

  Status paste() {
    return paste_action(ctx, [this](bool convert) {
      convert_flags.push_back(convert);
      return clipboard;
    });
  }

  // The pin page closing a pin where it stands.
  void close(const std::string& label, PinRestore view = {}) { close_pin(ctx, label, {100, 40, view}); }
};

TEST_F(Paste, SameTextTwiceMakesOnePinThatComesBackAfterClosing) {
  clipboard = {PasteKind::Text, "hello"};
  host.cursor = {640, 360};
  ASSERT_EQ(paste(), kOk);
  ASSERT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(host.windows["pin-0"].query, "paste=pin-0&cx=640&cy=360");
  EXPECT_EQ(paste_content(reg, "pin-0")->text, "hello");
  EXPECT_EQ(reg.last_paste_sig.value, "text:hello");
  EXPECT_EQ(host.events, std::vector<std::string>{"paste_created"});

  // Again, nothing closed: the same pin comes to the front, no second window.
  ASSERT_EQ(place_pin(ctx, "pin-0", 640, 360, 100, 40), kOk);
  host.windows["pin-0"].focused = false;
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(host.windows.size(), 1u);
  EXPECT_TRUE(host.windows["pin-0"].focused);

  // Closed where it was moved to, zoomed and turned: paste brings it back the same way.
  const PinRestore view{300, 200, 1.5, 90, true, false, 0.8};
  close("pin-0", view);
  ASSERT_TRUE(host.windows.empty());
  ASSERT_EQ(paste(), kOk);
  ASSERT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(host.windows["pin-1"].query, "paste=pin-1&restore=1&bw=100&bh=40");
  auto payload = paste_content(reg, "pin-1");
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->text, "hello");
  EXPECT_EQ(payload->restore, view);
  EXPECT_EQ(reg.live_sigs.value["pin-1"], "text:hello");
  EXPECT_TRUE(reg.closed.value.empty());
  EXPECT_EQ(reg.last_paste_sig.value, "text:hello");

  // Once nothing closed is left, the reopened pin is found by its content.
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(convert_flags, std::vector<bool>(4, true));
}

TEST_F(Paste, ARepeatBeforeThePageHasPlacedThePinLeavesTheShowingToThePage) {
  clipboard = {PasteKind::Text, "hello"};
  ASSERT_EQ(paste(), kOk);
  host.calls.clear();
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(host.windows.size(), 1u);
  EXPECT_EQ(host.calls, std::vector<std::string>{}) << "shown before it stands where it belongs";
}

TEST_F(Paste, AnEmptyClipboardReopensNewestFirstThenDoesNothing) {
  clipboard = {PasteKind::Text, "a"};
  ASSERT_EQ(paste(), kOk);
  clipboard = {PasteKind::Color, "#112233"};
  ASSERT_EQ(paste(), kOk);
  close("pin-0");
  close("pin-1");
  ASSERT_TRUE(host.windows.empty());

  clipboard = {};
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(paste_content(reg, "pin-2")->hex, "#112233");
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(paste_content(reg, "pin-3")->text, "a");
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(host.windows.size(), 2u);
  EXPECT_FALSE(reg.payloads.value.count("pin-4"));
}

TEST_F(Paste, NewContentMakesANewPinAndRecordsItsPicture) {
  clipboard = {PasteKind::Text, "a"};
  ASSERT_EQ(paste(), kOk);
  clipboard = {PasteKind::Image, "png bytes"};
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(reg.buffers.value["pin-1"], "png bytes");
  EXPECT_EQ(paste_content(reg, "pin-1")->kind, "image");
  EXPECT_FALSE(paste_content(reg, "pin-1")->text);
  // The same picture again with the text pin closed: the newest closed pin comes back
  // first, the picture's pin stays where it is.
  close("pin-0");
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(paste_content(reg, "pin-2")->text, "a");
  // A text that differs only by white space is new content.
  clipboard = {PasteKind::Text, " a"};
  ASSERT_EQ(paste(), kOk);
  EXPECT_EQ(paste_content(reg, "pin-3")->text, " a");
}

TEST_F(Paste, AStaleSignatureIsDroppedAndThePinMadeAgain) {
  clipboard = {PasteKind::Text, "a"};
  ASSERT_EQ(paste(), kOk);
  // The window went without the destroy handler having run.
  host.windows.erase("pin-0");
  reg.last_paste_sig.value = "text:other";
  ASSERT_EQ(paste(), kOk);
  EXPECT_TRUE(host.windows.count("pin-1"));
  EXPECT_FALSE(reg.live_sigs.value.count("pin-0"));
}

TEST_F(Paste, AWindowFailureIsReportedAndTheRecordsStay) {
  clipboard = {PasteKind::Text, "a"};
  host.fail_create = true;
  EXPECT_EQ(paste(), "创建 Pin 窗口失败: no display");
  EXPECT_EQ(reg.live_sigs.value["pin-0"], "text:a");
  // The next paste of that content finds no window, drops the stale entry and tries again.
  host.fail_create = false;
  reg.last_paste_sig.value.reset();
  ASSERT_EQ(paste(), kOk);
  EXPECT_TRUE(host.windows.count("pin-1"));
}

TEST_F(Paste, ReopeningWithNothingClosedIsASuccess) {
  EXPECT_EQ(restore_last_closed_pin(ctx), kOk);
  EXPECT_TRUE(host.windows.empty());
}

TEST_F(Paste, PictureRecordsComeBackWithTheirBytes) {
  clipboard = {PasteKind::Image, "png"};
  ASSERT_EQ(paste(), kOk);
  close("pin-0");
  EXPECT_FALSE(reg.buffers.value.count("pin-0"));
  ASSERT_EQ(restore_last_closed_pin(ctx), kOk);
  EXPECT_EQ(reg.buffers.value["pin-1"], "png");
  EXPECT_EQ(reg.live_sigs.value["pin-1"], reg.last_paste_sig.value);
}

TEST(PasteQueries, BaseSizesReadBackExactly) {
  EXPECT_EQ(restore_query("pin-3", 320.0, 45.5), "paste=pin-3&restore=1&bw=320&bh=45.5");
  EXPECT_EQ(restore_query("pin-3", 0.1, 1e-7), "paste=pin-3&restore=1&bw=0.1&bh=1e-07");
  EXPECT_EQ(paste_query("pin-0", {-1920, 5}), "paste=pin-0&cx=-1920&cy=5");
}

}  // namespace
}  // namespace pins
