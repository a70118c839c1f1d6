// The package download against the local HTTPS server: resume from a ".part" file, the
// digest check, cancel, and the signature an install then needs.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "events/events.h"
#include "local_release_server.h"
#include "settings/settings_file.h"
#include "signing_key.h"
#include "support/temp_home.h"
#include "updater/download.h"
#include "updater/installer.h"
#include "updater/signature.h"
#include "updater/update_commands.h"
#include "updater/update_state.h"

using namespace updater;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Writes lower-case hex, two digits a byte, computed here and not by the updater's own hashing.
std::string sha256_hex(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  std::string hex;
  for (unsigned char c : md) hex += fmt::format("{:02x}", c);
  return hex;
}

// The i / 7 term keeps the bytes from repeating every 256: byte 0 is 0 and byte 256 is 36. A
// resumed piece written at a wrong offset therefore shows up in the comparison.
std::string payload(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + i / 7) & 0xff);
  return s;
}

constexpr const char* kAsset = "Vantrix-7.6.0-linux-x64-portable.tar.gz";
const std::string kAssetPath = std::string("/o/r/releases/download/v7.6.0/") + kAsset;
const std::string kSumsPath = "/o/r/releases/download/v7.6.0/checksums.txt";

// One HTTPS server serves the whole suite, while its content, the update state and the temporary
// home start anew for each test. Tests describe a release with info_for, run it with run_to_end
// and then look at the state, the files and the server's journal.
class Download : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_.start(); }
  static void TearDownTestSuite() { server_.stop(); }

  void SetUp() override {
    server_.reset();
    setenv("VANTRIX_TEST_UPDATE_CA", server_.ca().c_str(), 1);
    reset_update_state_for_tests();
    // update_settings answers with an error text or nothing, so false means that the settings were
    // stored.
    ASSERT_FALSE(settings::update_settings([](settings::Settings& s) {
      s.update_proxy_type = "none";
      s.update_silent_install = true;  // no notification from a test
    }));
    // Downloads run in the background, so mu_ guards events_ between the sink and the reading
    // test.
    events::set_sink([this](const std::string& name, const json& payload, const std::string&) {
      std::lock_guard lock(mu_);
      events_.push_back({name, payload});
    });
    DownloadEnv env;
    env.updates_dir = home.data() / "updates";
    // The pause between attempts does nothing here, which lets the retry test finish without real
    // delays.
    env.wait = [](std::chrono::seconds) {};
    set_download_env_for_tests(env);
  }
  void TearDown() override {
    // Has to come first: a download still running could call the sink, which holds this fixture's
    // pointer, or use the folder that is about to go.
    wait_for_downloads_for_tests();
    events::set_sink(nullptr);
    set_download_env_for_tests({});
    reset_update_state_for_tests();
    unsetenv("VANTRIX_TEST_UPDATE_PUBLIC_KEY");
  }

  // Size and digest are derived from the body, so the result describes a download that succeeds; a
  // test that wants a failure changes one field afterwards.
  UpdateInfo info_for(const std::string& body) {
    UpdateInfo i;
    i.has_update = true;
    i.latest_version = "7.6.0";
    i.asset_name = kAsset;
    i.asset_url = server_.url(kAssetPath);
    i.asset_size = body.size();
    i.asset_sha256 = sha256_hex(body);
    i.distribution_kind = "portable";
    i.checksums_url = server_.url(kSumsPath);
    return i;
  }
  fs::path package() const { return home.data() / "updates" / "7.6.0" / kAsset; }

  UpdateState run_to_end(const UpdateInfo& info) {
    start_download(info);
    wait_for_downloads_for_tests();
    return update_state_snapshot();
  }
  // Copies the matching events under the lock, so the caller can read them without holding it.
  std::vector<json> progress() {
    std::lock_guard lock(mu_);
    std::vector<json> out;
    for (const auto& [name, p] : events_) if (name == "update_download_progress") out.push_back(p);
    return out;
  }

  static LocalReleaseServer server_;
  TempHome home;
  std::mutex mu_;
  std::vector<std::pair<std::string, json>> events_;
};
LocalReleaseServer Download::server_;

