#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/fs.h"
#include "platform/random.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace fs = std::filesystem;

TEST(Fs, AtomicWriteReplacesContentAndAppliesMode) {
  TempHome home;
  fs::path p = home.root() / "f.json";
  { std::ofstream(p) << "old content that is longer"; }
  ASSERT_EQ(platform::write_file_atomic(p, "new", 0600), kOk);
  EXPECT_EQ(*platform::read_file(p), "new");
  struct stat st {};
  stat(p.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  size_t n = 0;
  for (auto& e : fs::directory_iterator(home.root())) n += e.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(n, 0u);
}

// A file reached through a link (a dotfile manager's link into its own folder) is replaced
// where the link leads: the link stays and goes on leading to the new content, which takes
// the mode. Chains of links are followed to their end, relative links from the folder they
// are in; a dangling link gets its target made. The stale temporary files of such a write
// are looked for beside the target.
TEST(Fs, AtomicWriteThroughALinkReplacesWhatItLeadsTo) {
  TempHome home;
  const fs::path root = home.root(), dots = root / "dotfiles", config = root / "config";
  fs::create_directories(dots);
  fs::create_directories(config);
  for (const char* name : {"settings.json", "chained.json"}) std::ofstream(dots / name) << "old content";
  fs::permissions(dots / "settings.json", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("../dotfiles/settings.json", config / "settings.json");
  fs::create_symlink("hop.json", config / "chain.json");
  fs::create_symlink(dots / "chained.json", config / "hop.json");
  fs::create_symlink("../dotfiles/new.json", config / "dangling.json");
  const std::pair<const char*, fs::path> cases[] = {
      {"settings.json", dots / "settings.json"},
      {"chain.json", dots / "chained.json"},
      {"dangling.json", dots / "new.json"},
  };
  for (const auto& [link, target] : cases) {
    SCOPED_TRACE(link);
    ASSERT_EQ(platform::write_file_atomic(config / link, "new", 0600), kOk);
    EXPECT_TRUE(fs::is_symlink(config / link));
    EXPECT_EQ(*platform::read_file(target), "new");
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dots)) files += e.is_regular_file();
  EXPECT_EQ(files, 3u) << "no temporary file left";

  fs::create_symlink("b.json", config / "a.json");
  fs::create_symlink("a.json", config / "b.json");
  EXPECT_EQ(platform::write_file_atomic(config / "a.json", "x"), Status(platform::errno_text(ELOOP)));
  EXPECT_TRUE(fs::is_symlink(config / "a.json"));

  const fs::path stale = dots / ".settings.json.tmp-a1B2c3";
  std::ofstream(stale) << "{";
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  platform::remove_stale_temp_files(config / "settings.json", std::chrono::minutes(1));
  EXPECT_FALSE(fs::exists(stale));
}

TEST(Fs, FailedWriteKeepsTheOldFile) {
  TempHome home;
  fs::path p = home.root() / "keep.txt";
  { std::ofstream(p) << "precious"; }
  Status err;
  {
    FailingWrites failing;
    err = platform::write_file_atomic(p, std::string(4096, 'x'));
  }
  EXPECT_TRUE(err.has_value());
  EXPECT_EQ(*platform::read_file(p), "precious");
}

TEST(Fs, ReadMissingFileNamesTheReason) {
  auto r = platform::read_file("/nonexistent/vantrix/file");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("No such file"), std::string::npos);
}

TEST(Fs, NewFilesNeverReplaceOneAnother) {
  TempHome home;
  const fs::path p = home.root() / "shot.png";
  { std::ofstream(p) << "existing"; }
  auto first = platform::write_new_file(p, "one");
  auto second = platform::write_new_file(p, "two");
  auto bare = platform::write_new_file(home.root() / "noext", "three");
  auto again = platform::write_new_file(home.root() / "noext", "four");
  ASSERT_TRUE(first && second && bare && again);
  EXPECT_EQ(*first, home.root() / "shot_1.png");
  EXPECT_EQ(*second, home.root() / "shot_2.png");
  EXPECT_EQ(*again, home.root() / "noext_1");
  EXPECT_EQ(*platform::read_file(p), "existing");
  EXPECT_EQ(*platform::read_file(*second), "two");
  // Nothing half-written or temporary is left behind.
  size_t n = 0;
  for (auto& e : fs::directory_iterator(home.root())) n += e.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(platform::write_new_file(home.root() / "missing" / "a.png", "x"));
}

