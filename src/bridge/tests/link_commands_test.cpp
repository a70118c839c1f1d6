/*
 * Tests bridge::open_url up to the program it really starts. The suite builds one home in which a
 * shell script is registered as the application for four link schemes and writes its arguments to
 * a file. The file is cleared before each test; the started program runs on its own, so tests poll
 * the file for the expected line. Refused links and schemes without an application are checked
 * through the returned error.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/link_commands.h"
#include "support/temp_home.h"

namespace {

// Schemes the stand-in application is the default for; "tel" is left without any application.
constexpr const char* kHandledSchemes[] = {"http", "https", "mailto", "ftp"};

// Makes a stand-in application the desktop's default for the handled schemes, with nothing
// else known to GIO: the system's own applications and MIME settings are hidden. GIO reads
// the desktop's folders once per process, so the whole suite shares one home. Each run of
// the stand-in appends its arguments, one a line, to "opened".
class FakeLinkHandler {
 public:
  explicit FakeLinkHandler(const std::filesystem::path& home) : out_(home / "opened") {
    std::filesystem::path bin = home / "bin";
    std::filesystem::path apps = home / "data" / "applications";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(apps);
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "empty");
    // The quoted "$@" keeps each argument whole, so a link split into several arguments would show
    // up as several lines. The temporary stream closes at the end of the statement, before the
    // script can be run.
    std::ofstream(bin / "opener") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << out_.string() << "'\n";
    std::filesystem::permissions(bin / "opener", std::filesystem::perms::owner_all);
    std::ofstream desktop(apps / "vantrix-test-opener.desktop");
    desktop << "[Desktop Entry]\nType=Application\nName=Opener\nExec=" << (bin / "opener").string()
            << " %u\nMimeType=";
    std::ofstream defaults(home / "config" / "mimeapps.list");
    defaults << "[Default Applications]\n";
    // Each scheme is written twice: the desktop entry declares that the application can open it,
    // and mimeapps.list makes it the default under the entry's file name.
    for (const char* scheme : kHandledSchemes) {
      desktop << "x-scheme-handler/" << scheme << ";";
      defaults << "x-scheme-handler/" << scheme << "=vantrix-test-opener.desktop\n";
    }
    desktop << "\n";
    for (const char* var : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
      const char* old = getenv(var);
      // An unset variable is kept as nullopt, so the destructor can unset it again instead of
      // leaving it empty.
      saved_.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(var, (home / "empty").c_str(), 1);
    }
  }
  ~FakeLinkHandler() {
    for (const auto& [var, old] : saved_) {
      if (old) setenv(var.c_str(), old->c_str(), 1); else unsetenv(var.c_str());
    }
  }

  // Removing a file that does not exist is no error, so this also works before the first run.
  void forget_runs() const { std::filesystem::remove(out_); }

  // What the stand-in was given once `expected` has arrived, or whatever arrived by the deadline.
  std::string wait_for(const std::string& expected) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
      std::stringstream text;
      // While the file does not exist this inserts nothing, and the failure stays in a stream that
      // is made anew on each turn.
      text << std::ifstream(out_).rdbuf();
      seen = text.str();
      // Stops at the expected text but returns everything seen, so a caller comparing for equality
      // also notices extra lines. The newline in the expected text ensures that the line is
      // complete.
      if (seen.find(expected) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
  }

 private:
  std::filesystem::path out_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class OpenUrl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempHome();
    handler_ = new FakeLinkHandler(home_->root());
  }
  static void TearDownTestSuite() {
    // The handler goes first, in reverse order of creation, as its files lie inside the home.
    delete handler_;
    delete home_;
  }
  void SetUp() override { handler_->forget_runs(); }

  static TempHome* home_;
  static FakeLinkHandler* handler_;
};

TempHome* OpenUrl::home_ = nullptr;
FakeLinkHandler* OpenUrl::handler_ = nullptr;

}  // namespace

TEST_F(OpenUrl, HandsTheStrippedLinkToItsApplicationAsOneArgument) {
  // Full of characters a shell would act on. If the link passed through one, it would be cut at &
  // or ; and touch would create the file looked for below.
  const std::string link = "https://example.org/a?x=1&y=2|z;$(touch pwned)`touch pwned`";
  auto answer = bridge::open_url("  " + link + "\t\n");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "ok");
  EXPECT_EQ(handler_->wait_for(link + "\n"), link + "\n");
  EXPECT_FALSE(std::filesystem::exists(home_->root() / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(OpenUrl, EachHandledSchemeReachesItsDefaultApplication) {
  // The mailto link contains a space and must still arrive as one line.
  for (const char* url : {"http://x", "mailto:someone@example.org?subject=a b", "ftp://example.org/f"}) {
    handler_->forget_runs();
    auto answer = bridge::open_url(url);
    ASSERT_TRUE(answer) << url << ": " << answer.error();
    EXPECT_EQ(handler_->wait_for(std::string(url) + "\n"), std::string(url) + "\n");
  }
}

TEST_F(OpenUrl, RefusesOtherSchemesBeforeStartingAnything) {
  // Scheme matching is case-sensitive, and ftp needs both slashes. Blank input and a leading dash
  // are refused with the same text.
  for (const char* url : {"HTTPS://example.org", "javascript:alert(1)", "file:///etc/passwd", "", "   ", "-https://x",
                          "ftp:/x", "www.example.org", "Mailto:a@b"}) {
    auto answer = bridge::open_url(url);
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), "仅支持 http/https/mailto/tel/ftp 链接") << url;
  }
  // The refused links started nothing: only the one allowed afterwards arrives.
  ASSERT_TRUE(bridge::open_url("https://after.example"));
  EXPECT_EQ(handler_->wait_for("https://after.example\n"), "https://after.example\n");
}

TEST_F(OpenUrl, AnAllowedSchemeWithoutApplicationFailsWithTheSystemsReason) {
  // tel passes the scheme check, so this failure comes from the later step of finding an
  // application.
  auto answer = bridge::open_url("tel:+49 30 1234");
  ASSERT_FALSE(answer);
  const std::string prefix = "打开链接失败: ";
  EXPECT_TRUE(answer.error().starts_with(prefix)) << answer.error();
  // The system's wording may vary, so only the presence of a reason after the prefix is required.
  EXPECT_GT(answer.error().size(), prefix.size()) << answer.error();
}
