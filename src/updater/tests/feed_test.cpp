// The release check against a local HTTPS server (release_server.py) whose certificate comes
// from an authority this test makes with openssl; the client trusts that authority through
// the test build's own option, with every certificate and host check still on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "local_release_server.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "settings/settings_file.h"
#include "device_id/device_id.h"
#include "updater/rollout.h"
#include "updater/feed.h"


using namespace updater;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// In capitals on purpose: the check has to hand the digest on in lower case.
constexpr const char* kDigestA = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// Each test writes files below the server's root, runs check_for_update_with on the request from
// check(), and reads back the result, the cache file and the journal. The server and its folder
// are shared by the suite, so SetUp clears them before each test.
class LocalFeed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_.start();
    host_ = server_.host();
    dir_ = server_.dir();
  }
  static void TearDownTestSuite() { server_.stop(); }

  void SetUp() override {
    setenv("VANTRIX_TEST_UPDATE_CA", server_.ca().c_str(), 1);
    server_.reset();
  }

  // Writes a served file at the URL path.
  static void serve(const std::string& url_path, const std::string& body) {
    // The leading slash has to go: joining a path with an absolute one would drop the server's
    // folder and write at the file system's root.
    const fs::path p = dir_ / "root" / url_path.substr(1);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << body;
  }

  static std::string download_url(const std::string& tag, const std::string& name) {
    return "https://" + host_ + "/o/r/releases/download/" + tag + "/" + name;
  }

  static json asset(const std::string& tag, const std::string& name, uint64_t size = 10) {
    return {{"name", name}, {"browser_download_url", download_url(tag, name)}, {"size", size}, {"id", 99}};
  }

  // A release of `version` with all three packages and its checksums file, served.
  static json complete_release(const std::string& tag, const std::string& version, bool with_checksums = true) {
    // The order is Debian package, tarball, portable, checksums; the test that erases index 1
    // depends on it. With with_checksums false the list is still named among the assets but not
    // served.
    json assets = json::array();
    std::string sums;
    for (auto kind : {DistributionKind::Deb, DistributionKind::Tarball, DistributionKind::Portable}) {
      const std::string name = package_asset_name(kind, version, false);
      assets.push_back(asset(tag, name));
      // The " *" before the name marks binary mode in sha256sum's format. Together with the CRLF
      // ending it makes the parser cope with more than the plain form.
      sums += std::string(kDigestA) + " *" + name + "\r\n";
    }
    assets.push_back(asset(tag, "checksums.txt"));
    if (with_checksums) serve("/o/r/releases/download/" + tag + "/checksums.txt", sums);
    return {{"tag_name", tag}, {"name", ""}, {"body", "notes of " + version}, {"prerelease", false},
            {"draft", false}, {"published_at", "2025-01-02T03:04:05Z"}, {"assets", assets},
            {"html_url", "https://example.invalid/" + tag}, {"author", {{"login", "x"}}}};
  }

  static void serve_feed(const json& releases, const std::string& etag) {
    serve("/repos/o/r/releases", releases.dump());
    // serve() has just created the folder; without it this stream would fail silently and the
    // server would send no ETag.
    if (!etag.empty()) std::ofstream(dir_ / "root/repos/o/r/releases.etag") << etag;
  }

  // The server keeps one JSON object per line for each request it saw.
  static std::vector<json> journal() {
    std::vector<json> out;
    std::istringstream in(file_text(dir_ / "journal"));
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  // Each call builds a new FeedCheck on the same cache path, so consecutive checks in one test
  // share the cache. Waits are recorded instead of slept, and the callback holds this fixture's
  // pointer, so the result must not outlive the test.
  FeedCheck check() {
    settings::Settings s;
    s.update_proxy_type = "none";  // the machine's own proxy variables stay out of the test
    auto request = update_request_from(s, false);
    EXPECT_TRUE(request) << request.error();
    FeedCheck c{{host_, host_, "o", "r"}, *request, home.data() / "release-cache.json",
                {"en", [] { return std::string("fixed-device"); }}, [this](std::chrono::seconds w) { waits.push_back(w); }};
    return c;
  }

  TempHome home;
  std::vector<std::chrono::seconds> waits;
  static inline fs::path dir_;
  static inline std::string host_;
  static inline LocalReleaseServer server_;
};

