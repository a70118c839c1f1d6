#include "recording/files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/folders.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace recording {
namespace {

namespace fs = std::filesystem;

struct RecordingFiles : ::testing::Test {
  TempHome home;
  fs::path tmp = *platform::private_temp_dir();
  fs::path make(const fs::path& p, const std::string& body = "video") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << body;
    return p;
  }
};

TEST_F(RecordingFiles, SaveDefaultMovesIntoVideosVantrixWithNumberedNamesOnClash) {
  const fs::path dir = home.root() / "Videos" / "Vantrix";
  auto a = save_recording_default(make(tmp / "Vantrix-17.mp4").string());
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(fs::path(*a), dir / "Vantrix-17.mp4");
  auto b = save_recording_default(make(tmp / "Vantrix-17.mp4").string());
  ASSERT_TRUE(b);
  EXPECT_EQ(fs::path(*b), dir / "Vantrix-17_1.mp4");
  auto c = save_recording_default("  " + make(tmp / "Vantrix-17.mp4").string() + " ");
  ASSERT_TRUE(c);
  EXPECT_EQ(fs::path(*c), dir / "Vantrix-17_2.mp4");
  EXPECT_FALSE(fs::exists(tmp / "Vantrix-17.mp4"));
  EXPECT_EQ(save_recording_default((tmp / "gone.mp4").string()).error(), "源录像文件不存在（可能已被移动）");
}

TEST_F(RecordingFiles, RenameRefusesBadStemsWithTheirTexts) {
  const fs::path src = make(tmp / "x.MP4");
  struct Case {
    const char* stem;
    const char* error;
  } cases[] = {
      {"", "文件名不能为空"},
      {"   ", "文件名不能为空"},
      {"a/b", "文件名不能包含 \\ / : * ? \" < > | 或控制字符"},
      {"a\tb", "文件名不能包含 \\ / : * ? \" < > | 或控制字符"},
      {"name.", "文件名不能以点或空格结尾"},
      {"con.backup", "该文件名为系统保留名，请换一个"},
      {"Lpt3", "该文件名为系统保留名，请换一个"},
      {"aux", "该文件名为系统保留名，请换一个"},
  };
  for (const auto& c : cases) {
    auto r = rename_recording(src.string(), c.stem);
    ASSERT_FALSE(r) << c.stem;
    EXPECT_EQ(r.error(), c.error) << c.stem;
  }
  EXPECT_TRUE(fs::exists(src));
}

TEST_F(RecordingFiles, RenameKeepsTheFolderLowerCasesTheExtensionAndRefusesAClash) {
  const fs::path src = make(tmp / "x.MP4");
  make(tmp / "taken.mp4");
  EXPECT_EQ(rename_recording(src.string(), "taken").error(), "同名文件已存在，请换一个名字");
  auto r = rename_recording(src.string(), "  -y  ");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fs::path(*r), tmp / "-y.mp4");
  EXPECT_TRUE(fs::exists(tmp / "-y.mp4"));
  EXPECT_EQ(rename_recording(make(tmp / "notes.txt").string(), "n").error(), "仅允许重命名 webm/mp4/gif 录像");
}

TEST_F(RecordingFiles, RenameAndDeleteStayInsideTheRecordingFolders) {
  const fs::path outside = make(home.root() / "Desktop" / "clip.mp4");
  EXPECT_EQ(rename_recording(outside.string(), "y").error(), "仅允许重命名临时目录或默认录屏目录下的录像");
  EXPECT_EQ(delete_tmp_recording(outside.string()).value_or(""), "仅允许删除临时目录或默认录屏目录下的录像");
  // A way out of the folder through ".." is seen through.
  EXPECT_EQ(delete_tmp_recording((tmp / ".." / "Desktop" / "clip.mp4").string()).value_or(""),
            "仅允许删除临时目录或默认录屏目录下的录像");
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(delete_tmp_recording(make(tmp / "a.txt").string()).value_or(""), "仅允许删除 webm/mp4/gif 录像");

  const fs::path kept = make(default_dir() / "k.webm");
  EXPECT_FALSE(delete_tmp_recording(kept.string()));
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_FALSE(delete_tmp_recording((tmp / "never.gif").string()));  // absent: nothing to do
}

