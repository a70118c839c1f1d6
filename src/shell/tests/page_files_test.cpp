#include "shell/page_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <future>

#include "common/base64.h"
#include "platform/fs.h"
#include "settings/settings_file.h"
#include "shell/file_scope.h"
#include "support/file_text.h"
#include "support/not_super_user.h"
#include "support/temp_home.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using bridge::Json;

// Runs a page file operation and waits for its answer.
bridge::Reply call(void (*op)(const Json&, bridge::ReplyFn), const Json& args) {
  std::promise<bridge::Reply> answer;
  op(args, [&](bridge::Reply r) { answer.set_value(std::move(r)); });
  return answer.get_future().get();
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// The editor saves over the file it opened: what the user chose about that file stays so.
TEST(PageFiles, ReplacingAFileKeepsItsPermissionsAndItsLink) {
  TempHome home;
  const fs::path h = home.root();
  fs::create_directories(h / "real");
  { std::ofstream(h / "real" / "private.png") << "old"; }
  fs::permissions(h / "real" / "private.png", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(h / "real" / "private.png", h / "link.png");
  remember_chosen_path(h / "link.png", false);

  const Json args = {{"path", (h / "link.png").string()}, {"base64", base64::encode("new")}};
  auto written = call(write_file, args);
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(fs::is_symlink(h / "link.png"));
  EXPECT_EQ(file_text(h / "real" / "private.png"), "new");
  EXPECT_EQ(mode_of(h / "real" / "private.png"), 0600u);

  // A file that did not exist gets the usual permissions of a user's documents.
  remember_chosen_path(h / "real" / "fresh.png", false);
  const mode_t mask = umask(022);
  auto fresh = call(write_file, {{"path", (h / "real" / "fresh.png").string()}, {"base64", base64::encode("x")}});
  umask(mask);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_EQ(mode_of(h / "real" / "fresh.png"), 0644u);
}

// The editor saves over the file it opened again and again; once another program swaps that
// name for a link, the save is refused and nothing is written where the link leads.
TEST(PageFiles, ASaveReachesOnlyTheFileTheUserChose) {
  TempHome home;
  const fs::path h = home.root();
  const fs::path pic = h / "shared" / "pic.png";
  fs::create_directories(pic.parent_path());
  { std::ofstream(h / ".bashrc") << "rc"; }
  { std::ofstream(pic) << "old"; }
  remember_chosen_path(pic, false);

  for (const char* bytes : {"first", "second"}) {
    auto saved = call(write_file, {{"path", pic.string()}, {"base64", base64::encode(bytes)}});
    ASSERT_TRUE(saved) << bytes << ": " << saved.error();
    EXPECT_EQ(file_text(pic), bytes);
  }
  fs::rename(pic, h / "shared" / "pic.orig.png");
  fs::create_symlink(h / ".bashrc", pic);
  auto swapped = call(write_file, {{"path", pic.string()}, {"base64", base64::encode("png")}});
  ASSERT_FALSE(swapped);
  EXPECT_NE(swapped.error().find("页面无权访问此路径"), std::string::npos) << swapped.error();
  EXPECT_EQ(file_text(h / ".bashrc"), "rc");
  EXPECT_TRUE(fs::is_symlink(pic));
  EXPECT_EQ(file_text(h / "shared" / "pic.orig.png"), "second");
  EXPECT_FALSE(call(read_file, {{"path", pic.string()}}));
  // Another file put under the name: the save puts its own file there and leaves that one.
  fs::remove(pic);
  fs::create_hard_link(h / ".bashrc", pic);
  EXPECT_FALSE(call(read_file, {{"path", pic.string()}}));
  auto over_link = call(write_file, {{"path", pic.string()}, {"base64", base64::encode("third")}});
  ASSERT_TRUE(over_link) << over_link.error();
  EXPECT_EQ(file_text(pic), "third");
  EXPECT_EQ(file_text(h / ".bashrc"), "rc");
}

// A save folder reached through a link is written where the link leads, and the page hears
// the name in the folder as it named it.
TEST(PageFiles, NewFilesAreNamedInTheFolderThePageNamed) {
  TempHome home;
  const fs::path h = home.root();
  fs::create_directories(h / "disk" / "shots");
  fs::create_symlink(h / "disk" / "shots", h / "shots");
  ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.quick_save_dir = (h / "shots").string(); }), kOk);
  { std::ofstream(h / "disk" / "shots" / "a.png") << "taken"; }

  auto written = call(write_new_file, {{"path", (h / "shots" / "a.png").string()}, {"base64", base64::encode("png")}});
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->get<std::string>(), (h / "shots" / "a_1.png").string());
  EXPECT_EQ(file_text(h / "disk" / "shots" / "a_1.png"), "png");
  EXPECT_EQ(file_text(h / "disk" / "shots" / "a.png"), "taken");
}