TEST_F(Download, APartialFileIsResumedWithARangeRequest) {
  const std::string body = payload(3 << 20);
  server_.serve(kAssetPath, body);
  fs::create_directories(package().parent_path());
  // 1 MiB of the 3 MiB is already on disk, so the request has to ask for "bytes=1048576-".
  const size_t have = 1 << 20;
  std::ofstream(package().string() + ".part", std::ios::binary) << body.substr(0, have);

  const UpdateState s = run_to_end(info_for(body));
  ASSERT_EQ(s.phase, "ready") << s.error;
  EXPECT_EQ(s.local_path, package().string());
  EXPECT_EQ(file_text(package()), body);
  EXPECT_FALSE(fs::exists(package().string() + ".part"));
  bool ranged = false;
  for (const json& j : server_.journal()) {
    // Each request for the asset overwrites the flag, so the last one decides; requests for other
    // paths are passed over.
    if (j["path"] == kAssetPath) ranged = j["range"] == fmt::format("bytes={}-", have);
  }
  EXPECT_TRUE(ranged);
  auto p = progress();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.front()["received"], have);  // the first report starts where the file ended
  EXPECT_EQ(p.back()["received"], body.size());
}

TEST_F(Download, ACompletePartialFileAnsweredWith416GoesStraightToTheCheck) {
  const std::string body = payload(5000);
  server_.serve(kAssetPath, body);
  fs::create_directories(package().parent_path());
  // All 5000 bytes are present, so a range from byte 5000 has nothing left to fetch; the 416 must
  // count as complete and not as a failed attempt.
  std::ofstream(package().string() + ".part", std::ios::binary) << body;
  const UpdateState s = run_to_end(info_for(body));
  EXPECT_EQ(s.phase, "ready") << s.error;
  EXPECT_EQ(file_text(package()), body);
}

// Left by a server that once sent more than the release's size: a range from its end would
// be refused for good.
TEST_F(Download, APartialFileLongerThanTheReleaseIsFetchedAgainFromTheStart) {
  const std::string body = payload(5000);
  server_.serve(kAssetPath, body);
  fs::create_directories(package().parent_path());
  // The file holds 5300 bytes against a release of 5000.
  std::ofstream(package().string() + ".part", std::ios::binary) << body << payload(300);
  const UpdateState s = run_to_end(info_for(body));
  ASSERT_EQ(s.phase, "ready") << s.error;
  EXPECT_EQ(file_text(package()), body);
  EXPECT_FALSE(fs::exists(package().string() + ".part"));
}

TEST_F(Download, AWrongDigestRemovesThePartialFile) {
  const std::string body = payload(20000);
  server_.serve(kAssetPath, body);
  UpdateInfo info = info_for(body);
  // The transfer itself succeeds and only the comparison fails. Both files have to be gone
  // afterwards, so that a later try does not resume from refused bytes.
  info.asset_sha256 = sha256_hex("something else");
  const UpdateState s = run_to_end(info);
  EXPECT_EQ(s.phase, "failed");
  EXPECT_EQ(s.error, fmt::format("更新包 SHA-256 不匹配：期望 {}，实际 {}", info.asset_sha256, sha256_hex(body)));
  EXPECT_FALSE(fs::exists(package().string() + ".part"));
  EXPECT_FALSE(fs::exists(package()));
}

TEST_F(Download, FiveFailedAttemptsEndWithTheLastReason) {
  UpdateInfo info = info_for("x");
  // Nothing is served at this address, so each attempt gets a 404 and the last reason ends up in
  // the error text.
  info.asset_url = server_.url("/o/r/releases/download/v7.6.0/missing.tar.gz");
  const UpdateState s = run_to_end(info);
  EXPECT_EQ(s.phase, "failed");
  EXPECT_EQ(s.error, "下载失败（已重试 5 次）: 下载响应错误: 404 Not Found");
}

TEST_F(Download, CancelKeepsThePartialFileAndPauses) {
  const std::string body = payload(2 << 20);
  server_.serve(kAssetPath, body);
  // Slowed so that the cancel arrives while the transfer is still running.
  server_.slow(kAssetPath, 20);
  start_download(info_for(body));
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // Waits until some bytes are on disk, because a cancel before that would leave nothing to keep.
  // The size is asked for only once the file exists; otherwise file_size would throw.
  while (std::chrono::steady_clock::now() < deadline &&
         (!fs::exists(package().string() + ".part") || fs::file_size(package().string() + ".part") == 0)) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(cancel_update_download());
  wait_for_downloads_for_tests();
  const UpdateState s = update_state_snapshot();
  EXPECT_EQ(s.phase, "paused");
  EXPECT_EQ(s.error, "下载已暂停");
  ASSERT_TRUE(fs::exists(package().string() + ".part"));
  const auto kept = fs::file_size(package().string() + ".part");
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, body.size());

  // Resuming continues from what was kept.
  server_.slow(kAssetPath, 0);
  // No UpdateInfo is passed, so the paused download has to be remembered in the update state.
  ASSERT_FALSE(resume_update_download());
  wait_for_downloads_for_tests();
  EXPECT_EQ(update_state_snapshot().phase, "ready");
  EXPECT_EQ(file_text(package()), body);
}

