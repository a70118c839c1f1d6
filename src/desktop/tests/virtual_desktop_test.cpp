#include "desktop/virtual_desktop.h"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/baseline.h"
#include "desktop/tests/fake_desktop_settings.h"
#include "support/temp_home.h"

namespace desktop {
namespace {

TEST(OpenedDesktopFile, ReadsOnlyARecordThatCanBeTheProgramsOwn) {
  struct Case {
    const char* text;
    std::optional<OpenedDesktop> read;
  };
  const Case cases[] = {
      {R"({"index": 2, "previous": 1})", OpenedDesktop{2, 1}},
      {R"({"previous": 0, "index": 4294967295, "x": "y"})", OpenedDesktop{4294967295u, 0}},  // any order, extra key
      {R"({"index": 0, "previous": 0})", std::nullopt},           // the user's first desktop
      {R"({"index": 1, "previous": 1})", std::nullopt},           // not after the one the user came from
      {R"({"index": 1, "previous": 3})", std::nullopt},
      {R"({"index": 4294967296, "previous": 0})", std::nullopt},  // would read as desktop 0
      {R"({"index": 4294967298, "previous": 1})", std::nullopt},
      {R"({"index": 2, "previous": 4294967296})", std::nullopt},
      {R"({"index": 2.0, "previous": 1})", std::nullopt},
      {R"({"index": "2", "previous": 1})", std::nullopt},
      {R"({"index": 2, "previous": -1})", std::nullopt},
      {R"({"index": 2, "previous": null})", std::nullopt},
      {R"({"index": 2})", std::nullopt},
      {R"({"index": 2, "previous": 1, "index": 0})", std::nullopt},  // repeated key
      {R"([2, 1])", std::nullopt},
      {R"({"index": 2, "previous": 1)", std::nullopt},               // cut short by a crash
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_opened_desktop(c.text), c.read) << c.text;
}

// A damaged record is no record: switching off asks the window manager for nothing (not for
// no desktops at all), and switching on adds a desktop of its own instead of taking the
// user's first one for it.
TEST(OpenedDesktopFile, ADamagedRecordLeavesTheUsersDesktopsAlone) {
  TempHome home;
  FakeDesktopSettings desk;
  desk.desktops = 1;
  desk.current = 0;
  for (const char* text : {R"({"index": 0, "previous": 0})", R"({"index": 4294967296, "previous": 0})"}) {
    SCOPED_TRACE(text);
    desk.journal.clear();
    std::ofstream(baseline_path()->parent_path() / kOpenedDesktopFile, std::ios::binary) << text;
    EXPECT_FALSE(read_opened_desktop());
    EXPECT_FALSE(opened_desktop_open(desk));
    EXPECT_EQ(close_desktop(desk), kOk);
    EXPECT_TRUE(desk.journal.empty());
    EXPECT_EQ(desk.desktops, 1u);
  }
  ASSERT_EQ(open_desktop(desk), kOk);
  EXPECT_EQ(read_opened_desktop(), (OpenedDesktop{1, 0}));
  EXPECT_EQ(desk.desktops, 2u);
}

}  // namespace
}  // namespace desktop
