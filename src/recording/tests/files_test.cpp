/*
 * Runs the file operations behind the pages' requests (save, copy, rename, delete, probe, open and
 * reveal) on real files in a temporary home. The base fixture installs a global destination check
 * that allows two folders, and clears it afterwards. A derived fixture puts the recordings'
 * temporary folder on another file system, where a move has to copy and can therefore fail
 * half-way. Besides the answer, many tests check what is left on disk, since a refused or failed
 * call must leave the files as they were.
 */
#include "recording/files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <vector>

#include "platform/folders.h"
#include "recording/playable.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace recording {
namespace {

namespace fs = std::filesystem;

// The order of the members matters: home is built before tmp, so private_temp_dir() is asked with
// the temporary home already in place.
struct RecordingFiles : ::testing::Test {
  TempHome home;
  fs::path tmp = *platform::private_temp_dir();
  // Places the user "chose" in a dialog; every other destination is refused, as the shell's
  // file scope refuses it.
  void SetUp() override {
    set_destination_check([chosen = std::vector<fs::path>{home.root() / "out", home.root() / "Desktop"}](
                              const fs::path& p) -> Result<fs::path> {
      for (const auto& c : chosen) {
        // The added slash makes the match end at a folder name: with "out" chosen, "out/k.mp4"
        // passes but "outside/k.mp4" does not.
        if (p.string().rfind(c.string() + "/", 0) == 0) return p;
      }
      return Error{"页面无权访问此路径: " + p.string()};
    });
  }
  // The check is shared by the whole process, so it is emptied here to keep this test's folders
  // from being allowed in the next one.
  void TearDown() override { set_destination_check({}); }
  fs::path make(const fs::path& p, const std::string& body = "video") {
    fs::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the path is returned.
    std::ofstream(p) << body;
    return p;
  }
};

TEST_F(RecordingFiles, SaveDefaultMovesIntoVideosVantrixWithNumberedNamesOnClash) {
  const fs::path dir = home.root() / "Videos" / "Vantrix";
  auto a = save_recording_default(make(tmp / "Vantrix-17.mp4").string());
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(fs::path(*a), dir / "Vantrix-17.mp4");
  // The first save moved the source away, so make() can write it again under the same name; the
  // clash is only in the target folder.
  auto b = save_recording_default(make(tmp / "Vantrix-17.mp4").string());
  ASSERT_TRUE(b);
  EXPECT_EQ(fs::path(*b), dir / "Vantrix-17_1.mp4");
  // Blanks around the path are trimmed before it is used.
  auto c = save_recording_default("  " + make(tmp / "Vantrix-17.mp4").string() + " ");
  ASSERT_TRUE(c);
  EXPECT_EQ(fs::path(*c), dir / "Vantrix-17_2.mp4");
  EXPECT_FALSE(fs::exists(tmp / "Vantrix-17.mp4"));
  EXPECT_EQ(save_recording_default((tmp / "gone.mp4").string()).error(), "源录像文件不存在（可能已被移动）");
}

TEST_F(RecordingFiles, RenameRefusesBadStemsWithTheirTexts) {
  const fs::path src = make(tmp / "x.MP4");
  // Blanks alone count as empty, because the stem is trimmed first. Reserved names are matched
  // without regard to case and by the part before the dot, so "Lpt3" and "con.backup" are both
  // refused.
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
  // The clash is judged by the final name: "taken" plus the lower-cased extension is taken.mp4,
  // although the source ends in .MP4.
  EXPECT_EQ(rename_recording(src.string(), "taken").error(), "同名文件已存在，请换一个名字");
  // The blanks are trimmed, but a leading dash is a valid start of a name.
  auto r = rename_recording(src.string(), "  -y  ");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fs::path(*r), tmp / "-y.mp4");
  EXPECT_TRUE(fs::exists(tmp / "-y.mp4"));
  EXPECT_EQ(rename_recording(make(tmp / "notes.txt").string(), "n").error(), "仅允许重命名 webm/mp4/gif 录像");
}

