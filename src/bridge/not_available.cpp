/*
 * Builds the answer for a feature that is not there yet from a pair of names, one Chinese and one
 * English, put into a fixed sentence.
 */
#include "bridge/not_available.h"

namespace bridge {

std::string not_available_text(Feature f) {
  struct Names {
    const char* zh;
    const char* en;
  };
  auto names = [f]() -> Names {
    switch (f) {
      case Feature::AutoStart: return {"开机自启", "auto-start"};
      case Feature::Links: return {"打开链接与文件", "opening links and files"};
      case Feature::SettingsWindow: return {"设置窗口", "the settings window"};
      case Feature::SaveConfig: return {"保存配置", "the save configuration"};
      case Feature::Capture: return {"截图与标注窗口", "screen capture"};
      case Feature::Editor: return {"图片编辑器", "the image editor"};
      case Feature::Pins: return {"贴图与剪贴板", "pins and clipboard"};
      case Feature::HotKeys: return {"全局快捷键", "global hot keys"};
      case Feature::Presentation: return {"演示模式", "presentation mode"};
      case Feature::AiTools: return {"文字提取与 AI 图像工具", "text extraction and AI image tools"};
      case Feature::Recording: return {"录屏", "screen recording"};
      case Feature::Updates: return {"更新", "updates"};
      case Feature::Telemetry: return {"统计、反馈与通知", "statistics, feedback and notices"};
    }
    // The switch has no default, so a compiler can warn when a new Feature lacks its case; a value
    // outside the enum ends here.
    return {"该功能", "this feature"};
  }();
  // Feature::Updates gives "NOT_AVAILABLE:更新功能尚未提供 (updates is not available yet)".
  return std::string("NOT_AVAILABLE:") + names.zh + "功能尚未提供 (" + names.en + " is not available yet)";
}

}  // namespace bridge
