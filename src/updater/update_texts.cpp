#include "updater/update_texts.h"

#include <array>

#include <fmt/format.h>

namespace updater {
namespace {

struct Row {
  const char* available_body;  // {} = the version
  const char* updated_to;      // {} = the version
  const char* title;
  const char* button;
};

constexpr std::array<Row, 15> kRows = {{
    {"Vantrix {} is available. Click to view details and upgrade.", "Vantrix has been updated to v{}", "Update available", "View update"},
    {"Vantrix {} 可更新，点击查看详情并升级。", "Vantrix 已升级至 v{}", "发现新版本", "查看更新"},
    {"Vantrix {} 可更新，點擊查看詳情並升級。", "Vantrix 已升級至 v{}", "發現新版本", "查看更新"},
    {"Vantrix {} が利用可能です。クリックして詳細を確認し、更新してください。", "Vantrix を v{} に更新しました", "アップデートがあります", "アップデートを表示"},
    {"Vantrix {} está disponível. Clique para ver detalhes e atualizar.", "O Vantrix foi atualizado para a v{}", "Atualização disponível", "Ver atualização"},
    {"Vantrix {} está disponible. Haz clic para ver los detalles y actualizar.", "Vantrix se ha actualizado a la v{}", "Actualización disponible", "Ver actualización"},
    {"Vantrix {} ist verfügbar. Zum Anzeigen der Details und Aktualisieren klicken.", "Vantrix wurde auf v{} aktualisiert", "Update verfügbar", "Update anzeigen"},
    {"Vantrix {} est disponible. Cliquez pour voir les détails et mettre à jour.", "Vantrix a été mis à jour vers la version v{}", "Mise à jour disponible", "Voir la mise à jour"},
    {"Vantrix {} è disponibile. Fai clic per vedere i dettagli e aggiornare.", "Vantrix è stato aggiornato alla versione v{}", "Aggiornamento disponibile", "Vedi aggiornamento"},
    {"Vantrix {} 버전을 사용할 수 있습니다. 자세한 내용을 확인하고 업데이트하세요.", "Vantrix가 v{} 버전으로 업데이트되었습니다", "업데이트 사용 가능", "업데이트 보기"},
    {"Доступна версия Vantrix {}. Нажмите, чтобы посмотреть сведения и обновить.", "Vantrix обновлён до версии v{}", "Доступно обновление", "Посмотреть обновление"},
    {"يتوفر Vantrix {}. انقر لعرض التفاصيل والتحديث.", "تم تحديث Vantrix إلى الإصدار v{}", "يتوفر تحديث", "عرض التحديث"},
    {"Vantrix {} is beschikbaar. Klik om details te bekijken en bij te werken.", "Vantrix is bijgewerkt naar v{}", "Update beschikbaar", "Update bekijken"},
    {"Vantrix {} jest dostępna. Kliknij, aby wyświetlić szczegóły i zaktualizować.", "Vantrix została zaktualizowana do wersji v{}", "Dostępna aktualizacja", "Zobacz aktualizację"},
    {"Vantrix {} är tillgänglig. Klicka för att visa detaljer och uppgradera.", "Vantrix har uppdaterats till v{}", "Uppdatering tillgänglig", "Visa uppdatering"},
}};

const Row& row(i18n::LanguageIndex language) { return kRows[language < kRows.size() ? language : 0]; }

}  // namespace

UpdateToastTexts update_toast_texts(i18n::LanguageIndex language) {
  return {row(language).title, row(language).button};
}

std::string update_available_body(i18n::LanguageIndex language, const std::string& version) {
  return fmt::format(fmt::runtime(row(language).available_body), version);
}

std::string updated_to_text(i18n::LanguageIndex language, const std::string& version) {
  return fmt::format(fmt::runtime(row(language).updated_to), version);
}

std::string join_text(i18n::LanguageIndex language, const std::string& label, const std::string& detail) {
  const char* form = "{}: {}";
  if (language == 7) form = "{} : {}";
  else if (language == 1 || language == 2 || language == 3) form = "{}：{}";
  return fmt::format(fmt::runtime(form), label, detail);
}

}  // namespace updater
