// Replacing a portable folder with a release built here: a tarball of a stub program that
// confirms its start (or never does, or exits), and archives that try to write outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/child_process.h"
#include "platform/folders.h"
#include "support/file_text.h"
#include "support/temp_home.h"
#include "updater/download.h"
#include "updater/installer.h"
#include "updater/portable_replace.h"
#include "updater/self_installer.h"

namespace fs = std::filesystem;
using namespace updater;
using namespace std::chrono_literals;

namespace {

// Writes "ready" to the path in $2 when started with the ready flag and exits at once. The "# new"
// line is what the tests search for to tell which program is in the folder.
constexpr const char* kReadyStub =
    "#!/bin/sh\n# new\nif [ \"$1\" = --vantrix-post-update-ready ]; then printf ready > \"$2\"; fi\n";
// With the ready flag, exec turns the shell into a 30 s sleep, so the process stays alive and
// never confirms. That outlasts the 20 polls of 100 ms in setup(), which is how the timeout branch
// is reached.
constexpr const char* kSilentStub = "#!/bin/sh\n# new\n[ \"$1\" = --vantrix-post-update-ready ] && exec sleep 30\nexit 0\n";
constexpr const char* kExitingStub = "#!/bin/sh\n# new\nexit 3\n";
constexpr const char* kOldStub = "#!/bin/sh\n# old\nexit 0\n";

// The unnamed stream is closed at the end of its statement, so the text is on disk before the mode
// is set. The parent folder is created first because ofstream makes no directories.
void write_exec(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
  fs::permissions(p, fs::perms::owner_all);
}

// Only the kind varies. "portable" is the kind the updates here accept, and
// ABadPackageLeavesTheOldFolderUntouched passes "tarball" to get a refusal.
std::string marker(const char* kind) {
  return std::string(R"({"schema_version":1,"kind":")") + kind + R"(","product":"Vantrix","platform":"linux","arch":"x64"})";
}

// Runs argv[0] with the remaining arguments in dir, for at most 60 s. A failed ASSERT returns from
// this function only, so the caller goes on with the failure recorded.
void run(const std::vector<std::string>& argv, const fs::path& dir) {
  auto r = platform::run_child({argv[0], {argv.begin() + 1, argv.end()}, dir, 60s});
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->exit_code, 0) << r->err;
}

// Each test gets a fresh home with an installed old folder. A test builds an archive with
// release() or crafted(), passes it through setup() to apply_folder_update, then checks the
// folder, its siblings in apps and the temporary directory.
class FolderUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = home.root() / "apps" / "Vantrix";
    write_exec(folder / "vantrix", kOldStub);
    fs::create_directories(folder / "resources");
    std::ofstream(folder / "distribution.json") << marker("portable");
    // No archive built here contains notes.txt or userdata, so these files stand for the user's
    // own and must survive both an update and a failed one.
    std::ofstream(folder / "notes.txt") << "mine";
    fs::create_directories(folder / "userdata");
    std::ofstream(folder / "userdata" / "keep.txt") << "kept";
    auto t = platform::private_temp_dir();
    ASSERT_TRUE(t) << t.error();
    temp = *t;
  }

  // "<root>/pkg.tar.gz" holding Vantrix/ with the stub, the marker of `kind` and `extra_files`
  // more files in resources/.
  fs::path release(const std::string& stub, const char* kind = "portable", int extra_files = 0) {
    const fs::path src = home.root() / "release";
    // The tests that loop or call this again would otherwise pack files left from the previous
    // call.
    fs::remove_all(src);
    write_exec(src / "Vantrix" / "vantrix", stub);
    fs::create_directories(src / "Vantrix" / "resources");
    std::ofstream(src / "Vantrix" / "resources" / "new.txt") << "new";
    // Each part holds its own index, so a test can check content as well as presence: part11.txt
    // must read "11".
    for (int i = 0; i < extra_files; ++i) {
      std::ofstream(src / "Vantrix" / "resources" / ("part" + std::to_string(i) + ".txt")) << i;
    }
    std::ofstream(src / "Vantrix" / "distribution.json") << marker(kind);
    const fs::path pkg = home.root() / "pkg.tar.gz";
    // With -C the entries are stored as Vantrix/..., relative to the release directory, and not
    // under the full path of the temporary home.
    run({"/usr/bin/tar", "-czf", pkg.string(), "-C", src.string(), "Vantrix"}, home.root());
    return pkg;
  }

  // An archive whose entries python's tarfile writes as given.
  fs::path crafted(const std::string& python_entries) {
    const fs::path pkg = home.root() / "crafted.tar.gz";
    // The script first writes a valid program and marker, so a refusal can only come from the
    // entries the caller appends. Python's tarfile is used because it stores names such as "../x"
    // unchanged.
    const std::string script =
        "import io, sys, tarfile\n"
        "t = tarfile.open(sys.argv[1], 'w:gz')\n"
        "def f(name, data=b'x'):\n"
        "    i = tarfile.TarInfo(name); i.size = len(data); i.mode = 0o755; t.addfile(i, io.BytesIO(data))\n"
        "def l(name, target):\n"
        "    i = tarfile.TarInfo(name); i.type = tarfile.SYMTYPE; i.linkname = target; t.addfile(i)\n"
        "f('Vantrix/vantrix', b'#!/bin/sh\\n')\n"
        "f('Vantrix/distribution.json', b'" + marker("portable") + "')\n" + python_entries + "t.close()\n";
    // After -c and the script text, the archive path becomes sys.argv[1] in the script.
    run({"/usr/bin/python3", "-c", script, pkg.string()}, home.root());
    return pkg;
  }

  ReplaceSetup setup(const fs::path& pkg) {
    ReplaceSetup s;
    s.package = pkg;
    s.program = folder / "vantrix";
    s.version = "7.6.0";
    s.temp_dir = temp;
    // The pid and the version both show up in the sibling names that expect_old_folder looks for:
    // 4242 and 7.6.0 give ".Vantrix-backup-4242-7-6-0". Change them together.
    s.own_pid = 4242;
    // 20 polls of 100 ms allow about 2 s for the confirmation, which keeps the timeout case short.
    s.polls = 20;
    s.poll_interval = 100ms;
    return s;
  }

  // The state after any failed update: the old program and the user's note are in place, and
  // neither a backup nor a failed copy is left beside the folder.
  void expect_old_folder() {
    EXPECT_NE(file_text(folder / "vantrix").find("# old"), std::string::npos);
    EXPECT_EQ(file_text(folder / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(home.root() / "apps" / ".Vantrix-backup-4242-7-6-0"));
    EXPECT_FALSE(fs::exists(home.root() / "apps" / ".Vantrix-failed-4242-7-6-0"));
  }

  TempHome home;
  fs::path folder;
  fs::path temp;
};

