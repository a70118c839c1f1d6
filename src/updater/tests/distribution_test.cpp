/*
 * Checks how the kind of installation is found from a program folder, and how a package's cache
 * path is built. The fixture lays out a folder with a program file and points a DetectionPlace at
 * it and at a record file under a temporary home; tests then add a marker, resources or a record
 * and compare the text detect() returns. Detection can write the record itself, so several tests
 * also look at that file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/file_text.h"
#include "support/temp_home.h"
#include "updater/distribution.h"
#include "updater/package_path.h"

using namespace updater;
namespace fs = std::filesystem;

namespace {

class Distribution : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = home.root() / "opt" / "vantrix";
    fs::create_directories(folder);
    std::ofstream(folder / "vantrix-app") << "x";
    place.program = folder / "vantrix-app";
    place.record = home.data() / kRecordFile;
  }
  // Opening the stream truncates, so a second call replaces the earlier marker.
  void marker(const std::string& text) { std::ofstream(folder / kMarkerFile) << text; }
  // Folds the kind and the error into one string, so a single comparison covers both outcomes.
  std::string detect() {
    auto k = detect_distribution_at(place);
    return k ? std::string(kind_text(*k)) : k.error();
  }

  TempHome home;
  fs::path folder;
  DetectionPlace place;
};

TEST_F(Distribution, AValidMarkerDecidesAndIsRecorded) {
  // The unknown "extra" field must not spoil the marker.
  marker(R"({"schema_version":1,"kind":"tarball","product":"Vantrix","platform":"linux","arch":"x64","extra":0})");
  EXPECT_EQ(detect(), "tarball");
  EXPECT_EQ(file_text(*place.record), "{\n  \"exe_path\": \"" + place.program.string() + "\",\n  \"kind\": \"tarball\"\n}");
}

TEST_F(Distribution, AMarkerNotOfOursCountsAsAbsent) {
  // Each text breaks one thing: the schema number, the product's letter case, a missing platform,
  // a foreign platform, an unknown kind, and a key given twice.
  for (const char* bad : {R"({"schema_version":2,"kind":"tarball","product":"Vantrix","platform":"linux","arch":"x64"})",
                          R"({"schema_version":1,"kind":"tarball","product":"vantrix","platform":"linux","arch":"x64"})",
                          R"({"schema_version":1,"kind":"tarball","product":"Vantrix","arch":"x64"})",
                          R"({"schema_version":1,"kind":"tarball","product":"Vantrix","platform":"windows","arch":"x64"})",
                          R"({"schema_version":1,"kind":"nsis","product":"Vantrix","platform":"linux","arch":"x64"})",
                          R"({"schema_version":1,"kind":"deb","kind":"deb","product":"Vantrix","platform":"linux","arch":"x64"})"}) {
    marker(bad);
    EXPECT_EQ(detect(), kUndecided) << bad;
  }
  EXPECT_FALSE(fs::exists(*place.record));
}

TEST_F(Distribution, APortableFolderNeedsItsResourcesAndItsExecutable) {
  std::ofstream(folder / kPortableExecutable) << "x";
  EXPECT_EQ(detect(), kUndecided);
  fs::create_directory(folder / "resources");
  EXPECT_EQ(detect(), "portable");
}

TEST_F(Distribution, ARecordedChoiceHoldsOnlyForTheSameProgramPath) {
  ASSERT_EQ(persist_distribution_to(*place.record, place.program.string() + "/", DistributionKind::Tarball), kOk);
  EXPECT_EQ(detect(), "tarball");  // a trailing separator makes no difference
  // This overwrites the first record, so the program in the folder no longer has one that matches
  // its path.
  ASSERT_EQ(persist_distribution_to(*place.record, home.root() / "elsewhere" / "vantrix-app", DistributionKind::Tarball), kOk);
  EXPECT_EQ(detect(), kUndecided);
}

TEST_F(Distribution, APackagedCopyIsDebWhateverTheMarkerSaysAndRecordsNothing) {
  // The marker is valid and says portable, so "deb" can come only from the packaged flag.
  marker(R"({"schema_version":1,"kind":"portable","product":"Vantrix","platform":"linux","arch":"x64"})");
  place.packaged = true;
  EXPECT_EQ(detect(), "deb");
  EXPECT_FALSE(fs::exists(*place.record));
}

TEST(PackagePath, OnlyStrictVersionsAndPlainNamesBecomePathParts) {
  const fs::path updates = "/data/updates";
  auto ok = package_cache_path(updates, "7.6.0-rc.1", "Vantrix-7.6.0-rc.1-beta-linux-x64.tar.gz");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, updates / "7.6.0-rc.1" / "Vantrix-7.6.0-rc.1-beta-linux-x64.tar.gz");
  // The version cases try to climb out of the folder or carry a "v" prefix; the names try a parent
  // step, a separator, nothing, a leading dash and a leading dot.
  for (auto [version, name] : std::vector<std::pair<const char*, const char*>>{
           {"../../etc", "a"}, {"7.6.0/..", "a"}, {"v7.6.0", "a"}, {"7.6.0", "../x"}, {"7.6.0", ".."},
           {"7.6.0", "a/b"}, {"7.6.0", ""}, {"7.6.0", "-rf"}, {"7.6.0", ".hidden"}}) {
    EXPECT_FALSE(package_cache_path(updates, version, name)) << version << " " << name;
  }
}

}  // namespace