TEST_F(RecordingFiles, RenameAndDeleteStayInsideTheRecordingFolders) {
  const fs::path outside = make(home.root() / "Desktop" / "clip.mp4");
  EXPECT_EQ(rename_recording(outside.string(), "y").error(), "仅允许重命名临时目录或默认录屏目录下的录像");
  // The answer is an error text or nothing. value_or("") turns a deletion that went through into
  // "", which differs from the expected text and fails the test.
  EXPECT_EQ(delete_tmp_recording(outside.string()).value_or(""), "仅允许删除临时目录或默认录屏目录下的录像");
  // A way out of the folder through ".." is seen through.
  EXPECT_EQ(delete_tmp_recording((tmp / ".." / "Desktop" / "clip.mp4").string()).value_or(""),
            "仅允许删除临时目录或默认录屏目录下的录像");
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(delete_tmp_recording(make(tmp / "a.txt").string()).value_or(""), "仅允许删除 webm/mp4/gif 录像");

  const fs::path kept = make(default_dir() / "k.webm");
  // No value means no error, so EXPECT_FALSE asserts success here. The default folder is accepted
  // as well as the temporary one.
  EXPECT_FALSE(delete_tmp_recording(kept.string()));
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_FALSE(delete_tmp_recording((tmp / "never.gif").string()));  // absent: nothing to do
}

TEST_F(RecordingFiles, CopyAndSaveAsAndTheirRefusals) {
  const fs::path src = make(tmp / "a.mp4", "abc");
  EXPECT_EQ(save_recording_copy(src.string(), "  ").error(), "目标路径为空");
  // Nothing in this test makes "out/deep", so the copy has to create the missing folders.
  auto c = save_recording_copy(src.string(), (home.root() / "out" / "deep" / "c.mp4").string());
  ASSERT_TRUE(c);
  EXPECT_TRUE(fs::exists(src));
  EXPECT_EQ(fs::file_size(*c), 3u);
  fs::create_directories(home.root() / "Desktop");
  // An empty target is no error here, unlike for a copy: the file goes to the Desktop under its
  // own name.
  auto s = save_recording_as(src.string(), "");
  ASSERT_TRUE(s);
  EXPECT_EQ(fs::path(*s), home.root() / "Desktop" / "a.mp4");
  EXPECT_FALSE(fs::exists(src));
}

// Pages name both files as text. Only a recording in the folders recordings are made and kept
// in is moved, copied or read, and only to a place the user chose: else a page could copy a
// secret where it can read it, or its own file over one of the user's.
TEST_F(RecordingFiles, OnlyRecordingsAreSavedAndOnlyWhereTheUserChose) {
  const fs::path key = make(home.root() / "data" / "credentials.key", "secret");
  const fs::path elsewhere = make(home.root() / "Documents" / "private.mp4", "the user's own video");
  const fs::path bashrc = make(home.root() / ".bashrc", "the user's shell set-up");
  const fs::path recording = make(tmp / "clip.mp4", "the new recording");
  const std::string chosen = (home.root() / "out" / "k.mp4").string();
  // All the calls run while this table is being built, in the order written. The checks on the
  // disk after the loop therefore cover their combined effect, and `recording` must outlive the
  // two refusals that use it.
  struct Case {
    const char* what;
    Result<std::string> result;
    const char* error;
  } cases[] = {
      {"copy of a secret", save_recording_copy(key.string(), chosen), "仅允许另存 webm/mp4/gif 录像"},
      {"copy of another video", save_recording_copy(elsewhere.string(), chosen), "仅允许另存临时目录或默认录屏目录下的录像"},
      {"move of another video", save_recording_as(elsewhere.string(), chosen), "仅允许保存临时目录或默认录屏目录下的录像"},
      {"move of a secret", save_recording_default(key.string()), "仅允许保存 webm/mp4/gif 录像"},
      {"copy over a file not chosen", save_recording_copy(recording.string(), bashrc.string()), "页面无权访问此路径: "},
      {"move over a file not chosen", save_recording_as(recording.string(), bashrc.string()), "页面无权访问此路径: "},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result) << c.what << ": answered " << *c.result;
    // Only the start is compared, because the refusal of a destination ends with the path.
    EXPECT_EQ(c.result.error().rfind(c.error, 0), 0u) << c.what << ": " << c.result.error();
  }
  auto probe = probe_recording(key.string());
  ASSERT_FALSE(probe);
  EXPECT_EQ(probe.error(), "仅允许读取 webm/mp4/gif 录像");
  // Three of the cases aimed at this path, and none of them may have created it.
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_TRUE(fs::exists(key) && fs::exists(elsewhere) && fs::exists(recording));
  std::ifstream in(bashrc);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's shell set-up");

  set_destination_check({});  // before the shell has said where pages may write: nowhere
  // This source and destination are ones the fixture's check would allow, so the refusal comes
  // from the emptied check alone.
  EXPECT_FALSE(save_recording_copy(recording.string(), chosen));
}

