/*
 * Packs real files from a temporary home and reads the archives back with libarchive, so names,
 * contents, modes and places are checked on what reached the disk. The tests of `write_package`
 * choose both folder and package name, while the last one goes through `export_diagnostics` and
 * depends on which folders exist at each call. Log files are rewritten between exports so that
 * every package can be recognised by its content.
 */
#include <gtest/gtest.h>
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "diagnostics/diagnostics.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// Entry name -> content, read back with libarchive.
std::map<std::string, std::string> read_zip(const fs::path& zip) {
  std::map<std::string, std::string> out;
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns one. If opening fails, the loop below reads no header and the map stays empty.
  EXPECT_EQ(archive_read_open_filename(a, zip.c_str(), 10240), ARCHIVE_OK) << archive_error_string(a);
  archive_entry* e = nullptr;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    std::string data;
    char buf[8192];
    la_ssize_t n;
    while ((n = archive_read_data(a, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
    // The path belongs to the entry, which the next header reuses; the map key is a copy. Two
    // entries of one name would show up as one here.
    out[archive_entry_pathname(e)] = data;
  }
  archive_read_free(a);
  return out;
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // a package is made. An existing file is replaced.
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(Diagnostics, PacksOnlyTheProgramsOwnFiles) {
  TempHome home;
  fs::path logs = home.root() / "logs";
  // Far larger than the packer's 65536-byte buffer: it takes 46 reads, so a fault in joining the
  // pieces would change the content.
  std::string big(3'000'000, 'L');
  write(logs / "vantrix_2026-01-31_08-00-00.log", big);
  write(logs / "vantrix_2026-01-31_08-00-00.part2.log", "part");
  write(logs / "crash_vantrix___2026-01-31_08-00-00_C0000005.txt", "crash");
  // A log under another program name is expected in the package too, so the name test accepts more
  // than the "vantrix" prefix.
  write(logs / "corvexa_old.log", "old name");
  write(logs / "notes.txt", "the user's");
  write(logs / ".update-succeeded", "7.5.0");
  // The inner name would pass the name test by itself; it stays out because the folder is not a
  // regular file and is not entered.
  write(logs / "vantrix_sub" / "vantrix_inner.log", "nested");

  fs::path zip = home.root() / "out.zip";
  auto written = diagnostics::write_package(logs, zip);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, zip);
  auto entries = read_zip(zip);
  std::map<std::string, std::string> want = {{"vantrix_2026-01-31_08-00-00.log", big},
                                             {"vantrix_2026-01-31_08-00-00.part2.log", "part"},
                                             {"crash_vantrix___2026-01-31_08-00-00_C0000005.txt", "crash"},
                                             {"corvexa_old.log", "old name"}};
  // Comparing the whole map catches both a missing file and one that should have been left out.
  EXPECT_EQ(entries, want);
  EXPECT_LT(fs::file_size(zip), big.size() / 10);  // deflated
}

TEST(Diagnostics, AnEmptyOrMissingFolderGivesAnEmptyArchive) {
  TempHome home;
  fs::create_directories(home.root() / "empty");
  // A missing folder only makes the directory iterator report an error; the loop is skipped and
  // the archive is still closed properly, so both cases succeed.
  for (const char* folder : {"empty", "missing"}) {
    fs::path zip = home.root() / (std::string(folder) + ".zip");
    auto written = diagnostics::write_package(home.root() / folder, zip);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(read_zip(*written).empty());
  }
}

TEST(Diagnostics, APackageThatCannotBeCreatedIsAnError) {
  TempHome home;
  auto written = diagnostics::write_package(home.root(), home.root() / "missing" / "x.zip");
  ASSERT_FALSE(written);
  // Only the start is compared, since the rest is the text of the underlying failure.
  EXPECT_EQ(written.error().rfind("创建诊断包失败: ", 0), 0u) << written.error();
}

namespace {

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600 becomes
  // 0600.
  return st.st_mode & 07777;
}

}  // namespace

// The same package path is asked for three times. The count of 4 at the end is the logs folder and
// three packages, so a leftover temporary file would make it 5.
TEST(Diagnostics, PackagesOfTheSameNameAreKeptSideBySideForTheUserAlone) {
  TempHome home;
  fs::path logs = home.root() / "logs";
  write(logs / "vantrix_a.log", "first");
  fs::path zip = home.root() / "Vantrix-diagnostics-1769846709.zip";
  auto first = diagnostics::write_package(logs, zip);
  write(logs / "vantrix_a.log", "second");
  auto second = diagnostics::write_package(logs, zip);
  write(logs / "vantrix_a.log", "third");
  auto third = diagnostics::write_package(logs, zip);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, zip);
  EXPECT_EQ(*second, home.root() / "Vantrix-diagnostics-1769846709_1.zip");
  EXPECT_EQ(*third, home.root() / "Vantrix-diagnostics-1769846709_2.zip");
  const std::pair<fs::path, std::string> want[] = {{*first, "first"}, {*second, "second"}, {*third, "third"}};
  for (const auto& [path, text] : want) {
    EXPECT_EQ(read_zip(path).at("vantrix_a.log"), text) << path;
    EXPECT_EQ(mode_of(path), 0600u) << path;
  }
  // Nothing half-written is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.root()), fs::directory_iterator()), 4);
}

TEST(Diagnostics, ExportGoesToTheDesktopElseTheTemporaryFolder) {
  TempHome home;
  write(home.data() / "logs" / "vantrix_a.log", "a");
  EXPECT_EQ(diagnostics::package_name(std::chrono::system_clock::time_point(std::chrono::seconds(1769846709))),
            "Vantrix-diagnostics-1769846709.zip");

  // No Desktop folder exists yet, which sends this export to the private temporary folder;
  // creating it earlier would leave that branch untested.
  auto to_temp = diagnostics::export_diagnostics();
  ASSERT_TRUE(to_temp) << to_temp.error();
  fs::path p = to_temp->get<std::string>();
  EXPECT_EQ(p.parent_path(), home.root() / "vantrix");
  EXPECT_EQ(read_zip(p).count("vantrix_a.log"), 1u);
  EXPECT_EQ(mode_of(p), 0600u);
  // At once again, most likely within the same second: a second package, the first kept.
  auto again = diagnostics::export_diagnostics();
  ASSERT_TRUE(again) << again.error();
  EXPECT_NE(again->get<std::string>(), p.string());
  EXPECT_EQ(read_zip(p).count("vantrix_a.log"), 1u);

  // The target is chosen anew on each call, so the folder made here takes effect at once.
  fs::create_directories(home.root() / "Desktop");
  auto to_desktop = diagnostics::export_diagnostics();
  ASSERT_TRUE(to_desktop);
  EXPECT_EQ(fs::path(to_desktop->get<std::string>()).parent_path(), home.root() / "Desktop");
}