TEST_F(LocalFeed, SkipsANewestReleaseThatLacksThisKindsPackageAndNamesWhatWasMissing) {
  json newest = complete_release("v7.6.0", "7.6.0");
  newest["assets"].erase(1);  // the tarball
  serve_feed(json::array({newest, complete_release("v7.5.1", "7.5.1")}), "");
  LogCapture log;
  // The newest release still offers the other two kinds, so it is complete for them and is skipped
  // only because of the tarball. 7.5.1 is newer than the running 7.5.0 and still counts as an
  // update.
  auto r = check_for_update_with(check(), false, DistributionKind::Tarball);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->latest_version, "7.5.1");
  EXPECT_TRUE(r->has_update);
  EXPECT_EQ(r->asset_name, "Vantrix-7.5.1-linux-x64.tar.gz");
  EXPECT_EQ(r->asset_url, download_url("v7.5.1", "Vantrix-7.5.1-linux-x64.tar.gz"));
  EXPECT_EQ(r->asset_sha256, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  EXPECT_EQ(r->release_name, "v7.5.1");  // an empty name gives the tag
  EXPECT_EQ(r->distribution_kind, "tarball");
  // Exactly one warning, with the expected and the actual names side by side, so a reader of the
  // log can see which package was absent.
  EXPECT_EQ(log.count_containing(
                "warning [更新] 跳过不完整 Release v7.6.0：期望资产 [\"Vantrix-7.6.0-linux-x64.deb\", "
                "\"Vantrix-7.6.0-linux-x64.tar.gz\", \"Vantrix-7.6.0-linux-x64-portable.tar.gz\", \"checksums.txt\"]，"
                "实际资产 [\"Vantrix-7.6.0-linux-x64.deb\", \"Vantrix-7.6.0-linux-x64-portable.tar.gz\", \"checksums.txt\"]"),
            1u);
  // The incomplete release's checksums were never fetched.
  for (const json& seen : journal()) EXPECT_NE(seen["path"], "/o/r/releases/download/v7.6.0/checksums.txt");
}

TEST_F(LocalFeed, ASecondCheckIsConditionalAndA304AnswersFromTheCacheWithoutRewritingIt) {
  serve_feed(json::array({complete_release("v7.6.0", "7.6.0")}), "\"etag-1\"");
  auto first = check_for_update_with(check(), false, DistributionKind::Portable);
  ASSERT_TRUE(first) << first.error();
  const fs::path cache = home.data() / "release-cache.json";
  const std::string bytes = file_text(cache);
  // rfind with position 0 tests for a prefix, so the ETag has to come first in the file and the
  // release's tag directly after it.
  ASSERT_EQ(bytes.rfind("{\"etag\":\"\\\"etag-1\\\"\",\"releases\":[{\"tag_name\":\"v7.6.0\",", 0), 0u) << bytes;
  EXPECT_EQ(bytes.find("author"), std::string::npos);  // fields the records do not hold are not kept
  const auto mtime = fs::last_write_time(cache);

  // The served list changes, but its ETag does not: the server answers 304.
  serve("/repos/o/r/releases", "[]");
  // The new body is an empty list, so finding 7.6.0 again proves that the answer came from the
  // cache.
  auto second = check_for_update_with(check(), false, DistributionKind::Portable);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->latest_version, "7.6.0");
  EXPECT_EQ(second->asset_name, "Vantrix-7.6.0-linux-x64-portable.tar.gz");
  EXPECT_EQ(file_text(cache), bytes);
  // Equal bytes alone would not reveal a rewrite with the same content; the unchanged time does.
  EXPECT_EQ(fs::last_write_time(cache), mtime);

  std::vector<json> feed;
  // The journal also holds the checksum requests, so the feed's own are picked out first.
  for (const json& seen : journal()) if (seen["path"] == "/repos/o/r/releases") feed.push_back(seen);
  ASSERT_EQ(feed.size(), 2u);
  EXPECT_TRUE(feed[0]["if_none_match"].is_null());
  EXPECT_EQ(feed[1]["if_none_match"], "\"etag-1\"");
  EXPECT_EQ(feed[1]["user_agent"], "Vantrix/7.5.0");
  EXPECT_EQ(feed[1]["accept"], "application/vnd.github+json");
}

