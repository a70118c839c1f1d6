// The desktop's colour preference over GLib's in-memory settings backend, with no session bus
// (so no portal answers): what the pages are told at their start and when it turns.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "appearance/commands.h"
#include "appearance/desktop_theme.h"
#include "events/events.h"
#include "platform/tests/main_context.h"

namespace {

constexpr const char* kInterface = "org.gnome.desktop.interface";

// Gives each test the interface settings at their defaults, or skips it where the schema is
// missing.
class DesktopTheme : public ::testing::Test {
 protected:
  GSettings* interface = nullptr;

  void SetUp() override {
    // Set before the first GSettings object exists, because GLib picks its backend once per
    // process.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrix-test-bus", 1);
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // g_settings_new aborts the process on an unknown schema, so it is looked up first.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kInterface, TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "GNOME's interface schema is not installed";
    g_settings_schema_unref(schema);
    interface = g_settings_new(kInterface);
    // The in-memory values outlast a single test in the same process, so the keys used here are
    // put back.
    g_settings_reset(interface, "color-scheme");
    g_settings_reset(interface, "gtk-theme");
    g_settings_reset(interface, "clock-show-seconds");
  }
  void TearDown() override {
    // The sink captures a local of the test by reference and must not outlive it.
    events::set_sink(nullptr);
    // Still null when SetUp skipped the test, since TearDown runs even then.
    if (interface) g_object_unref(interface);
  }
  void set(const char* key, const char* value) { ASSERT_TRUE(g_settings_set_string(interface, key, value)) << key; }
};

TEST_F(DesktopTheme, TheCommandAnswersWhatTheDesktopPrefers) {
  // A stated colour scheme wins over the theme name: "prefer-light" with Adwaita-dark is light.
  // With "default" the name decides.
  const struct {
    const char* color_scheme;
    const char* gtk_theme;
    const char* mode;
  } cases[] = {
      {"prefer-dark", "Adwaita", "dark"},
      {"default", "Adwaita-dark", "dark"},
      {"prefer-light", "Adwaita-dark", "light"},
      {"default", "Adwaita", "light"},
  };
  for (const auto& c : cases) {
    set("color-scheme", c.color_scheme);
    set("gtk-theme", c.gtk_theme);
    auto answer = appearance::get_system_theme();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, nlohmann::json(c.mode)) << c.color_scheme << " " << c.gtk_theme;
  }
}

TEST_F(DesktopTheme, EveryPageHearsEachTurnOnce) {
  std::vector<nlohmann::json> told;
  events::set_sink([&](const std::string& name, const nlohmann::json& payload, const std::string& target) {
    // An empty target is how a message to all pages reaches the sink.
    EXPECT_EQ(target, "");
    if (name == appearance::kSystemThemeChanged) told.push_back(payload);
  });
  ASSERT_EQ(appearance::follow_desktop_theme(), std::nullopt);

  set("color-scheme", "prefer-dark");
  // Waits for "dark" before changing more: the mode is read when the change is handled, so a later
  // setting could hide this turn.
  ASSERT_TRUE(testing_desktop::serve_until([&] { return told.size() == 1; }));
  // Neither another interface setting nor a second dark look is a turn.
  ASSERT_TRUE(g_settings_set_boolean(interface, "clock-show-seconds", TRUE));
  set("gtk-theme", "Adwaita-dark");
  set("color-scheme", "default");
  set("gtk-theme", "Adwaita");
  // Accepts more than two, so that a surplus event ends the wait and shows up in the comparison
  // below.
  ASSERT_TRUE(testing_desktop::serve_until([&] { return told.size() >= 2; }));
  EXPECT_EQ(told, (std::vector<nlohmann::json>{"dark", "light"}));
}

}  // namespace
