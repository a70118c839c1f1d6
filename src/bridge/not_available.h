#pragma once
// The answer of a command whose feature this build does not have yet: an error text that
// starts "NOT_AVAILABLE:", so that pages tell it apart from a real failure, and never a
// pretended success.
#include <string>

namespace bridge {

enum class Feature {
  AutoStart,        // starting with the session
  Links,            // opening links, folders and files from pages
  SettingsWindow,   // the settings window
  SaveConfig,       // save folders, file-name template, save notifications
  Capture,          // capture overlay and custom shot
  Editor,           // image editor
  Pins,             // pins and clipboard
  HotKeys,          // global hot keys
  Presentation,     // presentation mode
  AiTools,          // text extraction, background removal, erase, translation
  Recording,        // screen recording
  Updates,          // updates and distribution
  Telemetry,        // usage statistics, feedback, notices
};

// "NOT_AVAILABLE:" + a Chinese sentence naming the feature + its English name.
std::string not_available_text(Feature f);

}  // namespace bridge
