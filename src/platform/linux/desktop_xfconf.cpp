// Xfce's preferences through xfconf-query (an argument vector, a time limit per run). Saved
// values carry their xfconf type so that a property is written back as the type it was; a
// property that did not exist is removed again.
#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/child_process.h"
#include "platform/linux/desktop_backends.h"

namespace platform::linux_desktop {
namespace {

using namespace std::chrono_literals;

constexpr auto kRunLimit = 5s;

// Reading needs only the channel and the path. The type matters to set(), which passes it to the
// client.
struct Prop {
  std::string channel;
  std::string path;
  std::string type;  // xfconf-query's type name
};

// The key used in saved values. put_back() splits it at the first space, so a channel must not
// contain one, while a path may.
std::string prop_name(const Prop& p) { return p.channel + " " + p.path; }

// Each answer comes from a fresh run of the client, and nothing is cached. Theme and icons are
// single fixed properties, whereas wallpapers and panels are found by listing their channel, so
// their number follows the present setup. Everything passes through run(), with read(), set() and
// list() interpreting the outcome.
class XfconfStore final : public PreferenceStore {
 public:
  explicit XfconfStore(std::filesystem::path client) : client_(std::move(client)) {}

  DesktopCapabilities capabilities() override {
    DesktopCapabilities c;
    c.theme = true;
    c.wallpaper = !wallpaper_props().empty();
    c.icons = true;
    c.panel_autohide = !panel_props().empty();
    return c;
  }

  Result<SavedValues> save(DesktopPart part) override {
    SavedValues out;
    // One unreadable property fails the whole save, so a read error is not recorded as a property
    // that was unset.
    for (const Prop& p : props_of(part)) {
      auto v = read(p);
      if (!v) return Error{"读取 " + prop_name(p) + " 失败: " + v.error()};
      // The type travels with the value: "type:value"; empty for a property that is not set.
      out[prop_name(p)] = *v ? p.type + ":" + **v : "";
    }
    return out;
  }

  Status put_back(DesktopPart part, const SavedValues& values) override {
    // Works from the saved names and not from a new listing, so a property is written back even if
    // the channel no longer lists it. Entries without the expected separators are skipped.
    for (const auto& [name, saved] : values) {
      const auto space = name.find(' ');
      if (space == std::string::npos) continue;
      Prop p{name.substr(0, space), name.substr(space + 1), ""};
      // Empty means the property did not exist. One that existed with an empty text was saved as
      // "string:" and takes the path below.
      if (saved.empty()) {
        (void)run({"-c", p.channel, "-p", p.path, "-r"});
        continue;
      }
      // Type names hold no colon, so the first one ends the type and later ones belong to the
      // value: "int:2" gives the type int and the value 2.
      const auto colon = saved.find(':');
      if (colon == std::string::npos) continue;
      p.type = saved.substr(0, colon);
      if (auto err = set(p, saved.substr(colon + 1))) return "还原设置项失败: " + name + ": " + *err;
    }
    (void)part;
    return kOk;
  }

  std::optional<bool> icons_visible() override {
    auto style = get(icons_prop());
    // Only a style of 0 counts as hidden. A property that is unset or cannot be read counts as
    // visible.
    return !style || *style != "0";
  }

  Status set_icons_visible(bool visible) override { return set(icons_prop(), visible ? "2" : "0"); }

  std::optional<bool> dark() override {
    auto theme = get(theme_prop());
    if (!theme) return false;
    std::string lower = *theme;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.size() >= 5 && lower.substr(lower.size() - 5) == "-dark";
  }

  Status set_dark(bool want_dark) override {
    std::string theme = get(theme_prop()).value_or("Adwaita");
    // dark() reads the same property again. Its true result means a five-character "-dark" ending,
    // which the resize below relies on: "Adwaita-dark" has 12 characters and is cut to the 7 of
    // "Adwaita". A name that already fits is written back unchanged.
    const bool is_dark = dark().value_or(false);
    if (want_dark && !is_dark) theme += "-dark";
    if (!want_dark && is_dark) theme.resize(theme.size() - 5);
    if (auto err = set(theme_prop(), theme)) return "设置主题失败: " + *err;
    return kOk;
  }

  Status set_stock_wallpaper(bool dark) override {
    auto picture = stock_wallpaper(dark);
    if (!picture) return "设置壁纸失败: 桌面没有自带壁纸";
    for (const Prop& p : wallpaper_props()) {
      // The listing mixes picture paths and image styles, and only the former take the file name.
      const bool is_image = p.path.ends_with("/last-image");
      if (auto err = set(p, is_image ? *picture : "5")) return "设置壁纸失败: " + *err;
    }
    return kOk;
  }

  Status set_panel_autohide(bool autohide) override {
    // With no panels listed this succeeds without writing anything. A failure stops at that panel,
    // and those before it keep the new setting.
    for (const Prop& p : panel_props()) {
      if (auto err = set(p, autohide ? "2" : "0")) return "设置面板自动隐藏失败: " + *err;
    }
    return kOk;
  }

