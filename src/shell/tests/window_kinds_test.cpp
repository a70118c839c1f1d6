#include <gtest/gtest.h>

#include "shell/windows.h"

namespace shell {
namespace {

TEST(WindowKinds, EveryLabelHasItsPage) {
  struct Case {
    const char* label;
    const char* page;
  } cases[] = {
      {"main", "index.html"},         {"annotator", "annotator.html"}, {"editor", "editor.html"},
      {"pin-1", "pin.html"},          {"pin-40213", "pin.html"},       {"settings", "settings.html"},
      {"custom-shot", "custom-shot.html"}, {"guide", "guide.html"},   {"notify-guide", "notify-guide.html"},
      {"disclaimer", "disclaimer.html"},
  };
  for (const auto& c : cases) {
    auto kind = window_kind(c.label);
    ASSERT_TRUE(kind) << c.label;
    EXPECT_EQ(kind->page, c.page) << c.label;
  }
}

TEST(WindowKinds, LabelsAreExact) {
  for (const char* label : {"", "Main", "pin-", "pin", "pin-1a", "pin--1", "pin-+1", "settings ", "custom_shot", "index"}) {
    EXPECT_FALSE(window_kind(label)) << '"' << label << '"';
  }
}

TEST(WindowKinds, WarmAndPinnedWindowsStartHiddenAndStayOutOfTheTaskBar) {
  for (const char* label : {"annotator", "pin-3"}) {
    auto o = window_kind(label)->options;
    EXPECT_FALSE(o.visible) << label;
    EXPECT_FALSE(o.decorated) << label;
    EXPECT_TRUE(o.always_on_top) << label;
    EXPECT_TRUE(o.skip_taskbar) << label;
  }
  EXPECT_TRUE(window_kind("pin-3")->options.transparent);
  // Only the overlay is left to the program alone: the window manager would not let it park.
  EXPECT_TRUE(window_kind("annotator")->options.unmanaged);
  EXPECT_FALSE(window_kind("pin-3")->options.unmanaged);
  EXPECT_FALSE(window_kind("main")->options.unmanaged);
  EXPECT_EQ(window_kind("main")->options.title, "Vantrix 控制台");
}

TEST(WindowKinds, WindowOperationsRefuseOffTheMainThread) {
  // No loop runs in this test: nothing is the main thread, so every operation refuses
  // instead of touching GTK from the wrong thread.
  EXPECT_EQ(open_window("main"), "窗口操作必须在主线程执行");
  EXPECT_EQ(hide_window("main"), "窗口操作必须在主线程执行");
  EXPECT_FALSE(window_exists("main"));
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

TEST(WindowKinds, EditorStartsHiddenWithItsTitleSizeAndFileDrops) {
  auto o = window_kind("editor")->options;
  EXPECT_EQ(o.title, "图片编辑器 - Vantrix");
  EXPECT_EQ(o.width, 1200);
  EXPECT_EQ(o.height, 800);
  EXPECT_FALSE(o.visible);
  EXPECT_TRUE(o.file_drops);
  EXPECT_FALSE(window_kind("main")->options.file_drops);
  EXPECT_FALSE(window_kind("pin-1")->options.file_drops);
}

}  // namespace
}  // namespace shell