TEST_F(Download, AnExistingVerifiedPackageIsReusedWithoutARequest) {
  const std::string body = payload(4000);
  fs::create_directories(package().parent_path());
  std::ofstream(package(), std::ios::binary) << body;
  UpdateInfo info = info_for(body);
  // Without this the checksum list would be requested as well and the journal would not stay
  // empty. The body is not served either, so a fetch could not succeed.
  info.checksums_url.clear();
  const UpdateState s = run_to_end(info);
  EXPECT_EQ(s.phase, "ready");
  EXPECT_TRUE(server_.journal().empty());
}

// Downloads always work; only a list signed by the build's key lets the package install.
TEST_F(Download, OnlyASignatureOfTheTrustedKeyAllowsTheInstall) {
  const std::string body = payload(10000);
  // One line of a checksum list: the digest, two spaces and the file name. The signature covers
  // these exact bytes, the line break included.
  const std::string sums = sha256_hex(body) + "  " + kAsset + "\n";
  SigningKey trusted, other;
  struct Case {
    const char* what;
    std::optional<std::string> signature;
    std::string key;
    Status expected;
  };
  for (const Case& c : {
           Case{"no key in this build", trusted.sign(sums), "", std::string(kSigningKeyMissing)},
           Case{"unsigned", std::nullopt, trusted.public_b64(), std::string(kSignatureMissing)},
           Case{"another key", other.sign(sums), trusted.public_b64(), std::string(kSignatureInvalid)},
           Case{"signed", trusted.sign(sums), trusted.public_b64(), std::nullopt},
       }) {
    // The previous case leaves a finished package, a state and perhaps a served signature behind;
    // any of them could decide the next case.
    server_.reset();
    reset_update_state_for_tests();
    std::error_code ec;
    fs::remove_all(home.data() / "updates", ec);
    server_.serve(kAssetPath, body);
    server_.serve(kSumsPath, sums);
    if (c.signature) server_.serve(kSumsPath + ".sig", *c.signature);
    // An empty value still overrides the built-in key, which makes the first case a build without
    // one.
    setenv("VANTRIX_TEST_UPDATE_PUBLIC_KEY", c.key.c_str(), 1);
    const UpdateState s = run_to_end(info_for(body));
    // Reaching "ready" in all four cases shows that a missing or wrong signature does not stop the
    // download.
    ASSERT_EQ(s.phase, "ready") << c.what << ": " << s.error;
    EXPECT_EQ(verify_before_install(s), c.expected) << c.what;
    // apply_update is called only for refused cases, since an accepted one would go on to install.
    // The refusal leaves the phase at "ready".
    if (c.expected) {
      auto err = apply_update();
      EXPECT_EQ(err, c.expected) << c.what;
      EXPECT_EQ(update_state_snapshot().phase, "ready") << c.what;
    }
  }
}

TEST(UpdateSignature, TheSignedListMustNameThePackagesDigest) {
  SigningKey key;
  const std::string digest(64, 'a');
  const std::string good = digest + "  pkg.tar.gz\n";
  const std::string sig = key.sign(good);
  const std::string pub = key.public_b64();
  // The digest is given in capitals against a lower-case list, so letter case must not matter.
  EXPECT_EQ(verify_signed_package(&good, &sig, "pkg.tar.gz", std::string(64, 'A'), pub), std::nullopt);
  EXPECT_EQ(verify_signed_package(&good, &sig, "other.tar.gz", digest, pub), std::string(kSignedDigestMismatch));
  EXPECT_EQ(verify_signed_package(&good, &sig, "pkg.tar.gz", std::string(64, 'b'), pub),
            std::string(kSignedDigestMismatch));
  // The altered list does name the given digest; it fails because the signature was made over the
  // other list, which shows that the signature is checked as well as the entry.
  const std::string tampered = std::string(64, 'b') + "  pkg.tar.gz\n";
  EXPECT_EQ(verify_signed_package(&tampered, &sig, "pkg.tar.gz", std::string(64, 'b'), pub),
            std::string(kSignatureInvalid));
  EXPECT_EQ(verify_signed_package(&good, nullptr, "pkg.tar.gz", digest, pub), std::string(kSignatureMissing));
  // Ten bytes instead of 64 are refused by their length.
  const std::string short_sig = sig.substr(0, 10);
  EXPECT_EQ(verify_signed_package(&good, &short_sig, "pkg.tar.gz", digest, pub), std::string(kSignatureInvalid));
  EXPECT_EQ(verify_signed_package(&good, &sig, "pkg.tar.gz", digest, "not base64!"), std::string(kSignatureInvalid));
}

}  // namespace
