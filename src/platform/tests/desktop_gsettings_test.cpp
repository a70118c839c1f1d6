// The GSettings desktops (GNOME, Cinnamon, MATE) over GLib's in-memory settings backend: what
// is saved before a change is put back as it was, and a desktop that lacks some of the
// settings (MATE has no dark-look switch) restores the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/desktop_settings.h"

namespace {

using platform::DesktopPart;

constexpr DesktopPart kParts[] = {DesktopPart::theme, DesktopPart::wallpaper, DesktopPart::icons,
                                  DesktopPart::panel_autohide};

class GSettingsDesktop : public ::testing::Test {
 protected:
  void SetUp() override { setenv("GSETTINGS_BACKEND", "memory", 1); }
  void TearDown() override { unsetenv("XDG_CURRENT_DESKTOP"); }
};

TEST_F(GSettingsDesktop, EveryFlavourPutsBackWhatItSaved) {
  // The values a baseline taken on that desktop holds (for MATE and Cinnamon their schemas
  // are not installed here, so only the walk over their settings is shown).
  const struct {
    const char* desktop;
    platform::SavedValues theme;
  } cases[] = {
      {"GNOME", {}},
      {"X-Cinnamon", {{"org.cinnamon.desktop.interface gtk-theme", "'Mint-Y'"}}},
      {"MATE", {{"org.mate.interface gtk-theme", "'Menta'"}}},
  };
  for (const auto& c : cases) {
    setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    auto desktop = platform::make_desktop_settings();
    for (DesktopPart part : kParts) {
      auto saved = desktop->save(part);
      ASSERT_TRUE(saved) << c.desktop << ": " << saved.error();
      EXPECT_EQ(desktop->put_back(part, *saved), std::nullopt) << c.desktop << " part " << int(part);
    }
    EXPECT_EQ(desktop->put_back(DesktopPart::theme, c.theme), std::nullopt) << c.desktop;
  }
}

TEST_F(GSettingsDesktop, TheLookComesBackAsItWas) {
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  auto desktop = platform::make_desktop_settings();
  if (!desktop->capabilities().theme) GTEST_SKIP() << "GNOME's interface schema is not installed";
  const auto before = desktop->dark();
  auto saved = desktop->save(DesktopPart::theme);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(desktop->set_dark(!before.value_or(false)), std::nullopt);
  EXPECT_NE(desktop->dark(), before);
  ASSERT_EQ(desktop->put_back(DesktopPart::theme, *saved), std::nullopt);
  EXPECT_EQ(desktop->dark(), before);
}

}  // namespace