TEST_F(RecordingFiles, CopyAndSaveAsAndTheirRefusals) {
  const fs::path src = make(tmp / "a.mp4", "abc");
  EXPECT_EQ(save_recording_copy(src.string(), "  ").error(), "目标路径为空");
  auto c = save_recording_copy(src.string(), (home.root() / "out" / "deep" / "c.mp4").string());
  ASSERT_TRUE(c);
  EXPECT_TRUE(fs::exists(src));
  EXPECT_EQ(fs::file_size(*c), 3u);
  fs::create_directories(home.root() / "Desktop");
  auto s = save_recording_as(src.string(), "");
  ASSERT_TRUE(s);
  EXPECT_EQ(fs::path(*s), home.root() / "Desktop" / "a.mp4");
  EXPECT_FALSE(fs::exists(src));
}

// A folder on another file system than the test's home, so that a rename from it fails and a
// move copies; removed with the test.
struct AcrossFileSystems : RecordingFiles {
  fs::path away;
  void SetUp() override {
    struct stat home_st {}, shm_st {};
    if (::stat(home.root().c_str(), &home_st) != 0 || ::stat("/dev/shm", &shm_st) != 0 ||
        home_st.st_dev == shm_st.st_dev) {
      GTEST_SKIP() << "no second file system at /dev/shm";
    }
    std::string tmpl = "/dev/shm/vantrix-test-XXXXXX";
    if (!::mkdtemp(tmpl.data())) GTEST_SKIP() << "/dev/shm is not writable";
    away = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    if (!away.empty()) fs::remove_all(away, ec);
  }
  static std::string body(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
  }
};

TEST_F(AcrossFileSystems, ACopyCutShortLeavesTheUsersFileAndNoPartOfTheNewOne) {
  const fs::path vantrix = home.root() / "Videos" / "Vantrix";
  const fs::path mine = make(home.root() / "Desktop" / "mine.mp4", "the user's own video");
  struct Case {
    const char* what;
    Result<std::string> (*save)(const std::string&, const std::string&);
    fs::path dest;
    const char* error_start;
  } cases[] = {
      {"save as over the user's file", save_recording_as, mine, "保存失败: "},
      {"copy over the user's file", save_recording_copy, mine, "另存为失败: "},
      {"save into the default folder", [](const std::string& src, const std::string&) {
         return save_recording_default(src);
       }, vantrix / "clip.mp4", "保存失败: "},
  };
  fs::create_directories(vantrix);
  for (const auto& c : cases) {
    const fs::path src = make(away / "clip.mp4", "the new recording");
    Result<std::string> r = Error{""};
    {
      FailingWrites full_disk;
      r = c.save(src.string(), c.dest.string());
    }
    ASSERT_FALSE(r) << c.what << ": answered " << *r;
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << c.what << ": " << r.error();
    EXPECT_EQ(body(src), "the new recording") << c.what;
    EXPECT_EQ(body(mine), "the user's own video") << c.what;
    EXPECT_EQ(names_in(mine.parent_path()), std::set<std::string>{"mine.mp4"}) << c.what;
    EXPECT_TRUE(names_in(vantrix).empty()) << c.what;
  }
}

TEST_F(AcrossFileSystems, SaveAsReplacesTheTargetWholeAndRemovesTheSource) {
  const fs::path mine = make(home.root() / "Desktop" / "mine.mp4", "old");
  const fs::path src = make(away / "clip.mp4", "the new recording");
  auto r = save_recording_as(src.string(), mine.string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fs::path(*r), mine);
  EXPECT_EQ(body(mine), "the new recording");
  EXPECT_FALSE(fs::exists(src));
  EXPECT_EQ(names_in(mine.parent_path()), std::set<std::string>{"mine.mp4"});
}

TEST_F(RecordingFiles, OpenAndRevealCheckTheExtensionBeforeTheDisk) {
  EXPECT_EQ(open_recording("clip.MKV").value_or(""), "仅支持打开 webm/mp4/gif 文件");
  EXPECT_EQ(open_recording((tmp / "none.mp4").string()).value_or(""), "视频文件不存在");
  EXPECT_EQ(reveal_in_folder("clip.txt").value_or(""), "仅支持定位 webm/mp4/gif 文件");
  EXPECT_EQ(reveal_in_folder((tmp / "none.mp4").string()).value_or(""), "文件不存在");
}

TEST(PagePath, IsAbsoluteSoNoProgramReadsItAsAnOption) {
  const fs::path p = page_path("  -i.mp4 ");
  EXPECT_TRUE(p.is_absolute());
  EXPECT_NE(p.string().front(), '-');
  EXPECT_TRUE(page_path("   ").empty());
}

}  // namespace
}  // namespace recording
