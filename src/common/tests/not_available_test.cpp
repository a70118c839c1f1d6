/*
 * Checks the wording given for features that are not provided yet. A handful of sentences are
 * compared in full, Chinese and English halves together, and then a list of features is walked to
 * compare the two functions that build the wording. That walk requires text to be the prefix plus
 * sentence, and no two listed features to share a sentence.
 */
#include "common/not_available.h"

#include <gtest/gtest.h>

#include <set>

namespace not_available {
namespace {

// Kept by hand: nothing here ties the list to the enum, so a feature left out is skipped by the
// sweep below. Listing one twice would fail its uniqueness check.
constexpr Feature kAll[] = {
    Feature::AutoStart,      Feature::Reveal,       Feature::TitleBarTheme,     Feature::SettingsWindow,
    Feature::Capture,        Feature::CustomShot,  Feature::UiElements,        Feature::Editor,
    Feature::Pins,           Feature::Presentation, Feature::TextExtraction,   Feature::BackgroundRemoval,
    Feature::Erase,          Feature::Translation, Feature::Recording,         Feature::Updates,
    Feature::UpdateInstall,  Feature::UsageStatistics, Feature::Feedback,      Feature::Guide,
    Feature::Notices,        Feature::Restart,     Feature::Quit,
};

TEST(NotAvailable, TextNamesTheFeatureInBothLanguages) {
  struct Case {
    Feature feature;
    const char* text;
  };
  const Case cases[] = {
      {Feature::CustomShot, "NOT_AVAILABLE:自定义截图功能尚未提供 (not available yet: custom capture)"},
      {Feature::UiElements, "NOT_AVAILABLE:界面元素检测功能尚未提供 (not available yet: UI element detection)"},
      {Feature::Capture, "NOT_AVAILABLE:截图功能尚未提供 (not available yet: screen capture)"},
      {Feature::Editor, "NOT_AVAILABLE:图片编辑器功能尚未提供 (not available yet: the image editor)"},
      {Feature::Presentation, "NOT_AVAILABLE:演示模式功能尚未提供 (not available yet: presentation mode)"},
      {Feature::UpdateInstall, "NOT_AVAILABLE:安装更新功能尚未提供 (not available yet: installing updates)"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.feature), c.text);
}

TEST(NotAvailable, EveryFeatureHasItsOwnSentenceBehindThePrefix) {
  std::set<std::string> seen;
  for (Feature f : kAll) {
    // The local variable hides the function of the same name, so the call has to be qualified.
    const std::string text = not_available::text(f);
    const std::string sentence = not_available::sentence(f);
    EXPECT_EQ(text, std::string(kPrefix) + sentence);
    EXPECT_EQ(sentence.find("NOT_AVAILABLE"), std::string::npos) << sentence;
    // A feature without a name of its own would fall back to the generic words.
    EXPECT_EQ(sentence.find("this feature"), std::string::npos) << sentence;
    // insert reports false in second when the sentence is already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(seen.insert(sentence).second) << "shared by two features: " << sentence;
  }
}

}  // namespace
}  // namespace not_available
