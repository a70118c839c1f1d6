#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bridge/link_commands.h"
#include "support/temp_home.h"

namespace {

// Puts a stand-in for the desktop's opener first on PATH; it writes each argument it got on
// a line of its own into "opened" under the test's home.
class FakeOpener {
 public:
  explicit FakeOpener(const std::filesystem::path& home) : out_(home / "opened") {
    std::filesystem::path bin = home / "bin";
    std::filesystem::create_directories(bin);
    // Each run writes a file of its own before the rename: runs started side by side must
    // not truncate each other's half-written file into an empty result.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out_.string()
                                    << ".$$' && mv '" << out_.string() << ".$$' '" << out_.string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    old_path_ = getenv("PATH");
    setenv("PATH", (bin.string() + ":" + old_path_).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", old_path_.c_str(), 1); }

  // The opener's arguments once it has run, or "" when it did not run within the deadline.
  std::string wait_for_arguments() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(out_)) {
        std::stringstream text;
        text << std::ifstream(out_).rdbuf();
        return text.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
  bool ran() const { return std::filesystem::exists(out_); }

 private:
  std::filesystem::path out_;
  std::string old_path_;
};

}  // namespace

TEST(OpenUrl, HandsTheStrippedLinkToTheOpenerAsOneArgument) {
  TempHome home;
  FakeOpener opener(home.root());
  auto answer = bridge::open_url("  https://example.org/a?x=1&y=2|z;$(touch pwned)\t\n");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "ok");
  EXPECT_EQ(opener.wait_for_arguments(), "https://example.org/a?x=1&y=2|z;$(touch pwned)\n");
  EXPECT_FALSE(std::filesystem::exists(home.root() / "pwned"));
}

TEST(OpenUrl, RefusesOtherSchemesBeforeStartingAnything) {
  TempHome home;
  FakeOpener opener(home.root());
  for (const char* url : {"HTTPS://example.org", "javascript:alert(1)", "file:///etc/passwd", "", "   ", "-https://x",
                          "ftp:/x", "www.example.org"}) {
    auto answer = bridge::open_url(url);
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), "仅支持 http/https/mailto/tel/ftp 链接") << url;
  }
  for (const char* url : {"mailto:someone@example.org", "tel:+123", "ftp://example.org/f", "http://x"}) {
    EXPECT_TRUE(bridge::open_url(url)) << url;
  }
  EXPECT_NE(opener.wait_for_arguments(), "");
}