// A temporary folder on a tmpfs of its own, as XDG_RUNTIME_DIR is on most desktops; empty
// when the machine has none.
struct ShmFolder {
  ShmFolder() {
    // mkdtemp replaces the six X characters in place, so the name must be a writable string. If it
    // fails, path stays empty and the test that needs it is skipped.
    std::string name = "/dev/shm/vantrix-test-XXXXXX";
    if (::mkdtemp(name.data())) path = name;
  }
  ~ShmFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  // A copy would have a second destructor removing the same directory.
  ShmFolder(const ShmFolder&) = delete;
  ShmFolder& operator=(const ShmFolder&) = delete;
  fs::path path;
};

bool same_file_system(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

TEST_F(FolderUpdate, TheHelperInstallsAReleaseWhoseProgramConfirms) {
  const fs::path pkg = release(kReadyStub);
  // The digest is taken from the archive just built and handed to the helper as its last argument.
  auto digest = file_sha256_hex(pkg);
  ASSERT_TRUE(digest);
  const int code = run_self_installer({"/tmp/helper", "--vantrix-update-helper", "portable", pkg.string(),
                                       (folder / "vantrix").string(), "0", "7.6.0", *digest});
  // Both logs are printed when the helper fails, since its exit code alone does not tell which
  // step went wrong.
  EXPECT_EQ(code, 0) << file_text(temp / "vantrix-update-error.log") << file_text(temp / "vantrix-update-helper.log");
  EXPECT_NE(file_text(folder / "vantrix").find("# new"), std::string::npos);
  EXPECT_EQ(file_text(folder / "resources" / "new.txt"), "new");
  // What the user kept there and the package does not bring is carried over.
  EXPECT_EQ(file_text(folder / "notes.txt"), "mine");
  EXPECT_EQ(file_text(folder / "userdata" / "keep.txt"), "kept");
  auto m = post_update_marker_path();
  ASSERT_TRUE(m);
  EXPECT_EQ(file_text(*m), "7.6.0");
  // Vantrix must be the only entry in apps, so this also catches a backup or failed copy under a
  // name the test does not know.
  for (const auto& e : fs::directory_iterator(home.root() / "apps")) {
    EXPECT_EQ(e.path().filename(), "Vantrix") << "left behind: " << e.path();
  }
  for (const auto& e : fs::directory_iterator(temp)) {
    // rfind(prefix, 0) looks at position 0 only, so npos means the name does not start with the
    // prefix.
    EXPECT_EQ(e.path().filename().string().rfind("vantrix-stage-", 0), std::string::npos) << e.path();
    EXPECT_EQ(e.path().filename().string().rfind("vantrix-update-ready-", 0), std::string::npos) << e.path();
  }
}

// The new release is copied in when the temporary folder is on another file system. A helper
// killed half-way through that copy (at log-out, when silent installs run) leaves the old
// folder whole with a program that runs; the next run clears what the killed one left.
TEST_F(FolderUpdate, AHelperKilledWhileCopyingLeavesTheOldFolderWhole) {
  ShmFolder other;
  // On one file system the staged folder might simply be renamed, and there would be no copy to
  // interrupt.
  if (other.path.empty() || same_file_system(other.path, folder)) {
    GTEST_SKIP() << "no temporary folder on another file system than " << folder;
  }
  // The archive then holds 15 files: 12 parts, new.txt, the program and the marker. The sixth call
  // of the hook therefore falls in the middle of the copy.
  ReplaceSetup s = setup(release(kReadyStub, "portable", 12));
  s.temp_dir = other.path;
  // The killed run and the later one use different pids, so the second run has to clear leftovers
  // that do not carry its own pid.
  s.own_pid = 5151;
  int copied = 0;
  s.on_new_file = [&copied](const fs::path&) {
    // SIGKILL cannot be caught, so no destructor or cleanup code runs in the child, just as when
    // the session ends.
    if (++copied == 6) ::raise(SIGKILL);
  };
  // The update runs in a child process so that the signal ends only the child. The child counts in
  // its own copy of `copied`, and the parent's stays 0.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    (void)apply_folder_update(s);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that finishes its update leaves through _exit(0), which is not a signal. That fails
  // here, so the checks below never pass on an update that was not interrupted.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the copy was not cut short: " << status;

  EXPECT_NE(file_text(folder / "vantrix").find("# old"), std::string::npos);
  // The old program is started as well as read, which shows that it is still complete and
  // executable.
  run({(folder / "vantrix").string()}, folder);
  EXPECT_FALSE(fs::exists(folder / "resources" / "new.txt"));
  EXPECT_EQ(file_text(folder / "distribution.json"), marker("portable"));
  EXPECT_EQ(file_text(folder / "notes.txt"), "mine");
  EXPECT_EQ(file_text(folder / "userdata" / "keep.txt"), "kept");

  // The hook must go before the second run, which happens in the test process itself: the sixth
  // call would kill the test.
  s.on_new_file = {};
  s.own_pid = 4242;
  EXPECT_EQ(apply_folder_update(s), std::nullopt);
  EXPECT_NE(file_text(folder / "vantrix").find("# new"), std::string::npos);
  EXPECT_EQ(file_text(folder / "resources" / "part11.txt"), "11");
  EXPECT_EQ(file_text(folder / "notes.txt"), "mine");
  EXPECT_EQ(file_text(folder / "userdata" / "keep.txt"), "kept");
  for (const auto& e : fs::directory_iterator(home.root() / "apps")) {
    EXPECT_EQ(e.path().filename(), "Vantrix") << "left behind: " << e.path();
  }
}

TEST_F(FolderUpdate, WithoutReadyTheOldFolderComesBack) {
  struct Case {
    const char* stub;
    const char* error;
  };
  // The silent stub runs out the polls. The exiting one ends with status 3, which appears at the
  // end of the message.
  for (const Case& c : {Case{kSilentStub, "新版启动验证超时"}, Case{kExitingStub, "新版启动后提前退出: exit code: 3"}}) {
    EXPECT_EQ(apply_folder_update(setup(release(c.stub))), std::string(c.error));
    expect_old_folder();
    auto m = post_update_marker_path();
    ASSERT_TRUE(m);
    // The marker belongs to a confirmed update, so a rolled back one must not leave it.
    EXPECT_FALSE(fs::exists(*m));
  }
}

// A file of the user's that cannot be carried into the new folder (here a pipe, which no copy
// takes; a full disk fails the same way) keeps the old folder, which holds the only copy.
TEST_F(FolderUpdate, AUserFileThatCannotBeCarriedOverKeepsTheOldFolder) {
  ASSERT_EQ(::mkfifo((folder / "userdata" / "pipe").c_str(), 0600), 0);
  auto err = apply_folder_update(setup(release(kReadyStub)));
  ASSERT_TRUE(err);
  // Only the start of the message is compared, because what follows depends on the reason the copy
  // failed.
  EXPECT_EQ(err->rfind("替换便携版目录失败: 保留旧目录中的用户文件失败: ", 0), 0u) << *err;
  expect_old_folder();
  EXPECT_EQ(file_text(folder / "userdata" / "keep.txt"), "kept");
  EXPECT_TRUE(fs::is_fifo(folder / "userdata" / "pipe"));
  auto m = post_update_marker_path();
  ASSERT_TRUE(m);
  EXPECT_FALSE(fs::exists(*m));
  for (const auto& e : fs::directory_iterator(temp)) {
    EXPECT_EQ(e.path().filename().string().rfind("vantrix-stage-", 0), std::string::npos) << e.path();
  }
}

TEST_F(FolderUpdate, ABadPackageLeavesTheOldFolderUntouched) {
  // The archive is well formed and differs from a good one only in the kind inside
  // distribution.json.
  EXPECT_EQ(apply_folder_update(setup(release(kReadyStub, "tarball"))), std::string("便携包结构或分发标记无效"));
  expect_old_folder();
  struct Case {
    const char* what;
    std::string entries;
  };
  for (const Case& c : {
           // From the unpack directory, '../x' climbs one level. 'Vantrix/../../x' enters Vantrix,
           // leaves it and then climbs the same level, as does the link target '../../x' seen from
           // inside Vantrix. The last case links to '.', which stays inside the folder, and is
           // refused for writing through a link.
           Case{"a parent part", "f('../x')\n"},
           Case{"a deeper parent part", "f('Vantrix/../../x')\n"},
           Case{"an absolute path", "f('/tmp/vantrix-absolute-entry-test')\n"},
           Case{"a link out of the folder", "l('Vantrix/out', '../../x')\n"},
           Case{"an absolute link", "l('Vantrix/etc', '/etc')\n"},
           Case{"a write through a link", "l('Vantrix/d', '.')\nf('Vantrix/d/x')\n"},
       }) {
    auto err = apply_folder_update(setup(crafted(c.entries)));
    ASSERT_TRUE(err) << c.what;
    EXPECT_EQ(err->rfind("解压便携版失败: ", 0), 0u) << c.what << ": " << *err;
    // If the unpack directory sits directly in temp, both parent-path entries would land on this
    // name.
    EXPECT_FALSE(fs::exists(temp / "x")) << c.what;
    EXPECT_FALSE(fs::exists("/tmp/vantrix-absolute-entry-test")) << c.what;
    expect_old_folder();
  }
}

TEST_F(FolderUpdate, AFolderAtTheRootIsRefusedBeforeUnpacking) {
  ReplaceSetup s = setup(release(kReadyStub));
  // The parent of "/vantrix" is "/", so the folder to replace would be the root itself. The
  // package is valid, which leaves the location as the only reason to refuse.
  s.program = "/vantrix";
  EXPECT_EQ(apply_folder_update(s), std::string("便携版不能位于磁盘根目录"));
}

}  // namespace
