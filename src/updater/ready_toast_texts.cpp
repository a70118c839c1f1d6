/*
 * Produces the finished texts of the toast for a downloaded update. The language index selects a
 * row of a constant table, the version is formatted into that row's title, and the security flag
 * chooses between two bodies. The result holds its own strings, so callers keep no reference to
 * the table.
 */
#include "updater/idle_upgrade.h"

#include <string_view>

#include <fmt/format.h>

namespace updater {
namespace {

// One table row. The rows are filled by position and all five members have the same type, so
// swapped strings still compile, and a row with too few strings leaves its last members empty. The
// views point at string literals, which live as long as the program.
struct ToastTexts {
  // This is the one member used as a format string. The others are copied unchanged, so a "{}" in
  // them would be shown as it is.
  std::string_view title;  // one "{}" for the version
  std::string_view body;
  // Replaces body for a security update and is not added to it, so it has to say by itself that
  // the download has finished.
  std::string_view security_body;
  std::string_view install;
  std::string_view later;
};

// In language index order.
const i18n::TextTable<ToastTexts> kToastTexts = {{
    // en
    {"Vantrix {} is ready to install", "The update has finished downloading in the background.",
     "This update includes security fixes and has finished downloading. Restarting now is recommended.",
     "Restart to update", "Later"},
    // zh-CN
    {"Vantrix {} 已准备就绪", "已在后台下载完成，可立即重启完成更新。",
     "此版本包含安全修复，已在后台下载完成，建议立即重启完成更新。", "立即重启更新", "稍后"},
    // zh-TW
    {"Vantrix {} 已準備就緒", "已在背景下載完成，可立即重新啟動完成更新。",
     "此版本包含安全性修正，已在背景下載完成，建議立即重新啟動完成更新。", "立即重新啟動更新", "稍後"},
    // ja
    {"Vantrix {} のインストール準備ができました", "アップデートのダウンロードがバックグラウンドで完了しました。",
     "このアップデートにはセキュリティ修正が含まれ、ダウンロードが完了しました。今すぐ再起動することをお勧めします。",
     "再起動して更新", "後で"},
    // pt-BR
    {"Vantrix {} está pronto para instalar", "O download da atualização foi concluído em segundo plano.",
     "Esta atualização inclui correções de segurança e seu download foi concluído. Recomendamos reiniciar agora.",
     "Reiniciar para atualizar", "Mais tarde"},
    // es
    {"Vantrix {} está listo para instalarse", "La actualización terminó de descargarse en segundo plano.",
     "Esta actualización incluye correcciones de seguridad y ya se descargó. Se recomienda reiniciar ahora.",
     "Reiniciar para actualizar", "Más tarde"},
    // de
    {"Vantrix {} ist bereit zur Installation", "Das Update wurde im Hintergrund heruntergeladen.",
     "Dieses Update enthält Sicherheitskorrekturen und wurde heruntergeladen. Ein Neustart jetzt wird empfohlen.",
     "Neu starten und aktualisieren", "Später"},
    // fr
    {"Vantrix {} est prêt à être installé", "La mise à jour a fini de se télécharger en arrière-plan.",
     "Cette mise à jour contient des correctifs de sécurité et a fini de se télécharger. Il est recommandé de "
     "redémarrer maintenant.",
     "Redémarrer pour mettre à jour", "Plus tard"},
    // it
    {"Vantrix {} è pronto per l'installazione", "Il download dell'aggiornamento è stato completato in background.",
     "Questo aggiornamento include correzioni di sicurezza ed è stato scaricato. Si consiglia di riavviare ora.",
     "Riavvia per aggiornare", "Più tardi"},
    // ko
    {"Vantrix {} 설치 준비 완료", "업데이트가 백그라운드에서 다운로드되었습니다.",
     "이 업데이트에는 보안 수정이 포함되어 있으며 다운로드가 완료되었습니다. 지금 다시 시작하는 것을 권장합니다.",
     "다시 시작하여 업데이트", "나중에"},
    // ru
    {"Vantrix {} готов к установке", "Обновление загружено в фоновом режиме.",
     "Это обновление содержит исправления безопасности и уже загружено. Рекомендуется перезапустить сейчас.",
     "Перезапустить и обновить", "Позже"},
    // ar
    {"Vantrix {} جاهز للتثبيت", "اكتمل تنزيل التحديث في الخلفية.",
     "يتضمن هذا التحديث إصلاحات أمنية واكتمل تنزيله. يُنصح بإعادة التشغيل الآن.", "إعادة التشغيل للتحديث",
     "لاحقًا"},
    // nl
    {"Vantrix {} is klaar om te installeren", "De update is op de achtergrond gedownload.",
     "Deze update bevat beveiligingsoplossingen en is gedownload. Nu opnieuw starten wordt aanbevolen.",
     "Opnieuw starten om bij te werken", "Later"},
    // pl
    {"Vantrix {} jest gotowy do instalacji", "Aktualizacja została pobrana w tle.",
     "Ta aktualizacja zawiera poprawki bezpieczeństwa i została pobrana. Zalecamy ponowne uruchomienie teraz.",
     "Uruchom ponownie, aby zaktualizować", "Później"},
    // sv
    {"Vantrix {} är redo att installeras", "Uppdateringen har laddats ned i bakgrunden.",
     "Den här uppdateringen innehåller säkerhetsrättningar och har laddats ned. Vi rekommenderar att du startar om nu.",
     "Starta om för att uppdatera", "Senare"},
}};

}  // namespace

ReadyToastTexts ready_toast_texts(i18n::LanguageIndex language, const std::string& version, bool security) {
  // An index past the end of the table falls back to the English row, so the lookup stays in
  // bounds. Row order therefore matters: a row in the wrong place shows another language without
  // any error.
  const ToastTexts& t = kToastTexts[language < kToastTexts.size() ? language : i18n::kEnglish];
  // The title is known only at run time, so fmt::runtime is needed and the compiler does not check
  // the placeholder. A stray brace or a second "{}" in a translation would throw fmt::format_error
  // here. With version "1.4.0" the English title becomes "Vantrix 1.4.0 is ready to install".
  return {fmt::format(fmt::runtime(t.title), version), std::string(security ? t.security_body : t.body),
          std::string(t.install), std::string(t.later)};
}

}  // namespace updater