// A file the user made read-only is refused, as writing into it would be, even though the
// folder would let a new file be renamed over it; a file that may be written is saved over.
TEST(PageFiles, AReadOnlyFileIsNotSavedOver) {
  TempHome home;
  const fs::path h = home.root();
  const fs::path pics = h / "pics";
  fs::create_directories(pics);
  { std::ofstream(pics / "locked.png") << "old"; }
  { std::ofstream(pics / "open.png") << "old"; }
  fs::permissions(pics / "locked.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  remember_chosen_path(pics / "locked.png", false);
  remember_chosen_path(pics / "open.png", false);
  if (geteuid() == 0) {
    fs::permissions(h, fs::perms::owner_all | fs::perms::others_exec);
    for (const fs::path& p : {pics, pics / "locked.png", pics / "open.png"}) {
      ASSERT_EQ(chown(p.c_str(), NotSuperUser::kNobody, NotSuperUser::kNobody), 0) << p;
    }
  }

  NotSuperUser as_user;
  ASSERT_TRUE(as_user.ok()) << "could not give up the super-user's rights";
  auto locked = call(write_file, {{"path", (pics / "locked.png").string()}, {"base64", base64::encode("new")}});
  auto open = call(write_file, {{"path", (pics / "open.png").string()}, {"base64", base64::encode("new")}});
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(), "写入文件失败: " + platform::errno_text(EACCES));
  EXPECT_EQ(file_text(pics / "locked.png"), "old");
  EXPECT_EQ(mode_of(pics / "locked.png"), 0444u);
  ASSERT_TRUE(open) << open.error();
  EXPECT_EQ(file_text(pics / "open.png"), "new");
}

// The editor saves a GIF's picture as a PNG beside it and then saves over that PNG, whether
// it got the PNG's own name or a numbered one. A new picture in a save folder stays a new
// file: the page may not replace it later.
TEST(PageFiles, AFileMadeBesideAChosenOneCanBeSavedOverNext) {
  TempHome home;
  const fs::path h = home.root();
  fs::create_directories(h / "pics");
  fs::create_directories(h / "shots");
  ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.quick_save_dir = (h / "shots").string(); }), kOk);
  { std::ofstream(h / "pics" / "anim.gif") << "gif"; }
  { std::ofstream(h / "pics" / "still.png") << "taken"; }
  { std::ofstream(h / "pics" / "still.gif") << "gif"; }
  remember_chosen_path(h / "pics" / "anim.gif", false);
  remember_chosen_path(h / "pics" / "still.gif", false);

  const struct {
    fs::path asked;
    fs::path written;
    bool saved_over;
  } cases[] = {
      {h / "pics" / "anim.png", h / "pics" / "anim.png", true},
      {h / "pics" / "still.png", h / "pics" / "still_1.png", true},
      {h / "shots" / "Vantrix_1.png", h / "shots" / "Vantrix_1.png", false},
  };
  for (const auto& c : cases) {
    auto made = call(write_new_file, {{"path", c.asked.string()}, {"base64", base64::encode("first")}});
    ASSERT_TRUE(made) << c.asked << ": " << made.error();
    ASSERT_EQ(made->get<std::string>(), c.written.string());
    auto again = call(write_file, {{"path", c.written.string()}, {"base64", base64::encode("second")}});
    EXPECT_EQ(static_cast<bool>(again), c.saved_over) << c.written;
    EXPECT_EQ(file_text(c.written), c.saved_over ? "second" : "first") << c.written;
  }
  EXPECT_EQ(file_text(h / "pics" / "still.png"), "taken");
}

}  // namespace
}  // namespace shell
