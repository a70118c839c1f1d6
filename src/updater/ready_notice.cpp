/*
 * Builds the two update notices in the effective UI language and passes both through
 * show_update_toast, which tries a rich toast with one button and keeps a plain notice as the
 * fallback.
 */
#include "updater/ready_notice.h"

#include "i18n/language.h"
#include "notify/host.h"
#include "notify/notices.h"
#include "updater/update_texts.h"

namespace updater {

void open_update_pane() { (void)notify::open_settings_at("update"); }

namespace {

// Both notices lead to the update pane.
void show_update_toast(std::string title, std::string body, std::string button) {
  notify::RichToast toast;
  toast.title = std::move(title);
  toast.body = std::move(body);
  toast.buttons.push_back({std::move(button), "view-update"});
  // The action id is ignored, so whichever action the toast reports opens the update pane.
  toast.on_action = [](const std::string&) { open_update_pane(); };
  // The fallback carries title and body only, without the button.
  if (notify::show_rich(toast)) (void)notify::show_plain(toast.title, toast.body);
}

}  // namespace

void show_update_available(const std::string& version) {
  const auto lang = i18n::effective_language();
  const UpdateToastTexts t = update_toast_texts(lang);
  show_update_toast(t.update_available, update_available_body(lang, version), t.view_update);
}

void show_update_success(const std::string& version) {
  const auto lang = i18n::effective_language();
  const UpdateToastTexts t = update_toast_texts(lang);
  show_update_toast(t.up_to_date, updated_to_text(lang, version), t.see_whats_new);
}

}  // namespace updater
