#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "dictionary.h"
#include "image_io.h"
#include "process_info.h"
#include "support/temp_home.h"

namespace glyphex {
namespace {

using Keys = std::vector<std::string>;

TEST(ParseDictionary, OneEntryPerLine) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  const Case cases[] = {
      {"a\nb\nc", {"a", "b", "c"}},
      {"a\nb\nc\n", {"a", "b", "c"}},              // a final line feed adds nothing
      {"a\r\nb\r\n", {"a", "b"}},                  // Windows line ends
      {"a\n\nb", {"a", "", "b"}},                  // an empty line is an entry
      {"\xEF\xBB\xBF" "a\nb", {"a", "b"}},         // byte-order mark dropped
      {"\xEF\xBB\xBF\nb", {"", "b"}},              // a mark alone is an empty entry
      {"\xEF\xBB\nb", {"\xEF\xBB", "b"}},          // too short to be a mark
      {"x\xEF\xBB\xBF\n", {"x\xEF\xBB\xBF"}},      // only at the very start
      {"a\r\r\n", {"a\r"}},                        // one carriage return at most
      {"", {}},
      {"\n", {""}},
      {"中\n文\n", {"中", "文"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDictionary(c.bytes), c.keys) << c.bytes;
}

TEST(FileExists, CountsFoldersAndFilesButNotWhatIsMissing) {
  TempHome tmp;
  const std::string file = (tmp.root() / "f.txt").string();
  std::ofstream(file) << "x";
  EXPECT_EQ(FileExists(file).state, PathState::kExists);
  EXPECT_EQ(FileExists(tmp.root().string()).state, PathState::kExists);
  EXPECT_EQ(FileExists((tmp.root() / "nope").string()).state, PathState::kMissing);
  EXPECT_EQ(FileExists(file + "/below").state, PathState::kMissing);  // a file on the way
  EXPECT_EQ(FileExists(std::string(5000, 'a')).state, PathState::kMissing);
  EXPECT_EQ(FileExists("").state, PathState::kMissing);
}

TEST(LoadImageUtf8, DecodesColourGreyAndAlphaAsThreeChannels) {
  TempHome tmp;
  const std::string colour = (tmp.root() / "彩色 ü.png").string();
  const std::string grey = (tmp.root() / "grey.png").string();
  const std::string alpha = (tmp.root() / "alpha.png").string();
  const std::string bmp = (tmp.root() / "pic.bmp").string();
  ASSERT_TRUE(cv::imwrite(colour, cv::Mat(7, 9, CV_8UC3, cv::Scalar(10, 20, 30))));
  ASSERT_TRUE(cv::imwrite(grey, cv::Mat(7, 9, CV_8UC1, cv::Scalar(99))));
  ASSERT_TRUE(cv::imwrite(alpha, cv::Mat(7, 9, CV_8UC4, cv::Scalar(1, 2, 3, 4))));
  ASSERT_TRUE(cv::imwrite(bmp, cv::Mat(7, 9, CV_8UC3, cv::Scalar(5, 6, 7))));
  for (const std::string& path : {colour, grey, alpha, bmp}) {
    const cv::Mat m = LoadImageUtf8(path);
    EXPECT_EQ(m.type(), CV_8UC3) << path;
    EXPECT_EQ(m.size(), cv::Size(9, 7)) << path;
  }
  EXPECT_EQ(LoadImageUtf8(colour).at<cv::Vec3b>(3, 4), cv::Vec3b(10, 20, 30));  // blue first
  EXPECT_EQ(LoadImageUtf8(grey).at<cv::Vec3b>(0, 0), cv::Vec3b(99, 99, 99));
}

TEST(LoadImageUtf8, GivesNothingForWhatIsNoPicture) {
  TempHome tmp;
  const std::string text = (tmp.root() / "not-a-picture.png").string();
  std::ofstream(text) << "hello";
  const std::string empty = (tmp.root() / "empty.png").string();
  std::ofstream{empty};
  for (const std::string& path : {text, empty, tmp.root().string(),
                                  (tmp.root() / "missing.png").string(), std::string()}) {
    EXPECT_TRUE(LoadImageUtf8(path).empty()) << path;
  }
}

TEST(ParentDir, DropsTheLastComponentAndTheSeparatorsBeforeIt) {
  EXPECT_EQ(ParentDir("/opt/vantrix/resources/OCR/glyphex"), "/opt/vantrix/resources/OCR");
  EXPECT_EQ(ParentDir("/a//b"), "/a");
  EXPECT_EQ(ParentDir("/glyphex"), "/");
  EXPECT_EQ(ParentDir("//glyphex"), "/");
  EXPECT_EQ(ParentDir("glyphex"), "");
}

TEST(ProcessInfo, KnowsItsOwnFolderAndMemory) {
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "test_glyphex"));
  EXPECT_GT(ResidentMemoryMb(), 0u);
}

}  // namespace
}  // namespace glyphex