// Every name the system takes can be written, also one whose temporary name beside it would
// be longer than a name can be.
TEST(Fs, NamesUpToTheSystemsLimitCanBeWritten) {
  std::string wide;
  for (int i = 0; i < 82; ++i) wide += "\u622a";  // three bytes each
  const std::string names[] = {std::string(239, 'B') + ".png", std::string(240, 'B') + ".png",
                               std::string(251, 'B') + ".png", wide + ".png"};
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    TempHome home;
    const fs::path atomic = home.root() / name;
    ASSERT_EQ(platform::write_file_atomic(atomic, "saved"), kOk);
    EXPECT_EQ(*platform::read_file(atomic), "saved");
    fs::create_directories(home.root() / "new");
    auto fresh = platform::write_new_file(home.root() / "new" / name, "fresh");
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(*fresh, home.root() / "new" / name);
    EXPECT_EQ(*platform::read_file(*fresh), "fresh");
    // Beside the first: the counter takes its room from the stem, never from the extension.
    auto second = platform::write_new_file(home.root() / "new" / name, "second");
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(*second, *fresh);
    EXPECT_LE(second->filename().string().size(), 255u);
    EXPECT_EQ(second->extension(), ".png");
    EXPECT_EQ(*platform::read_file(*second), "second");
    for (const auto& dir : {home.root(), home.root() / "new"}) {
      for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
    }
  }
}

// A path spelled without links, as a checked page path is, with a folder or the file on the
// way swapped for a link afterwards: with links refused nothing is read or written where the
// link leads. Followed, the same paths reach there, as every other caller wants.
TEST(Fs, RefusedLinksFailInsteadOfLeadingElsewhere) {
  TempHome home;
  const fs::path root = fs::canonical(home.root());
  const fs::path allowed = root / "allowed", outside = root / "outside";
  fs::create_directories(allowed / "real");
  fs::create_directories(outside);
  { std::ofstream(outside / "secret.txt") << "secret"; }
  fs::create_symlink(outside, allowed / "sub");
  fs::create_symlink(outside / "secret.txt", allowed / "real" / "file-link");
  const fs::path via_folder = allowed / "sub" / "secret.txt";
  const fs::path via_file = allowed / "real" / "file-link";
  using platform::Links;

  for (const fs::path& p : {via_folder, via_file}) {
    auto read = platform::read_file(p, {}, Links::Refuse);
    ASSERT_FALSE(read) << p;
    EXPECT_NE(read.error().find("symbolic links"), std::string::npos) << read.error();
    EXPECT_EQ(*platform::read_file(p, {}, Links::Follow), "secret") << p;
  }
  EXPECT_TRUE(platform::write_file_atomic(via_folder, "replaced", 0600, Links::Refuse).has_value());
  EXPECT_FALSE(platform::write_new_file(allowed / "sub" / "new.png", "new", 0600, Links::Refuse));
  EXPECT_FALSE(platform::write_new_file(allowed / "sub" / "deeper" / "new.png", "new", 0600, Links::Refuse));
  EXPECT_EQ(*platform::read_file(outside / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside / "new.png"));
  size_t outside_files = 0;
  for (auto& e : fs::directory_iterator(outside)) outside_files += e.is_regular_file();
  EXPECT_EQ(outside_files, 1u) << "no temporary file either";

  // Without links on the way, the refusing forms do their work as usual.
  const fs::path inside = allowed / "real" / "shot.png";
  ASSERT_EQ(platform::write_file_atomic(inside, "one", 0644, Links::Refuse), kOk);
  EXPECT_EQ(*platform::read_file(inside, {}, Links::Refuse), "one");
  auto second = platform::write_new_file(inside, "two", 0644, Links::Refuse);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, allowed / "real" / "shot_1.png");
  EXPECT_EQ(*platform::read_file(*second, {}, Links::Refuse), "two");
  // A link the replacing write puts a file in place of is the name itself, never where it led.
  ASSERT_EQ(platform::write_file_atomic(via_file, "own", 0600, Links::Refuse), kOk);
  EXPECT_FALSE(fs::is_symlink(via_file));
  EXPECT_EQ(*platform::read_file(outside / "secret.txt"), "secret");
}

TEST(Fs, CopyToNewFileNeverReplacesAndKeepsTheMode) {
  TempHome home;
  const fs::path src = home.root() / "model.onnx", dst = home.root() / "copy.onnx";
  ASSERT_EQ(platform::write_file_atomic(src, std::string(200000, 'w'), 0640), kOk);
  auto copied = platform::copy_to_new_file(src, dst);
  ASSERT_TRUE(copied);
  EXPECT_TRUE(*copied);
  EXPECT_EQ(*platform::read_file(dst), std::string(200000, 'w'));
  struct stat st {};
  stat(dst.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_EQ(platform::write_file_atomic(src, "newer"), kOk);
  auto again = platform::copy_to_new_file(src, dst);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(platform::read_file(dst)->size(), 200000u);
  size_t n = 0;
  for (auto& e : fs::directory_iterator(home.root())) n += e.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(n, 0u);

  EXPECT_FALSE(platform::copy_to_new_file(home.root() / "missing", home.root() / "x"));
  EXPECT_FALSE(platform::copy_to_new_file(home.root(), home.root() / "folder-copy"));
  EXPECT_FALSE(fs::exists(home.root() / "folder-copy"));
}

namespace {

// Reads on a thread of its own. A read still going at the deadline waits on the named pipe
// `fifo`: a writer that comes and goes lets it end, so that the test fails instead of hanging.
Result<std::string> read_unless_stuck(const fs::path& path, const fs::path& fifo) {
  Result<std::string> out = Error{"not read"};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    out = platform::read_file(path);
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!done) {
    ADD_FAILURE() << "still waiting on " << path;
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  }
  reader.join();
  return out;
}

}  // namespace