TEST_F(LocalFeed, ARefusingFeedIsRetriedFiveTimesAndReportedEvenWithACache) {
  serve_feed(json::array({complete_release("v7.6.0", "7.6.0")}), "\"e\"");
  // Fills the cache, so the failure below cannot be blamed on having nothing to fall back to.
  ASSERT_TRUE(check_for_update_with(check(), false, DistributionKind::Portable));
  // Makes the server answer 403 for the list. A server that answers with a refusal is reported,
  // unlike one that cannot be reached.
  std::ofstream(dir_ / "root/repos/o/r/releases.status") << "403";
  waits.clear();
  auto r = check_for_update_with(check(), false, DistributionKind::Portable);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "请求 GitHub Releases 失败: GitHub API 返回 403 Forbidden");
  // Five attempts have four pauses between them, and none follows the last.
  EXPECT_EQ(waits, (std::vector<std::chrono::seconds>{1s, 3s, 7s, 15s}));
}

TEST_F(LocalFeed, AnUnreachableFeedFallsBackToTheCachedList) {
  serve_feed(json::array({complete_release("v7.6.0", "7.6.0")}), "\"e\"");
  ASSERT_TRUE(check_for_update_with(check(), false, DistributionKind::Portable));
  FeedCheck offline = check();
  // Only the host of the list changes; the asset host in the same source keeps working.
  offline.source.release_host = "127.0.0.1:1";  // nothing listens there
  auto r = check_for_update_with(offline, false, DistributionKind::Portable);
  ASSERT_TRUE(r) << r.error();  // the checksums still come from the asset host
  EXPECT_EQ(r->latest_version, "7.6.0");
}

TEST_F(LocalFeed, TheCertificateCheckStaysOn) {
  serve_feed(json::array({complete_release("v7.6.0", "7.6.0")}), "");
  // The server's authority is now unknown to the client. SetUp sets the variable again before the
  // next test.
  unsetenv("VANTRIX_TEST_UPDATE_CA");
  auto r = check_for_update_with(check(), false, DistributionKind::Portable);
  ASSERT_FALSE(r);
  // Only the start is compared, because the rest is the TLS library's own wording.
  EXPECT_EQ(r.error().rfind("请求 GitHub Releases 失败: ", 0), 0u) << r.error();
}

TEST_F(LocalFeed, ManifestRolloutHoldsBackABucketAtThePercentage) {
  json release = complete_release("v7.6.0", "7.6.0");
  release["assets"].push_back(asset("v7.6.0", "update-manifest.json"));
  serve_feed(json::array({release}), "");
  const uint32_t bucket = rollout_bucket("fixed-device");
  // With bucket 42 the first round serves 42% and holds the device back, the second serves 43% and
  // lets it through. The release list stays the same; just the manifest is rewritten.
  for (const uint32_t pct : {bucket, bucket + 1}) {
    serve("/o/r/releases/download/v7.6.0/update-manifest.json",
          json{{"schema_version", 1}, {"policy", {{"rollout_percentage", pct}, {"eol_below_version", "v7.6.0"}}},
               {"notes", {{"en", "english notes"}}}}
              .dump());
    auto r = check_for_update_with(check(), false, DistributionKind::Portable);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->has_update, pct > bucket) << pct;
    EXPECT_EQ(r->rollout_deferred, pct == bucket) << pct;
    // Notes and end of life apply in both rounds, so a held-back device still learns that 7.5.0 is
    // below the supported limit.
    EXPECT_TRUE(r->eol);
    EXPECT_EQ(r->release_notes, "english notes");
  }
  EXPECT_EQ(settings::load_settings().update_eol_below_version, "v7.6.0");
}

