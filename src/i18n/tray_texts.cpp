/*
 * Holds the tray's texts in every UI language and builds the lines that carry a shortcut or the
 * presentation settings. A caller picks a row with texts_for_language, then passes one of its
 * templates to with_key or the whole row to presentation_line, which itself ends in with_key. The
 * rows are filled by position: their order must match the language index, and the texts inside a
 * row must match the member order of TrayTexts. Swapping two texts still compiles and shows the
 * wrong wording. The table is constant, so lookups share no changing state.
 */
#include "i18n/tray_texts.h"

#include <fmt/format.h>

namespace i18n {
namespace {

// Goes between the parts of the presentation line. The spaces belong to the separator, so the
// parts in the table carry none of their own; "Hide icons" and "Light" become "Hide icons |
// Light".
constexpr std::string_view kPlain = " | ";
// The same role with the full-width bar, used by the two Chinese rows and the Japanese one, which
// also write a full-width colon in that template. The Korean row uses the plain bar.
constexpr std::string_view kFullWidth = " ｜ ";

// In language index order.
const i18n::TextTable<TrayTexts> kTexts = {{
    // en
    {"Screenshot", "Capture & Copy", "Custom Capture", "Edit Image…", "Paste", "Hide all pins", "Presentation mode",
     "Settings", "Restart", "Quit", "Vantrix — press {} to capture",
     "Vantrix — shortcut in use, click the tray menu to capture",
     {"Presentation: {}", kPlain, "Hide icons", "Light", "Dark", "Change wallpaper"},
     "✅ Vantrix ready (tray resident). Press {} to capture.",
     "✅ Vantrix ready (tray resident). Shortcut in use, use the tray menu to capture.", "Vantrix Settings"},
    // zh-CN
    {"截图", "截图并复制", "自定义截图", "编辑图片…", "贴图", "隐藏全部贴图", "演示模式", "设置", "重启", "退出",
     "Vantrix — 按 {} 截图", "Vantrix — 快捷键被占用，请从托盘菜单截图",
     {"演示模式：{}", kFullWidth, "隐藏图标", "浅色", "深色", "更换壁纸"}, "✅ Vantrix 已就绪，按 {} 截图。",
     "✅ Vantrix 已就绪。快捷键被占用，请从托盘菜单截图。", "Vantrix 设置"},
    // zh-TW
    {"截圖", "截圖並複製", "自訂截圖", "Edit Image…", "釘圖", "隱藏全部釘圖", "簡報模式", "設定", "重新啟動", "結束",
     "Vantrix — 按 {} 截圖", "Vantrix — 快速鍵被占用，請從系統匣選單截圖",
     {"簡報模式：{}", kFullWidth, "隱藏圖示", "淺色", "深色", "更換桌布"}, "✅ Vantrix 已就緒，按 {} 截圖。",
     "✅ Vantrix 已就緒。快速鍵被占用，請從系統匣選單截圖。", "Vantrix 設定"},
    // ja
    {"スクリーンショット", "キャプチャしてコピー", "カスタムキャプチャ", "Edit Image…", "ピン留め",
     "すべてのピンを隠す", "プレゼンモード", "設定", "再起動", "終了", "Vantrix — {} でキャプチャ",
     "Vantrix — ショートカットが使用中です。トレイメニューからキャプチャしてください",
     {"プレゼン：{}", kFullWidth, "アイコンを隠す", "ライト", "ダーク", "壁紙を変更"},
     "✅ Vantrix 準備完了（トレイ常駐）。{} でキャプチャ。",
     "✅ Vantrix 準備完了（トレイ常駐）。ショートカットが使用中のため、トレイメニューからキャプチャしてください。",
     "Vantrix 設定"},
    // pt-BR
    {"Captura de tela", "Capturar e copiar", "Captura personalizada", "Edit Image…", "Fixar",
     "Ocultar todas as fixações", "Modo apresentação", "Configurações", "Reiniciar", "Sair",
     "Vantrix — pressione {} para capturar", "Vantrix — atalho em uso, use o menu da bandeja para capturar",
     {"Apresentação: {}", kPlain, "Ocultar ícones", "Claro", "Escuro", "Trocar papel de parede"},
     "✅ Vantrix pronto (na bandeja). Pressione {} para capturar.",
     "✅ Vantrix pronto (na bandeja). Atalho em uso, use o menu da bandeja para capturar.",
     "Configurações do Vantrix"},
    // es
    {"Captura de pantalla", "Capturar y copiar", "Captura personalizada", "Edit Image…", "Fijar",
     "Ocultar todas las fijaciones", "Modo presentación", "Ajustes", "Reiniciar", "Salir",
     "Vantrix — pulsa {} para capturar", "Vantrix — atajo en uso, usa el menú de la bandeja para capturar",
     {"Presentación: {}", kPlain, "Ocultar iconos", "Claro", "Oscuro", "Cambiar fondo"},
     "✅ Vantrix listo (en la bandeja). Pulsa {} para capturar.",
     "✅ Vantrix listo (en la bandeja). Atajo en uso, usa el menú de la bandeja para capturar.", "Ajustes de Vantrix"},
    // de
    {"Screenshot", "Aufnehmen und kopieren", "Benutzerdefinierte Aufnahme", "Edit Image…", "Anheften",
     "Alle Anheftungen ausblenden", "Präsentationsmodus", "Einstellungen", "Neu starten", "Beenden",
     "Vantrix — {} drücken zum Aufnehmen", "Vantrix — Tastenkürzel belegt, über das Infobereich-Menü aufnehmen",
     {"Präsentation: {}", kPlain, "Symbole ausblenden", "Hell", "Dunkel", "Hintergrund wechseln"},
     "✅ Vantrix bereit (im Infobereich). {} drücken zum Aufnehmen.",
     "✅ Vantrix bereit (im Infobereich). Tastenkürzel belegt, über das Infobereich-Menü aufnehmen.",
     "Vantrix-Einstellungen"},
    // fr
    {"Capture d’écran", "Capturer et copier", "Capture personnalisée", "Edit Image…", "Épingler",
     "Masquer toutes les épingles", "Mode présentation", "Paramètres", "Redémarrer", "Quitter",
     "Vantrix — appuyez sur {} pour capturer",
     "Vantrix — raccourci utilisé, capturez depuis le menu de la zone de notification",
     {"Présentation : {}", kPlain, "Masquer les icônes", "Clair", "Sombre", "Changer le fond"},
     "✅ Vantrix est prêt. Appuyez sur {} pour capturer.",
     "✅ Vantrix est prêt. Le raccourci est utilisé ; capturez depuis le menu de la zone de notification.",
     "Paramètres de Vantrix"},
    // it
    {"Cattura schermo", "Cattura e copia", "Cattura personalizzata", "Edit Image…", "Fissa",
     "Nascondi tutte le immagini fissate", "Modalità presentazione", "Impostazioni", "Riavvia", "Esci",
     "Vantrix — premi {} per catturare", "Vantrix — scorciatoia in uso, cattura dal menu dell’area di notifica",
     {"Presentazione: {}", kPlain, "Nascondi icone", "Chiaro", "Scuro", "Cambia sfondo"},
     "✅ Vantrix è pronto. Premi {} per catturare.",
     "✅ Vantrix è pronto. La scorciatoia è in uso; cattura dal menu dell’area di notifica.",
     "Impostazioni di Vantrix"},
    // ko
    {"스크린샷", "캡처 후 복사", "사용자 지정 캡처", "Edit Image…", "고정", "모든 고정 이미지 숨기기",
     "프레젠테이션 모드", "설정", "다시 시작", "종료", "Vantrix — {} 키를 눌러 캡처",
     "Vantrix — 단축키가 사용 중입니다. 트레이 메뉴에서 캡처하세요",
     {"프레젠테이션: {}", kPlain, "아이콘 숨기기", "밝게", "어둡게", "배경 화면 변경"},
     "✅ Vantrix가 준비되었습니다. {} 키를 눌러 캡처하세요.",
     "✅ Vantrix가 준비되었습니다. 단축키가 사용 중이므로 트레이 메뉴에서 캡처하세요.", "Vantrix 설정"},
    // ru
    {"Снимок экрана", "Снимок и копирование", "Настраиваемый снимок", "Edit Image…", "Закрепить",
     "Скрыть все закреплённые изображения", "Режим презентации", "Настройки", "Перезапустить", "Выйти",
     "Vantrix — нажмите {}, чтобы сделать снимок",
     "Vantrix — сочетание клавиш занято, используйте меню в области уведомлений",
     {"Презентация: {}", kPlain, "Скрыть значки", "Светлая тема", "Тёмная тема", "Сменить фон"},
     "✅ Vantrix готов. Нажмите {}, чтобы сделать снимок.",
     "✅ Vantrix готов. Сочетание клавиш занято; используйте меню в области уведомлений.", "Настройки Vantrix"},
    // ar
    {"لقطة شاشة", "التقاط ونسخ", "لقطة مخصصة", "Edit Image…", "تثبيت", "إخفاء جميع العناصر المثبتة", "وضع العرض",
     "الإعدادات", "إعادة التشغيل", "خروج", "Vantrix — اضغط {} لالتقاط الشاشة",
     "Vantrix — الاختصار مستخدم؛ التقط الشاشة من قائمة علبة النظام",
     {"العرض: {}", kPlain, "إخفاء الأيقونات", "مظهر فاتح", "مظهر داكن", "تغيير الخلفية"},
     "✅ Vantrix جاهز. اضغط {} لالتقاط الشاشة.", "✅ Vantrix جاهز. الاختصار مستخدم؛ التقط الشاشة من قائمة علبة النظام.",
     "إعدادات Vantrix"},
    // nl
    {"Schermafbeelding", "Vastleggen en kopiëren", "Aangepaste opname", "Edit Image…", "Plakken",
     "Alle pins verbergen", "Presentatiemodus", "Instellingen", "Opnieuw opstarten", "Afsluiten",
     "Vantrix — druk op {} om vast te leggen",
     "Vantrix — sneltoets in gebruik, klik op het systeemvakmenu om vast te leggen",
     {"Presentatie: {}", kPlain, "Pictogrammen verbergen", "Licht", "Donker", "Achtergrond wijzigen"},
     "✅ Vantrix is gereed (in systeemvak). Druk op {} om vast te leggen.",
     "✅ Vantrix is gereed (in systeemvak). Sneltoets in gebruik, gebruik het systeemvakmenu om vast te leggen.",
     "Vantrix-instellingen"},
    // pl
    {"Zrzut ekranu", "Przechwyć i kopiuj", "Zrzut niestandardowy", "Edit Image…", "Wklej",
     "Ukryj wszystkie przypinki", "Tryb prezentacji", "Ustawienia", "Uruchom ponownie", "Zakończ",
     "Vantrix — naciśnij {}, aby przechwycić", "Vantrix — skrót zajęty, kliknij menu zasobnika, aby przechwycić",
     {"Prezentacja: {}", kPlain, "Ukryj ikony", "Jasny", "Ciemny", "Zmień tapetę"},
     "✅ Vantrix gotowa (rezyduje w zasobniku). Naciśnij {}, aby przechwycić.",
     "✅ Vantrix gotowa (rezyduje w zasobniku). Skrót zajęty, użyj menu zasobnika, aby przechwycić.",
     "Ustawienia Vantrix"},
    // sv
    {"Skärmbild", "Fånga och kopiera", "Anpassad skärmbild", "Edit Image…", "Klistra in", "Dölj alla fästa bilder",
     "Presentationsläge", "Inställningar", "Starta om", "Avsluta", "Vantrix — tryck {} för att fånga",
     "Vantrix — kortkommandot upptaget, klicka på menyn i aktivitetsfältet för att fånga",
     {"Presentation: {}", kPlain, "Dölj ikoner", "Ljust", "Mörkt", "Byt bakgrundsbild"},
     "✅ Vantrix redo (kvar i aktivitetsfältet). Tryck {} för att fånga.",
     "✅ Vantrix redo (kvar i aktivitetsfältet). Kortkommandot upptaget, använd menyn i aktivitetsfältet för att fånga.",
     "Vantrix-inställningar"},
}};

}  // namespace

// Answers a reference into the constant table, so nothing is copied and the row stays valid for
// the rest of the program. The range check is against the table itself. Since the table's size is
// fixed by TextTable, a row left out would not shorten it: the rows after the gap would move up by
// one language and the last would be empty.
const TrayTexts& texts_for_language(i18n::LanguageIndex language) {
  // With 15 rows, index 14 gives Swedish, while 15 or 200 gives the English row. The index type is
  // unsigned, so there is no negative case to test.
  return language < kTexts.size() ? kTexts[language] : kTexts[i18n::kEnglish];
}

// Puts the key in place of the template's "{}": "Vantrix — press {} to capture" with "F1" gives
// "Vantrix — press F1 to capture". Because the template is known only at run time, the compiler
// cannot check it. A template with no placeholder loses the key silently, one with a second
// placeholder makes fmt throw, and a literal brace in a translation has to be doubled.
std::string with_key(std::string_view templ, std::string_view key) {
  // The templates are ours, each with exactly one placeholder; the key is not a format.
  return fmt::format(fmt::runtime(templ), key);
}

// Builds the presentation line in two steps: the parts are joined first, then the result goes into
// the language's template. Order is fixed as icons, theme, wallpaper. For English with icons
// hidden, dark off and wallpaper on, the parts grow from "Hide icons" to "Hide icons | Light" to
// "Hide icons | Light | Change wallpaper", and the answer is "Presentation: " followed by that
// text.
std::string presentation_line(const TrayTexts& texts, bool icons_hidden, bool dark, bool wallpaper) {
  const PresentationLine& p = texts.presentation;
  std::string parts;
  // Captures by reference, since it appends to parts and takes the separator from the chosen row.
  auto add = [&](std::string_view part) {
    // The separator goes in front of each part but the first, so a skipped part leaves no stray
    // bar at either end. This relies on the table's parts not being empty.
    if (!parts.empty()) parts += p.separator;
    parts += part;
  };
  if (icons_hidden) add(p.icons_hidden);
  // The one part added without a condition, so the list is not empty even when both other flags
  // are false: English then reads "Presentation: Light".
  add(dark ? p.dark : p.light);
  if (wallpaper) add(p.wallpaper);
  // The joined parts are passed as the argument, not as a template, so braces in a translated part
  // would be printed as they stand. The colon and its spacing come from the template, which lets
  // French keep its space before the colon.
  return with_key(p.templ, parts);
}

}  // namespace i18n
