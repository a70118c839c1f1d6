#pragma once
// The one wording of "this build does not have that yet". Command answers start
// "NOT_AVAILABLE:", so that pages tell it apart from a real failure and never take it for a
// success; what follows names the missing feature, so that a log line or a notification says
// which part is missing rather than something broader that does work.
#include <string>
#include <string_view>

namespace not_available {

enum class Feature {
  AutoStart,          // starting with the session
  Reveal,             // showing a file selected in the file browser
  TitleBarTheme,      // the settings window's title bar following the UI theme
  SettingsWindow,     // the settings window
  Capture,            // the capture engine
  CustomShot,         // the custom-shot window and its capture
  UiElements,         // UI elements inside windows under the pointer
  Editor,             // the image editor
  Pins,               // pin windows, paste, hiding pins, click-through
  Presentation,       // presentation mode
  TextExtraction,     // reading the text of a picture inside the program
  BackgroundRemoval,  // background removal and its models
  Erase,              // erasing parts of a picture
  Translation,        // translating a picture's text online
  Recording,          // screen recording
  Updates,            // checking for, downloading and configuring updates
  UpdateInstall,      // installing a downloaded update
  UsageStatistics,    // usage statistics
  Feedback,           // feedback and its invitation
  Guide,              // the first-run tour
  Notices,            // the notice and the notifications about captures
  Restart,            // restarting the program
  Quit,               // quitting the program
};

inline constexpr std::string_view kPrefix = "NOT_AVAILABLE:";

// What a person reads: the feature's Chinese name, then its English name, e.g.
// "自定义截图功能尚未提供 (not available yet: custom capture)".
std::string sentence(Feature f);

// The answer of a command or action: kPrefix + the sentence.
std::string text(Feature f);

}  // namespace not_available
