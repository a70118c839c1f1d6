/*
 * Holds the notices' texts as two constant tables, one row per UI language, and hands out a row by
 * language index. Nothing but its position ties a row to its language, so both tables must keep
 * the same order as the index. The lookups return small structs of string views into string
 * literals, which live as long as the program, so callers may keep them without copying.
 */
#include "notify/texts.h"

namespace notify {
namespace {

// Row 0 is English and row 6 German, so index 6 gives "Vantrix läuft". A row inserted or moved
// here without the same change in the language index would show users another language's text, and
// the compiler would not notice.
constexpr i18n::TextTable<RunningTexts> kRunning = {{
    {"Vantrix is running", "It's running in the system tray. Use the tray icon to capture or quit."},
    {"Vantrix 正在运行", "已最小化到系统托盘，可通过托盘图标控制它。"},
    {"Vantrix 正在執行", "已最小化到系統匣，可透過系統匣圖示控制它。"},
    {"Vantrix は実行中です", "システムトレイで動作しています。トレイアイコンからキャプチャや終了ができます。"},
    {"O Vantrix está em execução", "Ele está na bandeja do sistema. Use o ícone da bandeja para capturar ou sair."},
    {"Vantrix se está ejecutando", "Está en la bandeja del sistema. Usa el icono de la bandeja para capturar o salir."},
    {"Vantrix läuft", "Es läuft im Infobereich. Über das Symbol dort kannst du aufnehmen oder beenden."},
    {"Vantrix est en cours d’exécution", "Il tourne dans la zone de notification. Utilisez son icône pour capturer ou quitter."},
    {"Vantrix è in esecuzione", "È nell’area di notifica. Usa l’icona per acquisire o uscire."},
    {"Vantrix 실행 중", "시스템 트레이에서 실행 중입니다. 트레이 아이콘으로 캡처하거나 종료하세요."},
    {"Vantrix работает", "Программа работает в системном трее. Используйте значок в трее, чтобы сделать снимок или выйти."},
    {"Vantrix قيد التشغيل", "يعمل في علبة النظام. استخدم أيقونة العلبة للالتقاط أو الخروج."},
    {"Vantrix is actief", "Het draait in het systeemvak. Gebruik het pictogram om vast te leggen of af te sluiten."},
    {"Vantrix działa", "Działa w zasobniku systemowym. Użyj ikony w zasobniku, aby wykonać zrzut lub zakończyć."},
    {"Vantrix körs", "Det körs i systemfältet. Använd ikonen där för att ta en skärmbild eller avsluta."},
}};

// Each row is title, body, label of the button that leads on, label of the button that puts it
// off. All four are plain string views, so two swapped texts still compile. The English title and
// both English labels are compared word for word in the notices test, so a change to them has to
// be made there too.
constexpr i18n::TextTable<WelcomeTexts> kWelcome = {{
    {"Welcome to Vantrix", "More than a screenshot—annotate, cut out, extract text, and record in seconds. Click to explore.",
     "Learn more", "Later"},
    {"欢迎使用 Vantrix", "不只是截图——标注、抠图、提取文字、录屏，一气呵成。点击开始探索。", "了解更多", "稍后"},
    {"歡迎使用 Vantrix", "不只是截圖——標註、去背、擷取文字、錄影，一氣呵成。點擊開始探索。", "了解更多", "稍後"},
    {"Vantrix へようこそ", "スクリーンショットだけじゃない——注釈、切り抜き、文字抽出、録画がすぐに。クリックして詳しく見る。",
     "詳しく見る", "後で"},
    {"Bem-vindo ao Vantrix",
     "Mais que uma captura de tela — anote, recorte, extraia texto e grave em segundos. Clique para explorar.",
     "Saiba mais", "Mais tarde"},
    {"Te damos la bienvenida a Vantrix",
     "Más que una captura: anota, recorta, extrae texto y graba en segundos. Haz clic para explorar.", "Más información",
     "Más tarde"},
    {"Willkommen bei Vantrix",
     "Mehr als ein Screenshot – beschriften, freistellen, Text erkennen und aufnehmen in Sekunden. Klicke zum Entdecken.",
     "Mehr erfahren", "Später"},
    {"Bienvenue dans Vantrix",
     "Plus qu’une capture : annotez, détourez, extrayez du texte et enregistrez en quelques secondes. Cliquez pour découvrir.",
     "En savoir plus", "Plus tard"},
    {"Benvenuto in Vantrix",
     "Più di uno screenshot: annota, scontorna, estrai testo e registra in pochi secondi. Fai clic per scoprire.",
     "Scopri di più", "Più tardi"},
    {"Vantrix에 오신 것을 환영합니다", "스크린샷 그 이상 — 주석, 배경 제거, 텍스트 추출, 녹화를 몇 초 만에. 클릭해서 둘러보세요.",
     "자세히 보기", "나중에"},
    {"Добро пожаловать в Vantrix",
     "Больше чем снимок экрана: пометки, вырезание фона, распознавание текста и запись за секунды. Нажмите, чтобы узнать больше.",
     "Подробнее", "Позже"},
    {"مرحبًا بك في Vantrix", "أكثر من مجرد لقطة شاشة — أضف التعليقات واقتصّ واستخرج النص وسجّل في ثوانٍ. انقر للاستكشاف.",
     "اعرف المزيد", "لاحقًا"},
    {"Welkom bij Vantrix",
     "Meer dan een schermafbeelding: annoteer, stel vrij, haal tekst op en neem op in seconden. Klik om te ontdekken.",
     "Meer informatie", "Later"},
    {"Witamy w Vantrix",
     "Więcej niż zrzut ekranu — adnotacje, wycinanie tła, rozpoznawanie tekstu i nagrywanie w kilka sekund. Kliknij, aby poznać.",
     "Dowiedz się więcej", "Później"},
    {"Välkommen till Vantrix",
     "Mer än en skärmbild – kommentera, frilägg, hämta text och spela in på sekunder. Klicka för att utforska.", "Läs mer",
     "Senare"},
}};

}  // namespace

// The bounds check comes before the subscript, so an index past the last row never reads outside
// the table: with fifteen rows, 14 gives Swedish and 15 falls back to the English row.
RunningTexts running_texts(i18n::LanguageIndex language) {
  return language < kRunning.size() ? kRunning[language] : kRunning[i18n::kEnglish];
}

// Checks against its own table's size, so the fallback still holds for this table if the two ever
// differ in length.
WelcomeTexts welcome_texts(i18n::LanguageIndex language) {
  return language < kWelcome.size() ? kWelcome[language] : kWelcome[i18n::kEnglish];
}

}  // namespace notify
