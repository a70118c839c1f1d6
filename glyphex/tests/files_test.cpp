/*
 * Covers what touches the file system: splitting the dictionary, testing paths, reading files
 * under a size limit, checking and decoding pictures, and finding the program's own folder and
 * memory use. The tests write their files into a temporary folder and add special ones such as
 * pipes, devices and links, which must be turned away without being read. Picture checks come in
 * layers: file kind and size first, then the pixel count the header claims, and decoding last.
 * Several tests rely on Linux paths such as /dev/zero and /proc/self/maps.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "dictionary.h"
#include "forged_pictures.h"
#include "image_io.h"
#include "process_info.h"
#include "support/temp_home.h"
#include "test_paths.h"

namespace glyphex {
namespace {

using Keys = std::vector<std::string>;

TEST(ParseDictionary, OneEntryPerLine) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  // Blank lines must stay entries, or every later key would move up one position. The byte-order
  // mark before "a" is a separate literal because a hex escape takes in all hex digits that
  // follow, and "a" is one.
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
  // 5000 characters are more than Linux allows for a path, and that failure counts as missing
  // rather than as an error of its own.
  EXPECT_EQ(FileExists(std::string(5000, 'a')).state, PathState::kMissing);
  EXPECT_EQ(FileExists("").state, PathState::kMissing);
}

TEST(LoadImageUtf8, DecodesColourGreyAndAlphaAsThreeChannels) {
  TempHome tmp;
  const std::string colour = (tmp.root() / "彩色 ü.png").string();
  const std::string grey = (tmp.root() / "grey.png").string();
  const std::string alpha = (tmp.root() / "alpha.png").string();
  const std::string bmp = (tmp.root() / "pic.bmp").string();
  // Rows come first here, so 7 x 9 is read back as cv::Size(9, 7). The name outside ASCII checks
  // that UTF-8 paths reach the file system intact.
  ASSERT_TRUE(cv::imwrite(colour, cv::Mat(7, 9, CV_8UC3, cv::Scalar(10, 20, 30))));
  ASSERT_TRUE(cv::imwrite(grey, cv::Mat(7, 9, CV_8UC1, cv::Scalar(99))));
  ASSERT_TRUE(cv::imwrite(alpha, cv::Mat(7, 9, CV_8UC4, cv::Scalar(1, 2, 3, 4))));
  ASSERT_TRUE(cv::imwrite(bmp, cv::Mat(7, 9, CV_8UC3, cv::Scalar(5, 6, 7))));
  for (const std::string& path : {colour, grey, alpha, bmp}) {
    const cv::Mat m = LoadImageUtf8(path);
    EXPECT_EQ(m.type(), CV_8UC3) << path;
    EXPECT_EQ(m.size(), cv::Size(9, 7)) << path;
  }
  // PNG is lossless, so pixels can be compared exactly. A grey value is repeated in all three
  // channels.
  EXPECT_EQ(LoadImageUtf8(colour).at<cv::Vec3b>(3, 4), cv::Vec3b(10, 20, 30));  // blue first
  EXPECT_EQ(LoadImageUtf8(grey).at<cv::Vec3b>(0, 0), cv::Vec3b(99, 99, 99));
}

TEST(LoadImageUtf8, GivesNothingForWhatIsNoPicture) {
  TempHome tmp;
  const std::string text = (tmp.root() / "not-a-picture.png").string();
  std::ofstream(text) << "hello";
  const std::string empty = (tmp.root() / "empty.png").string();
  // The braces matter: with parentheses this would declare a new stream named "empty" instead of
  // creating the file.
  std::ofstream{empty};
  // A damaged header: the decoder gives up before it knows the picture's kind.
  const std::string bad_crc = (tmp.root() / "bad-crc.png").string();
  ASSERT_TRUE(cv::imwrite(bad_crc, cv::Mat(7, 9, CV_8UC3, cv::Scalar(10, 20, 30))));
  {
    // Opening for both reading and writing keeps the existing bytes, where writing alone would
    // truncate the file. The inner scope closes the stream, so the changed byte is on disk before
    // the picture is loaded.
    std::fstream f(bad_crc, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(29);  // the last byte of the header chunk's check sum
    f.put('\x5a');
  }
  // Whatever the reason, the answer is an empty picture and not an exception.
  for (const std::string& path : {text, empty, bad_crc, tmp.root().string(),
                                  (tmp.root() / "missing.png").string(), std::string()}) {
    EXPECT_TRUE(LoadImageUtf8(path).empty()) << path;
  }
}

TEST(ReadRegularFile, ReadsRegularFilesWithinTheLimitOnly) {
  TempHome tmp;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = (tmp.root() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const std::string at_limit = write("ten", "0123456789");
  const std::string beyond = write("eleven", "0123456789A");
  const std::string link = (tmp.root() / "zero-link").string();
  // The link is judged by what it points to. Reading its target would never end.
  std::filesystem::create_symlink("/dev/zero", link);
  // Declares a size of 0 and holds more than the limit.
  const std::string kernel_file = "/proc/self/maps";
  struct Case {
    std::string path;
    FileReadStatus status;
    std::string bytes;
  };
  // A device counts as not regular, but a folder counts as unreadable, like a missing file. Bytes
  // come back only with kOk, so a file beyond the limit yields nothing rather than its first ten
  // bytes. The /proc file shows that the declared size alone cannot decide: the limit must also
  // hold while reading.
  const Case cases[] = {
      {at_limit, FileReadStatus::kOk, "0123456789"},
      {write("empty", ""), FileReadStatus::kOk, ""},
      {beyond, FileReadStatus::kTooLarge, ""},
      {kernel_file, FileReadStatus::kTooLarge, ""},
      {"/dev/zero", FileReadStatus::kNotRegular, ""},
      {"/dev/null", FileReadStatus::kNotRegular, ""},
      {link, FileReadStatus::kNotRegular, ""},
      {tmp.root().string(), FileReadStatus::kUnreadable, ""},
      {(tmp.root() / "missing").string(), FileReadStatus::kUnreadable, ""},
      {"", FileReadStatus::kUnreadable, ""},
  };
  for (const Case& c : cases) {
    const FileRead read = ReadRegularFile(c.path, 10);
    EXPECT_EQ(read.status, c.status) << c.path;
    EXPECT_EQ(read.bytes, c.bytes) << c.path;
  }
  // The true size is still reported when the bytes are withheld, so a message can name it.
  EXPECT_EQ(ReadRegularFile(beyond, 10).size, 11u);
}

TEST(ReadPicture, RefusesWhatCannotBeDecodedSafelyBeforeDecoding) {
  TempHome tmp;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = (tmp.root() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const std::string pipe = (tmp.root() / "pipe.png").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // One byte beyond the file limit, sparse so that it takes no room on disk.
  const std::string huge = write("huge.png", "\x89PNG\r\n\x1A\n");
  std::filesystem::resize_file(huge, kMaxFileBytes + 1);
  // 20000 fits the 16-bit size fields of a JPEG header, and 20000 * 20000 is 400 million pixels,
  // eight times the limit.
  const std::string bomb = write("bomb.jpg", test::jpeg_claiming(20000, 20000));
  // Headers alone: exactly the pixel limit, and one pixel more.
  const std::string at_limit = write("at-limit.pgm", "P5\n50000000 1\n255\n");
  const std::string over = write("over.pgm", "P5\n1 50000001\n255\n");
  const std::string text = write("text.png", "hello");
  struct Case {
    std::string path;
    // Two fields tell three outcomes apart: a refusal text, kept bytes, or neither when the file
    // is simply no picture.
    std::string refusal;
    bool keeps_bytes;
  };
  const Case cases[] = {
      {pipe, "Image is not a regular file: " + pipe, false},
      {"/dev/zero", "Image is not a regular file: /dev/zero", false},
      {huge, "Image file too large: " + huge + " (268435457 bytes, at most 268435456)", false},
      {bomb, "Image too large: " + bomb + " (20000x20000 pixels, at most 50000000)", false},
      {over, "Image too large: " + over + " (1x50000001 pixels, at most 50000000)", false},
      {at_limit, "", true},
      {(test::fixtures() / "hello.png").string(), "", true},
      {text, "", false},  // no picture: the empty picture, not a refusal
      {tmp.root().string(), "", false},
  };
  for (const Case& c : cases) {
    const PictureFile picture = ReadPicture(c.path);
    EXPECT_EQ(picture.refusal, c.refusal) << c.path;
    EXPECT_EQ(!picture.bytes.empty(), c.keeps_bytes) << c.path;
  }
  // LoadImageUtf8 has no way to pass on the refusal, so its caller sees the same empty picture as
  // for a text file.
  EXPECT_TRUE(LoadImageUtf8(bomb).empty());
  EXPECT_TRUE(LoadImageUtf8(pipe).empty());
}

TEST(ParentDir, DropsTheLastComponentAndTheSeparatorsBeforeIt) {
  EXPECT_EQ(ParentDir("/opt/vantrix/resources/OCR/glyphex"), "/opt/vantrix/resources/OCR");
  // Both slashes before "b" go, but a path directly under the root keeps one, since an empty
  // result means there was no separator at all.
  EXPECT_EQ(ParentDir("/a//b"), "/a");
  EXPECT_EQ(ParentDir("/glyphex"), "/");
  EXPECT_EQ(ParentDir("//glyphex"), "/");
  EXPECT_EQ(ParentDir("glyphex"), "");
}

TEST(ProcessInfo, KnowsItsOwnFolderAndMemory) {
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  // This ties the test to its program's file name: renaming the test executable makes it fail.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "test_glyphex"));
  EXPECT_GT(ResidentMemoryMb(), 0u);
}

}  // namespace
}  // namespace glyphex
