/*
 * Changing operations share one path: look up a planned failure, write the journal, then update
 * the values. A planned failure returns before the other two steps, so a journal entry means that
 * the change took effect. Tests steer the object through its public fields and read the results
 * from the same fields. Reads leave no journal entry.
 */
#pragma once
// A desktop held in memory: each part is a few named values, every change is written to a
// journal, and any operation can be made to fail.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop_settings.h"

class FakeDesktopSettings : public platform::DesktopSettings {
 public:
  platform::DesktopCapabilities caps{true, true, true, true, true};
  // part → setting → value
  std::map<platform::DesktopPart, platform::SavedValues> values = {
      {platform::DesktopPart::theme, {{"color-scheme", "'default'"}}},
      {platform::DesktopPart::wallpaper, {{"picture-uri", "'file:///home/me/cat.png'"}, {"picture-options", ""}}},
      {platform::DesktopPart::icons, {{"show-desktop-icons", "true"}}},
      {platform::DesktopPart::panel_autohide, {{"autohide", "false"}}},
  };
  // `current` counts from zero, so the defaults mean two desktops with the second one showing.
  uint32_t desktops = 2;
  uint32_t current = 1;
  std::vector<std::string> journal;  // "put_back theme", "set_dark 1", ...
  // Part operations include the part, as in "save wallpaper" or "put_back panel"; the others use
  // the bare method name, so "set_dark" matches here although the journal says "set_dark 1".
  std::map<std::string, std::string> fail;  // operation name → error text

  platform::DesktopCapabilities capabilities() override { return caps; }

  Result<platform::SavedValues> save(platform::DesktopPart part) override {
    if (auto err = failing("save " + name(part))) return Error{*err};
    return values[part];
  }

  Status put_back(platform::DesktopPart part, const platform::SavedValues& v) override {
    if (auto err = failing("put_back " + name(part))) return err;
    journal.push_back("put_back " + name(part));
    // Replaces the whole part instead of merging, so names missing from `v` disappear.
    values[part] = v;
    return kOk;
  }

  std::optional<bool> icons_visible() override {
    if (!caps.icons) return std::nullopt;
    // Anything but "false" counts as visible, even a missing value. The lookup adds an empty entry
    // for a missing name, which can matter when `values` is compared as a whole.
    return values[platform::DesktopPart::icons]["show-desktop-icons"] != "false";
  }
  Status set_icons_visible(bool visible) override {
    if (auto err = failing("set_icons_visible")) return err;
    journal.push_back(std::string("set_icons_visible ") + (visible ? "1" : "0"));
    values[platform::DesktopPart::icons]["show-desktop-icons"] = visible ? "true" : "false";
    return kOk;
  }

  std::optional<bool> dark() override { return values[platform::DesktopPart::theme]["color-scheme"] == "'prefer-dark'"; }
  Status set_dark(bool dark) override {
    if (auto err = failing("set_dark")) return err;
    journal.push_back(std::string("set_dark ") + (dark ? "1" : "0"));
    values[platform::DesktopPart::theme]["color-scheme"] = dark ? "'prefer-dark'" : "'default'";
    return kOk;
  }
  Status set_stock_wallpaper(bool dark) override {
    if (auto err = failing("set_stock_wallpaper")) return err;
    journal.push_back(std::string("set_stock_wallpaper ") + (dark ? "1" : "0"));
    // Only the picture changes; "picture-options" keeps its value, so a restore has to bring back
    // just the address.
    values[platform::DesktopPart::wallpaper]["picture-uri"] = dark ? "'stock-dark'" : "'stock-light'";
    return kOk;
  }
  Status set_panel_autohide(bool autohide) override {
    if (auto err = failing("set_panel_autohide")) return err;
    journal.push_back(std::string("set_panel_autohide ") + (autohide ? "1" : "0"));
    values[platform::DesktopPart::panel_autohide]["autohide"] = autohide ? "true" : "false";
    return kOk;
  }

  Result<platform::VirtualDesktops> virtual_desktops() override {
    if (auto err = failing("virtual_desktops")) return Error{*err};
    return platform::VirtualDesktops{desktops, current};
  }
  Status set_desktop_count(uint32_t count) override {
    if (auto err = failing("set_desktop_count")) return err;
    journal.push_back("set_desktop_count " + std::to_string(count));
    desktops = count;
    // Keeps the current index in range when desktops go away: with index 1 and a new count of 1,
    // it becomes 0. This move gets no journal entry of its own.
    if (current >= desktops) current = desktops - 1;
    return kOk;
  }
  Status switch_to_desktop(uint32_t index) override {
    if (auto err = failing("switch_to_desktop")) return err;
    journal.push_back("switch_to_desktop " + std::to_string(index));
    current = index;
    return kOk;
  }

  // These words form the operation names in `fail` and the journal. The panel part is "panel",
  // shorter than its enumerator.
  static std::string name(platform::DesktopPart p) {
    switch (p) {
      case platform::DesktopPart::theme: return "theme";
      case platform::DesktopPart::wallpaper: return "wallpaper";
      case platform::DesktopPart::icons: return "icons";
      case platform::DesktopPart::panel_autohide: return "panel";
    }
    return "";
  }

 private:
  Status failing(const std::string& op) {
    // Needs an exact match and leaves the entry in place, so the operation keeps failing until the
    // test clears it.
    auto it = fail.find(op);
    if (it == fail.end()) return kOk;
    return it->second;
  }
};
