/*
 * Holds the notification wording for each UI language and fills in versions and details. The
 * language index picks a row of one constant table, and the public functions either copy texts out
 * of that row or use one of them as a format template. join_text is the exception: it has no table
 * text and chooses its punctuation from the index itself.
 */
#include "updater/update_texts.h"

#include <array>

#include <fmt/format.h>

namespace updater {
namespace {

// The order of these fields is the order of the strings in each table row, since the rows are
// filled by position.
struct Row {
  const char* available_body;  // {} = the version
  const char* updated_to;      // {} = the version
  const char* title;
  const char* button;
  const char* up_to_date;
  const char* see_whats_new;
};

// A row's position is its language index: 0 is English, 1 and 2 simplified and traditional
// Chinese, 3 Japanese, 7 French. Moving a row gives users another language and also breaks the
// numbers in join_text.
constexpr std::array<Row, 15> kRows = {{
    {"Vantrix {} is available. Click to view details and upgrade.", "Vantrix has been updated to v{}", "Update available", "View update", "You're up to date", "See what's new"},
    {"Vantrix {} 可更新，点击查看详情并升级。", "Vantrix 已升级至 v{}", "发现新版本", "查看更新", "已更新到最新版本", "查看更新内容"},
    {"Vantrix {} 可更新，點擊查看詳情並升級。", "Vantrix 已升級至 v{}", "發現新版本", "查看更新", "已更新到最新版本", "查看更新內容"},
    {"Vantrix {} が利用可能です。クリックして詳細を確認し、更新してください。", "Vantrix を v{} に更新しました", "アップデートがあります", "アップデートを表示", "最新バージョンです", "新機能を見る"},
    {"Vantrix {} está disponível. Clique para ver detalhes e atualizar.", "O Vantrix foi atualizado para a v{}", "Atualização disponível", "Ver atualização", "Você está atualizado", "Ver novidades"},
    {"Vantrix {} está disponible. Haz clic para ver los detalles y actualizar.", "Vantrix se ha actualizado a la v{}", "Actualización disponible", "Ver actualización", "Tienes la última versión", "Ver novedades"},
    {"Vantrix {} ist verfügbar. Zum Anzeigen der Details und Aktualisieren klicken.", "Vantrix wurde auf v{} aktualisiert", "Update verfügbar", "Update anzeigen", "Du bist auf dem neuesten Stand", "Neuerungen ansehen"},
    {"Vantrix {} est disponible. Cliquez pour voir les détails et mettre à jour.", "Vantrix a été mis à jour vers la version v{}", "Mise à jour disponible", "Voir la mise à jour", "Vous êtes à jour", "Voir les nouveautés"},
    {"Vantrix {} è disponibile. Fai clic per vedere i dettagli e aggiornare.", "Vantrix è stato aggiornato alla versione v{}", "Aggiornamento disponibile", "Vedi aggiornamento", "Sei aggiornato", "Scopri le novità"},
    {"Vantrix {} 버전을 사용할 수 있습니다. 자세한 내용을 확인하고 업데이트하세요.", "Vantrix가 v{} 버전으로 업데이트되었습니다", "업데이트 사용 가능", "업데이트 보기", "최신 버전입니다", "새로운 기능 보기"},
    {"Доступна версия Vantrix {}. Нажмите, чтобы посмотреть сведения и обновить.", "Vantrix обновлён до версии v{}", "Доступно обновление", "Посмотреть обновление", "У вас последняя версия", "Что нового"},
    {"يتوفر Vantrix {}. انقر لعرض التفاصيل والتحديث.", "تم تحديث Vantrix إلى الإصدار v{}", "يتوفر تحديث", "عرض التحديث", "أنت تستخدم أحدث إصدار", "اطّلع على الجديد"},
    {"Vantrix {} is beschikbaar. Klik om details te bekijken en bij te werken.", "Vantrix is bijgewerkt naar v{}", "Update beschikbaar", "Update bekijken", "Je bent up-to-date", "Bekijk wat er nieuw is"},
    {"Vantrix {} jest dostępna. Kliknij, aby wyświetlić szczegóły i zaktualizować.", "Vantrix została zaktualizowana do wersji v{}", "Dostępna aktualizacja", "Zobacz aktualizację", "Masz najnowszą wersję", "Zobacz nowości"},
    {"Vantrix {} är tillgänglig. Klicka för att visa detaljer och uppgradera.", "Vantrix har uppdaterats till v{}", "Uppdatering tillgänglig", "Visa uppdatering", "Du har den senaste versionen", "Se nyheterna"},
}};

// An index past the table falls back to row 0, English, so the array is not read out of bounds.
const Row& row(i18n::LanguageIndex language) { return kRows[language < kRows.size() ? language : 0]; }

}  // namespace

UpdateToastTexts update_toast_texts(i18n::LanguageIndex language) {
  const Row& r = row(language);
  // Filled by position, so this order must follow UpdateToastTexts, not Row.
  return {r.title, r.button, r.up_to_date, r.see_whats_new};
}

std::string update_available_body(i18n::LanguageIndex language, const std::string& version) {
  // The template is known only at run time, so fmt cannot check it while compiling: a text without
  // its "{}" would drop the version silently, and a malformed one would throw.
  return fmt::format(fmt::runtime(row(language).available_body), version);
}

std::string updated_to_text(i18n::LanguageIndex language, const std::string& version) {
  // The templates already carry the "v": "7.6.0" gives "v7.6.0", while "v7.6.0" would give
  // "vv7.6.0".
  return fmt::format(fmt::runtime(row(language).updated_to), version);
}

std::string join_text(i18n::LanguageIndex language, const std::string& label, const std::string& detail) {
  const char* form = "{}: {}";
  // French sets a space before the colon; Chinese and Japanese use the full-width colon with no
  // space after it. Braces inside the label or detail are printed as they are, being arguments and
  // not part of the template.
  if (language == 7) form = "{} : {}";
  else if (language == 1 || language == 2 || language == 3) form = "{}：{}";
  return fmt::format(fmt::runtime(form), label, detail);
}

}  // namespace updater