 private:
  static Prop theme_prop() { return {"xsettings", "/Net/ThemeName", "string"}; }
  static Prop icons_prop() { return {"xfce4-desktop", "/desktop-icons/style", "int"}; }

  // Arguments go to the client as separate strings, so spaces in paths and theme names need no
  // quoting.
  Result<ChildOutcome> run(std::vector<std::string> args) {
    ChildRun r;
    r.program = client_;
    r.args = std::move(args);
    r.limit = kRunLimit;
    return run_child(r);
  }

  // The value, nothing for a property that is not set (xfconf-query's exit code 1), or why it
  // could not be read (the client did not start, ran out of time or failed otherwise).
  Result<std::optional<std::string>> read(const Prop& p) {
    auto out = run({"-c", p.channel, "-p", p.path});
    if (!out) return Error{out.error()};
    if (out->timed_out) return Error{"xfconf-query 超时"};
    // Kept apart from the errors so that save() can tell an unset property from a failed read.
    if (out->exit_code == 1) return std::optional<std::string>();
    if (out->exit_code != 0) return Error{"xfconf-query 退出码 " + std::to_string(out->exit_code)};
    // The client ends its output with a newline. Left in place, it would break the comparison with
    // "0" and the "-dark" test, and would be saved as part of the value.
    std::string v = out->out;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return std::optional<std::string>(std::move(v));
  }

  // Treats a failed read like an unset property. This suits callers that have a fallback; save()
  // needs the difference and calls read() itself.
  std::optional<std::string> get(const Prop& p) {
    auto v = read(p);
    return v ? *v : std::nullopt;
  }

  Status set(const Prop& p, const std::string& value) {
    // -n creates the property when it does not exist yet, and creating it requires the type given
    // by -t.
    auto out = run({"-c", p.channel, "-p", p.path, "-n", "-t", p.type, "-s", value});
    if (!out) return out.error();
    if (out->timed_out) return std::string("xfconf-query 超时");
    if (out->exit_code != 0) return out->err.empty() ? "xfconf-query 退出码 " + std::to_string(out->exit_code) : out->err;
    return kOk;
  }

  std::vector<std::string> list(const std::string& channel) {
    std::vector<std::string> lines;
    auto out = run({"-c", channel, "-l"});
    // A failed listing looks the same as an empty channel, so capabilities() then reports
    // wallpaper or panels as unsupported.
    if (!out || out->exit_code != 0) return lines;
    std::istringstream in(out->out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::vector<Prop> wallpaper_props() {
    std::vector<Prop> out;
    for (const auto& line : list("xfce4-desktop")) {
      if (line.ends_with("/last-image")) out.push_back({"xfce4-desktop", line, "string"});
      if (line.ends_with("/image-style")) out.push_back({"xfce4-desktop", line, "int"});
    }
    return out;
  }

  // Every panel, named by its position property ("/panels/panel-1/position").
  std::vector<Prop> panel_props() {
    std::vector<Prop> out;
    for (const auto& line : list("xfce4-panel")) {
      if (line.starts_with("/panels/panel-") && line.ends_with("/position")) {
        // Cuts the nine characters of "/position": "/panels/panel-1/position" becomes
        // "/panels/panel-1/autohide-behavior". That property need not exist yet; save() then
        // records it as unset, and set() creates it.
        out.push_back({"xfce4-panel", line.substr(0, line.size() - 9) + "/autohide-behavior", "uint"});
      }
    }
    return out;
  }

  std::vector<Prop> props_of(DesktopPart part) {
    switch (part) {
      case DesktopPart::theme: return {theme_prop()};
      case DesktopPart::wallpaper: return wallpaper_props();
      case DesktopPart::icons: return {icons_prop()};
      case DesktopPart::panel_autohide: return panel_props();
    }
    return {};
  }

  // Xfce's own backgrounds; the first one of a sorted listing stands for the light look
  // and the last one for the dark.
  static std::optional<std::string> stock_wallpaper(bool dark) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code a missing directory gives an empty loop, and so no wallpaper, instead of
    // an exception.
    for (const auto& e : fs::directory_iterator("/usr/share/backgrounds/xfce", ec)) {
      if (e.is_regular_file(ec)) files.push_back(e.path().string());
    }
    if (files.empty()) return std::nullopt;
    // Directory order is unspecified, so sorting keeps the choice stable between calls. A single
    // file serves both looks.
    std::sort(files.begin(), files.end());
    return dark ? files.back() : files.front();
  }

  std::filesystem::path client_;
};

}  // namespace

std::unique_ptr<PreferenceStore> make_xfconf_store() {
  gchar* found = g_find_program_in_path("xfconf-query");
  if (!found) return nullptr;
  // Copies the path before the GLib string is freed. The store keeps the path found here and does
  // not search again.
  std::filesystem::path client = found;
  g_free(found);
  return std::make_unique<XfconfStore>(std::move(client));
}

}  // namespace platform::linux_desktop
