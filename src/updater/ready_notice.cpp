#include "updater/ready_notice.h"

#include "i18n/language.h"
#include "notify/host.h"
#include "notify/notices.h"
#include "updater/update_texts.h"

namespace updater {

void open_update_pane() { (void)notify::open_settings_at("update"); }

void show_update_available(const std::string& version) {
  const auto lang = i18n::effective_language();
  const UpdateToastTexts t = update_toast_texts(lang);
  notify::RichToast toast;
  toast.title = t.update_available;
  toast.body = update_available_body(lang, version);
  toast.buttons.push_back({t.view_update, "view-update"});
  toast.on_action = [](const std::string&) { open_update_pane(); };
  if (notify::show_rich(toast)) (void)notify::show_plain(toast.title, toast.body);
}

void show_update_success(const std::string& version) {
  const auto lang = i18n::effective_language();
  const UpdateToastTexts t = update_toast_texts(lang);
  notify::RichToast toast;
  toast.title = t.up_to_date;
  toast.body = updated_to_text(lang, version);
  toast.buttons.push_back({t.see_whats_new, "view-update"});
  toast.on_action = [](const std::string&) { open_update_pane(); };
  if (notify::show_rich(toast)) (void)notify::show_plain(toast.title, toast.body);
}

}  // namespace updater