// A folder on another file system than the test's home, so that a rename from it fails and a
// move copies; removed with the test.
struct AcrossFileSystems : RecordingFiles {
  fs::path away;
  fs::path away_tmp;  // the recordings' temporary folder, made on that other file system
  void SetUp() override {
    RecordingFiles::SetUp();
    struct stat home_st {}, shm_st {};
    // Equal device numbers would make the move a plain rename, and the copying path would go
    // untested; the tests are skipped then.
    if (::stat(home.root().c_str(), &home_st) != 0 || ::stat("/dev/shm", &shm_st) != 0 ||
        home_st.st_dev == shm_st.st_dev) {
      GTEST_SKIP() << "no second file system at /dev/shm";
    }
    std::string tmpl = "/dev/shm/vantrix-test-XXXXXX";
    // mkdtemp writes the final name into the buffer it is given, hence the modifiable string.
    if (!::mkdtemp(tmpl.data())) GTEST_SKIP() << "/dev/shm is not writable";
    // Set only once the folder exists: TearDown also runs after a skip and takes an empty path to
    // mean that there is nothing to remove.
    away = tmpl;
    // Has to come before private_temp_dir() is asked again. The base fixture's tmp was fetched
    // earlier and keeps its old value.
    setenv("XDG_RUNTIME_DIR", away.c_str(), 1);  // put back by the home
    away_tmp = *platform::private_temp_dir();
  }
  void TearDown() override {
    RecordingFiles::TearDown();
    // With an error code the removal reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    if (!away.empty()) fs::remove_all(away, ec);
  }
  static std::string body(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A set makes the comparison independent of the order in which the folder is read. Hidden files
  // are listed too, so a leftover part file shows up whatever its name.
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
    // A function pointer rather than a finished result, so that each save runs inside the loop
    // while writes fail. The default save takes one argument and is wrapped in a lambda without
    // captures, which converts to this type.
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
  // Made beforehand because names_in() throws on a folder that does not exist.
  fs::create_directories(vantrix);
  for (const auto& c : cases) {
    const fs::path src = make(away_tmp / "clip.mp4", "the new recording");
    // Declared outside the block so that it outlives the guard inside, whose scope covers the save
    // alone and not make() or the checks.
    Result<std::string> r = Error{""};
    {
      FailingWrites full_disk;
      r = c.save(src.string(), c.dest.string());
    }
    ASSERT_FALSE(r) << c.what << ": answered " << *r;
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << c.what << ": " << r.error();
    // A move may remove its source only after the copy is complete, so a failed one leaves the
    // recording whole.
    EXPECT_EQ(body(src), "the new recording") << c.what;
    EXPECT_EQ(body(mine), "the user's own video") << c.what;
    EXPECT_EQ(names_in(mine.parent_path()), std::set<std::string>{"mine.mp4"}) << c.what;
    EXPECT_TRUE(names_in(vantrix).empty()) << c.what;
  }
}

TEST_F(AcrossFileSystems, SaveAsReplacesTheTargetWholeAndRemovesTheSource) {
  const fs::path mine = make(home.root() / "Desktop" / "mine.mp4", "old");
  const fs::path src = make(away_tmp / "clip.mp4", "the new recording");
  auto r = save_recording_as(src.string(), mine.string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fs::path(*r), mine);
  EXPECT_EQ(body(mine), "the new recording");
  EXPECT_FALSE(fs::exists(src));
  // Nothing but the target may remain in the folder, so a helper file used for the replacement has
  // to be gone.
  EXPECT_EQ(names_in(mine.parent_path()), std::set<std::string>{"mine.mp4"});
}

TEST_F(RecordingFiles, OpenAndRevealCheckTheExtensionBeforeTheDisk) {
  // This test makes no such file, so a look at the disk first would answer that it does not exist
  // instead of naming the extension.
  EXPECT_EQ(open_recording("clip.MKV").value_or(""), "仅支持打开 webm/mp4/gif 文件");
  EXPECT_EQ(open_recording((tmp / "none.mp4").string()).value_or(""), "视频文件不存在");
  EXPECT_EQ(reveal_in_folder("clip.txt").value_or(""), "仅支持定位 webm/mp4/gif 文件");
  EXPECT_EQ(reveal_in_folder((tmp / "none.mp4").string()).value_or(""), "文件不存在");
}

TEST(PagePath, IsAbsoluteSoNoProgramReadsItAsAnOption) {
  const fs::path p = page_path("  -i.mp4 ");
  EXPECT_TRUE(p.is_absolute());
  EXPECT_NE(p.string().front(), '-');
  // Blank input stays empty instead of turning into the current folder.
  EXPECT_TRUE(page_path("   ").empty());
}

}  // namespace
}  // namespace recording