TEST_F(LocalFeed, AnUnconfiguredSourceAnswersNotConfiguredWithoutRequests) {
  FeedCheck c = check();
  c.source = {};
  auto r = check_for_update_with(c, false, DistributionKind::Portable);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kNotConfigured);
  // The server is running and would have logged a request, so an empty journal shows that the
  // check stopped before any traffic.
  EXPECT_TRUE(journal().empty());
}

}  // namespace

namespace {

// The update settings' proxy choice as the requests carry it.
TEST(UpdateRequest, ProxyChoiceAndTimeOutsFromTheSettings) {
  using Kind = net::http::Proxy::Kind;
  struct Case {
    std::string type, host;
    uint16_t port;
    bool auth;
    Kind kind;
    std::string url, user;
  };
  // The first row fills in host, port and login and expects them all to be ignored, since "system"
  // takes the environment's proxies. The manual rows show that spaces around the host are trimmed
  // and that the user name is carried only when authentication is switched on.
  const std::vector<Case> cases = {
      {"system", "proxy.lan", 3128, true, Kind::Environment, "", ""},
      {"none", "proxy.lan", 3128, false, Kind::None, "", ""},
      {"manual", " proxy.lan ", 3128, false, Kind::Manual, "http://proxy.lan:3128", ""},
      {"manual", "proxy.lan", 3128, true, Kind::Manual, "http://proxy.lan:3128", "me"},
      // Without an address the environment's proxies stay in charge.
      {"manual", "", 3128, true, Kind::Environment, "", ""},
      {"manual", "proxy.lan", 0, false, Kind::Environment, "", ""},
  };
  for (const Case& c : cases) {
    settings::Settings s;
    s.update_proxy_type = c.type;
    s.update_proxy_host = c.host;
    s.update_proxy_port = c.port;
    s.update_proxy_needs_auth = c.auth;
    s.update_proxy_user = "me";
    s.update_proxy_pass = "pw";
    auto r = update_request_from(s, false);
    ASSERT_TRUE(r) << r.error();
    SCOPED_TRACE(c.type + " " + c.host);
    EXPECT_EQ(r->proxy.kind, c.kind);
    EXPECT_EQ(r->proxy.url, c.url);
    EXPECT_EQ(r->proxy.user, c.user);
    // The password has to follow the user name: without authentication neither may reach the
    // request.
    EXPECT_EQ(r->proxy.password, c.user.empty() ? "" : "pw");
    EXPECT_TRUE(r->follow_redirects);
    EXPECT_FALSE(r->allow_http);
    EXPECT_EQ(r->timeout, std::chrono::seconds(60));
  }
  settings::Settings bad;
  bad.update_proxy_type = "manual";
  // The space makes the address invalid, which is an error and not a fall back to the environment
  // as with an empty host.
  bad.update_proxy_host = "bad host";
  bad.update_proxy_port = 8080;
  auto r = update_request_from(bad, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("代理地址无效: ", 0), 0u) << r.error();
  // The same bad host no longer matters once the type is "none", so the address is checked only
  // when it is used.
  bad.update_proxy_type = "none";
  r = update_request_from(bad, true);
  ASSERT_TRUE(r);
  // The second argument picks the time-out: true gives an hour, while false gave 60 seconds in the
  // loop above.
  EXPECT_EQ(r->timeout, std::chrono::seconds(3600));
}

}  // namespace
