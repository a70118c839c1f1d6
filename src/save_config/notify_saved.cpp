/*
 * Builds the notification that follows a save and hands it to the platform. notify_saved picks the
 * UI language, saved_notification fills in the texts without showing anything, and saved_titles
 * supplies the title from a fixed table.
 */
#include "save_config/notify_saved.h"

#include <filesystem>

#include <spdlog/spdlog.h>

namespace save_config {
namespace {

// The language index picks the row, so the rows must keep the order of the indices: 1 is
// simplified Chinese, 7 French, 14 Swedish.
constexpr i18n::TextTable<SavedTitles> kTitles = {{
    {"Screenshot saved", "Failed to save screenshot"},
    {"截图已保存", "截图保存失败"},
    {"截圖已儲存", "截圖儲存失敗"},
    {"スクリーンショットを保存しました", "スクリーンショットの保存に失敗しました"},
    {"Captura de tela salva", "Falha ao salvar a captura de tela"},
    {"Captura de pantalla guardada", "No se pudo guardar la captura de pantalla"},
    {"Screenshot gespeichert", "Screenshot konnte nicht gespeichert werden"},
    {"Capture d’écran enregistrée", "Échec de l’enregistrement de la capture"},
    {"Cattura schermo salvata", "Impossibile salvare la cattura"},
    {"스크린샷 저장됨", "스크린샷 저장 실패"},
    {"Снимок экрана сохранён", "Не удалось сохранить снимок"},
    {"تم حفظ لقطة الشاشة", "تعذر حفظ لقطة الشاشة"},
    {"Schermafbeelding opgeslagen", "Schermafbeelding opslaan mislukt"},
    {"Zapisano zrzut ekranu", "Nie udało się zapisać zrzutu ekranu"},
    {"Skärmbild sparad", "Kunde inte spara skärmbilden"},
}};

// The desktop sound theme's counterpart of the system's "asterisk" sound.
constexpr const char* kSavedSound = "dialog-information";

}  // namespace

SavedTitles saved_titles(i18n::LanguageIndex language) {
  // An index past the table, such as 200, gets the English titles instead of reading out of
  // bounds.
  return language < kTitles.size() ? kTitles[language] : kTitles[i18n::kEnglish];
}

platform::Notification saved_notification(bool ok, const std::string& path, const std::string& error,
                                          i18n::LanguageIndex language) {
  const SavedTitles titles = saved_titles(language);
  platform::Notification n;
  // A failure leaves out the path and the sound; the body is the error alone, even when it is
  // empty.
  if (!ok) {
    n.title = titles.failed;
    n.body = error;
    return n;
  }
  const std::string name = std::filesystem::path(path).filename().string();
  n.title = titles.saved;
  // A path such as "/" has no file name, so the path stands in for it and the body becomes "/\n/".
  n.body = (name.empty() ? path : name) + "\n" + path;
  n.sound_name = kSavedSound;
  return n;
}

void notify_saved(bool ok, const std::string& path, const std::string& error) {
  const auto n = saved_notification(ok, path, error, i18n::effective_language());
  if (auto err = platform::show_notification(n)) spdlog::warn("[通知] 发送系统通知失败(忽略): {}", *err);
}

}  // namespace save_config
