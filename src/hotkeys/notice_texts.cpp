/*
 * Supplies the wording of the notice shown when hot keys fail to register. notice_texts() picks
 * one row of a constant table by language index, and failure_line() fills that row's line pattern
 * with a display name and a hot-key text. The views in a row point at string literals, so a
 * returned reference and its texts stay valid as long as the process runs.
 */
#include "hotkeys/notice_texts.h"

#include <fmt/format.h>

namespace hotkeys {
namespace {

// A row's position is its language index, so rows must keep the order of the language list. Within
// a row the texts are matched to the fields of HotkeyNoticeTexts by position alone: swapping two
// still compiles and shows the wrong words, and leaving out the last one gives an empty view.
const i18n::TextTable<HotkeyNoticeTexts> kTexts = {{
    {"Failed to register shortcut", "{}: {}", "May be in use by another app", "Screenshot", "Paste", "Hide all pins",
     "Mouse passthrough", "Presentation Mode"},
    {"快捷键注册失败", "{}：{}", "可能被其他软件占用", "截图", "贴图", "隐藏全部贴图", "鼠标穿透", "演示模式"},
    {"快速鍵註冊失敗", "{}：{}", "可能被其他軟體占用", "截圖", "釘圖", "隱藏全部釘圖", "滑鼠穿透", "簡報模式"},
    {"ショートカットの登録に失敗しました", "{}：{}", "他のアプリが使用している可能性があります", "スクリーンショット",
     "ピン留め", "すべてのピンを隠す", "マウススルー", "プレゼンモード"},
    {"Falha ao registrar o atalho", "{}: {}", "Pode estar em uso por outro aplicativo", "Captura de tela", "Fixar",
     "Ocultar todas as fixações", "Clique através do mouse", "Modo apresentação"},
    {"No se pudo registrar el atajo", "{}: {}", "Puede estar en uso por otra aplicación", "Captura de pantalla",
     "Fijar", "Ocultar todas las fijaciones", "Clic a través del ratón", "Modo presentación"},
    {"Tastenkürzel konnte nicht registriert werden", "{}: {}", "Wird möglicherweise von einer anderen App verwendet",
     "Screenshot", "Anheften", "Alle Anheftungen ausblenden", "Maus-Klickdurchlass", "Präsentationsmodus"},
    {"Échec de l’enregistrement du raccourci", "{} : {}", "Peut être utilisé par une autre application",
     "Capture d’écran", "Épingler", "Masquer toutes les épingles", "Clic au travers", "Mode présentation"},
    {"Impossibile registrare la scorciatoia", "{}: {}", "Potrebbe essere usata da un’altra applicazione",
     "Cattura schermo", "Fissa", "Nascondi tutte le immagini fissate", "Clic passante", "Modalità presentazione"},
    {"단축키 등록 실패", "{}: {}", "다른 앱에서 사용 중일 수 있습니다", "스크린샷", "고정", "모든 고정 이미지 숨기기",
     "마우스 통과", "프레젠테이션 모드"},
    {"Не удалось зарегистрировать сочетание клавиш", "{}: {}", "Возможно, используется другим приложением",
     "Снимок экрана", "Закрепить", "Скрыть все закреплённые изображения", "Пропуск щелчков мыши", "Режим презентации"},
    {"تعذر تسجيل الاختصار", "{}: {}", "ربما يستخدمه تطبيق آخر", "لقطة شاشة", "تثبيت", "إخفاء جميع العناصر المثبتة",
     "تمرير نقرات الماوس", "وضع العرض"},
    {"Sneltoets registreren mislukt", "{}: {}", "Mogelijk in gebruik door een andere app", "Schermafbeelding",
     "Plakken", "Alle pins verbergen", "Muis doorlaten", "Presentatiemodus"},
    {"Nie udało się zarejestrować skrótu", "{}: {}", "Może być używany przez inną aplikację", "Zrzut ekranu", "Wklej",
     "Ukryj wszystkie przypinki", "Przenikanie kliknięć myszy", "Tryb prezentacji"},
    {"Kunde inte registrera kortkommandot", "{}: {}", "Kan vara upptaget av en annan app", "Skärmbild", "Klistra in",
     "Dölj alla fästa bilder", "Musgenomsläpp", "Presentationsläge"},
}};

}  // namespace

// An index past the end of the table gets the English row, so callers need not check the range.
const HotkeyNoticeTexts& notice_texts(i18n::LanguageIndex language) {
  return language < kTexts.size() ? kTexts[language] : kTexts[i18n::kEnglish];
}

// The pattern is chosen at run time, so fmt::runtime is needed and a malformed one throws instead
// of failing the build. With "Paste" and "F3" the English row gives "Paste: F3" and the French one
// "Paste : F3".
std::string failure_line(const HotkeyNoticeTexts& texts, std::string_view name, std::string_view hotkey_text) {
  return fmt::format(fmt::runtime(texts.hotkey_fail_line), name, hotkey_text);
}

}  // namespace hotkeys
