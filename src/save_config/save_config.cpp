/*
 * Reads and changes the save fields of the application's settings. Reading loads the settings and
 * resolves both folders, while each change goes through settings::update_settings, whose Status is
 * passed on to the caller. Remembering an extension is the exception: it rewrites the template's
 * ending and only logs a failure.
 */
#include "save_config/save_config.h"

#include <spdlog/spdlog.h>

#include "common/unicode_space.h"
#include "save_config/save_dir.h"
#include "settings/settings_file.h"

namespace save_config {

nlohmann::ordered_json get_save_config() {
  const settings::Settings s = settings::load_settings();
  // Each folder is given twice: resolved, as saves will use it, and raw, as the user chose it.
  // Resolving may create folders, so this read can touch the disk.
  return {
      {"quality", s.save_quality},
      {"name_template", s.save_name_template},
      {"remember_ext", s.save_remember_ext},
      {"quick_dir", resolve_save_dir(s.quick_save_dir).string()},
      {"quick_dir_raw", s.quick_save_dir},
      {"quick_notify", s.quick_save_notify},
      {"auto_enabled", s.auto_save_enabled},
      {"auto_dir", resolve_save_dir(s.auto_save_dir).string()},
      {"auto_dir_raw", s.auto_save_dir},
  };
}

Status set_save_config(const SaveConfigChange& c) {
  return settings::update_settings([&](settings::Settings& s) {
    // Any negative quality becomes -1 and anything above 100 becomes 100: -5 gives -1, 150 gives
    // 100.
    if (c.quality) s.save_quality = *c.quality < 0 ? -1 : std::min(*c.quality, 100);
    if (c.name_template && !unicode_space::is_blank(*c.name_template)) s.save_name_template = *c.name_template;
    if (c.remember_ext) s.save_remember_ext = *c.remember_ext;
    if (c.quick_dir) s.quick_save_dir = *c.quick_dir;
    if (c.quick_notify) s.quick_save_notify = *c.quick_notify;
    if (c.auto_enabled) s.auto_save_enabled = *c.auto_enabled;
    if (c.auto_dir) s.auto_save_dir = *c.auto_dir;
  });
}

std::optional<std::string> normalised_ext(std::string_view ext) {
  std::string e(unicode_space::trim(ext));
  // Drops all leading dots, so "..bmp" becomes "bmp"; text made of dots alone becomes empty and
  // matches no known extension.
  e.erase(0, e.find_first_not_of('.') == std::string::npos ? e.size() : e.find_first_not_of('.'));
  for (char& ch : e) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  for (const char* known : {"png", "jpg", "bmp", "jpeg", "webp"}) {
    if (e == known) return e;
  }
  return std::nullopt;
}

std::string template_with_ext(const std::string& name_template, const std::string& ext) {
  const std::size_t dot = name_template.rfind('.');
  // Without a dot, rfind gives npos and substr keeps the whole text: "shot" becomes "shot.jpeg",
  // while "a.b.png" with "webp" becomes "a.b.webp".
  return name_template.substr(0, dot) + "." + ext;
}

void remember_save_ext(const std::string& ext) {
  const auto e = normalised_ext(ext);
  if (!e) return;
  const settings::Settings now = settings::load_settings();
  // Skips the write when the template would stay the same.
  if (!now.save_remember_ext || template_with_ext(now.save_name_template, *e) == now.save_name_template) return;
  auto err = settings::update_settings([&](settings::Settings& s) {
    // Checked again on the settings being updated, which may differ from those loaded above.
    if (s.save_remember_ext) s.save_name_template = template_with_ext(s.save_name_template, *e);
  });
  if (err) spdlog::warn("[设置] 记住扩展名失败(忽略): {}", *err);
}

Status reset_save_config() {
  return settings::update_settings([](settings::Settings& s) {
    const settings::Settings d = settings::default_settings();
    s.save_quality = d.save_quality;
    s.save_name_template = settings::kDefaultTemplate;
    s.save_remember_ext = d.save_remember_ext;
    s.quick_save_dir = d.quick_save_dir;
    s.quick_save_notify = d.quick_save_notify;
    s.auto_save_enabled = d.auto_save_enabled;
    s.auto_save_dir = d.auto_save_dir;
  });
}

}  // namespace save_config
