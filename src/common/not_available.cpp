/*
 * Builds the bilingual "not available yet" wording from one table. names_of turns a feature into
 * its two names, sentence sets them into the fixed phrase, and text puts kPrefix in front for
 * command answers, so both forms share the same words.
 */
#include "common/not_available.h"

namespace not_available {
namespace {

// Both point at string literals, so a copy stays valid for the whole run.
struct Names {
  const char* zh;
  const char* en;
};

// The switch has no default, which lets a compiler warn when a new Feature lacks its names.
Names names_of(Feature f) {
  switch (f) {
    case Feature::AutoStart: return {"开机自启", "start at log-on"};
    case Feature::Reveal: return {"在文件夹中显示", "showing files in their folder"};
    case Feature::TitleBarTheme: return {"设置窗口标题栏配色", "the settings window's title-bar colours"};
    case Feature::SettingsWindow: return {"设置窗口", "the settings window"};
    case Feature::Capture: return {"截图", "screen capture"};
    case Feature::CustomShot: return {"自定义截图", "custom capture"};
    case Feature::UiElements: return {"界面元素检测", "UI element detection"};
    case Feature::Editor: return {"图片编辑器", "the image editor"};
    case Feature::Pins: return {"贴图", "pins"};
    case Feature::Presentation: return {"演示模式", "presentation mode"};
    case Feature::TextExtraction: return {"文字提取", "text extraction"};
    case Feature::BackgroundRemoval: return {"背景移除", "background removal"};
    case Feature::Erase: return {"AI 擦除", "AI erase"};
    case Feature::Translation: return {"在线翻译", "online translation"};
    case Feature::Recording: return {"录屏", "screen recording"};
    case Feature::Updates: return {"更新", "updates"};
    case Feature::UpdateInstall: return {"安装更新", "installing updates"};
    case Feature::UsageStatistics: return {"使用统计", "usage statistics"};
    case Feature::Feedback: return {"反馈", "feedback"};
    case Feature::Guide: return {"新手引导", "the first-run tour"};
    case Feature::Notices: return {"声明与截图通知", "the notice and capture notifications"};
    case Feature::Restart: return {"重启", "restart"};
    case Feature::Quit: return {"退出", "quit"};
  }
  // Reached only by a value outside the enumerators; the Chinese part then still reads as a
  // sentence, "该功能尚未提供".
  return {"该", "this feature"};
}

}  // namespace

std::string sentence(Feature f) {
  const Names n = names_of(f);
  // The first name becomes a std::string because two character pointers cannot be added. Quit
  // gives "退出功能尚未提供 (not available yet: quit)".
  return std::string(n.zh) + "功能尚未提供 (not available yet: " + n.en + ")";
}

std::string text(Feature f) { return std::string(kPrefix) + sentence(f); }

}  // namespace not_available