TEST(Fs, OnlyRegularFilesAreReadAndNothingElseIsWaitedOn) {
  TempHome home;
  const fs::path fifo = home.root() / "pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path device_link = home.root() / "device.png";
  fs::create_symlink("/dev/null", device_link);
  const fs::path file_link = home.root() / "link.png";
  { std::ofstream(home.root() / "real.png") << "picture"; }
  fs::create_symlink(home.root() / "real.png", file_link);

  struct Case {
    fs::path path;
    const char* refusal;  // none: read
  };
  const Case cases[] = {
      {fifo, "不是普通文件（命名管道）"},
      {"/dev/null", "不是普通文件（字符设备）"},
      {device_link, "不是普通文件（字符设备）"},
      {home.root(), "不是普通文件（目录）"},
      {file_link, nullptr},
  };
  for (const auto& c : cases) {
    auto r = read_unless_stuck(c.path, fifo);
    if (c.refusal) {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_EQ(r.error(), c.refusal) << c.path;
    } else {
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error();
      EXPECT_EQ(*r, "picture");
    }
  }
}

TEST(Fs, ReadsStopAtTheirLimits) {
  TempHome home;
  const fs::path p = home.root() / "ten.bin";
  { std::ofstream(p) << "0123456789"; }
  EXPECT_EQ(*platform::read_file(p, {.max_bytes = 10}), "0123456789");
  auto over = platform::read_file(p, {.max_bytes = 9});
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "文件超过上限 9 字节");

  // A file that reports no size is held to the limit by what is read.
  auto proc = platform::read_file("/proc/self/status");
  ASSERT_TRUE(proc.ok()) << proc.error();
  EXPECT_NE(proc->find("Name:"), std::string::npos);
  auto proc_over = platform::read_file("/proc/self/status", {.max_bytes = 16});
  ASSERT_FALSE(proc_over.ok());
  EXPECT_EQ(proc_over.error(), "文件超过上限 16 字节");

  auto late = platform::read_file(p, {.max_time = std::chrono::milliseconds(0)});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "读取文件超时（0 毫秒）");
  // An empty file has nothing to wait for.
  { std::ofstream(home.root() / "empty"); }
  EXPECT_EQ(*platform::read_file(home.root() / "empty", {.max_time = std::chrono::milliseconds(0)}), "");
}

TEST(Fs, FoldersAreRestrictedToTheirOwner) {
  TempHome home;
  const fs::path open_dir = home.root() / "open";
  const fs::path link = home.root() / "link";
  const fs::path file = home.root() / "file";
  fs::create_directory(open_dir);
  { std::ofstream(file) << "x"; }
  fs::create_symlink(open_dir, link);
  auto mode_of = [](const fs::path& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  };
  struct Case {
    mode_t before, after;
  };
  for (const Case c : {Case{0755, 0700}, Case{0711, 0700}, Case{0700, 0700}, Case{0500, 0500}}) {
    chmod(open_dir.c_str(), c.before);
    EXPECT_EQ(platform::restrict_to_owner(open_dir), kOk) << std::oct << c.before;
    EXPECT_EQ(mode_of(open_dir), c.after) << std::oct << c.before;
  }
  // A link is not followed, and a file is no folder: both are refused, nothing changes.
  chmod(open_dir.c_str(), 0755);
  chmod(file.c_str(), 0644);
  EXPECT_TRUE(platform::restrict_to_owner(link));
  EXPECT_TRUE(platform::restrict_to_owner(file));
  EXPECT_EQ(mode_of(open_dir), 0755u);
  EXPECT_EQ(mode_of(file), 0644u);
}

TEST(RandomBytes, FillsTheWholeBufferWithFreshBytes) {
  std::array<unsigned char, 64> a{}, b{};
  ASSERT_TRUE(platform::random_bytes(a.data(), a.size()));
  ASSERT_TRUE(platform::random_bytes(b.data(), b.size()));
  EXPECT_NE(a, b);
  EXPECT_NE(a, (std::array<unsigned char, 64>{})) << "64 zero bytes from a random source";
  EXPECT_TRUE(platform::random_bytes(nullptr, 0));
}
