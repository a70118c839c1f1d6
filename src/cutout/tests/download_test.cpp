/*
 * Runs downloads against a local HTTP server and checks the file, the progress events, the
 * selection, the error texts and the usage reports. The Download fixture collects progress events
 * through the event sink and builds entries that keep a real catalogue id but point at a local
 * route with a matching digest. Tests of concurrent work start the download in std::async and wait
 * for the server to see the request before they act. The last test checks the order of addresses
 * and needs no server.
 */
#include "cutout/download.h"

#include <fstream>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "support/ai_fixture.h"
#include "events/events.h"
#include "support/local_http_server.h"
#include "settings/settings_file.h"
#include "support/file_text.h"
#include "support/telemetry_probe.h"
#include "tasks/tasks.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Digests the content through a temporary file, which is removed before the value is returned. The
// digest is dereferenced unchecked, so the scratch path must be writable and readable.
std::string md5_of(const std::string& bytes, const fs::path& scratch) {
  std::ofstream(scratch, std::ios::binary) << bytes;
  auto digest = cutout::file_md5_hex(scratch);
  fs::remove(scratch);
  return *digest;
}

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    events::set_sink([this](const std::string& name, const nlohmann::json& payload, const std::string&) {
      // download_and_select does its fetching on the blocking pool, so events can arrive from
      // another thread than the test's. The same lock guards progress().
      std::lock_guard lock(mu_);
      if (name == cutout::kProgressEvent) progress_.push_back(payload);
    });
    // Fixes the locale whatever the machine uses, since it decides the order of sources. LC_ALL is
    // cleared because it takes precedence over LANG.
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
  }
  // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { events::set_sink(nullptr); }

  // isnet-general-use, fetched from the local server with this content's digest.
  cutout::CatalogueEntry entry_for(const std::string& path, const std::string& content) {
    // A copy, so the shared catalogue entry stays as it is. The id is kept, which puts the file at
    // target() and lets the model be selected afterwards.
    cutout::CatalogueEntry entry = *cutout::find_entry("isnet-general-use");
    entry.url = server_.url(path);
    entry.md5 = md5_of(content, fx_.home().root() / "scratch");
    return entry;
  }
  fs::path target() const { return fx_.home().data() / "models" / "isnet-general-use.onnx"; }
  fs::path part() const { return fx_.home().data() / "models" / "isnet-general-use.part"; }
  std::vector<nlohmann::json> progress() {
    // Returns a copy made under the lock, so a test can inspect it while events still arrive.
    std::lock_guard lock(mu_);
    return progress_;
  }

  AiFixture fx_;
  LocalHttpServer server_;
  std::mutex mu_;
  std::vector<nlohmann::json> progress_;
  // 2 s to connect and 1 s of silence, in place of the default 20 s and 30 s, so the stalling test
  // ends quickly.
  const cutout::DownloadLimits quick_{2s, 1s};
};

TEST_F(Download, FetchesVerifiesPlacesAndSelectsTheModelWithProgress) {
  // 5243003 bytes: past the 2 MiB and 4 MiB marks but short of 6 MiB, so the third event can come
  // only from the end of the file.
  const std::string content(5 * 1024 * 1024 + 123, 'm');
  server_.route("/isnet.onnx", {content});
  auto entry = entry_for("/isnet.onnx", content);
  ASSERT_EQ(cutout::download_and_select(entry, quick_), kOk);
  EXPECT_EQ(file_text(target()), content);
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_EQ(cutout::current_model(), "isnet-general-use");
  EXPECT_EQ(settings::load_settings().cutout_model, "isnet-general-use");
  auto events = progress();
  ASSERT_EQ(events.size(), 3u);  // at 2 MiB, 4 MiB and the declared end
  // Events follow the reads, so each step lands within one read of its mark.
  const uint64_t step = 2 * 1024 * 1024, read = 65536;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(events[i]["model"], "isnet-general-use");
    EXPECT_EQ(events[i]["total"], content.size());
    EXPECT_GE(events[i]["received"].get<uint64_t>(), (i + 1) * step);
    EXPECT_LT(events[i]["received"].get<uint64_t>(), (i + 1) * step + read);
  }
  EXPECT_EQ(events[2].dump(), R"({"model":"isnet-general-use","received":5243003,"total":5243003})");

  // Present with the right digest: no second fetch, no event.
  const int before = server_.requests();
  ASSERT_EQ(cutout::download_and_select(entry, quick_), kOk);
  EXPECT_EQ(server_.requests(), before);
  EXPECT_EQ(progress().size(), 3u);
}

TEST_F(Download, UndeclaredLengthGivesEventsOnlyEvery2MiB) {
  // 3 MiB passes one 2 MiB mark. With no declared length there is no closing event, and the total
  // is sent as 0.
  const std::string content(3 * 1024 * 1024, 'u');
  server_.route("/u.onnx", {content, 200, false});
  ASSERT_EQ(cutout::download_model(entry_for("/u.onnx", content), quick_), kOk);
  auto events = progress();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["total"], 0);
}

TEST_F(Download, FailuresLeaveNoFileAndSayWhy) {
  const std::string content(1000, 'x');
  server_.route("/good.onnx", {content});
  // Declares the full 1000 bytes but stops after 100, so the stall limit has to end the read.
  server_.route("/stall.onnx", {content, 200, true, 100});
  server_.route("/gone.onnx", {"", 404});

  auto wrong = entry_for("/good.onnx", content);
  wrong.md5 = std::string(32, '0');
  fs::create_directories(target().parent_path());
  std::ofstream(target()) << "a broken earlier copy";  // deleted before the fetch
  Status s = cutout::download_and_select(wrong, quick_);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, "所有下载源均失败，最后错误: 模型校验失败：MD5 不匹配（期望 " + wrong.md5 + "，实际 " +
                    entry_for("/good.onnx", content).md5 + "）");

  s = cutout::download_and_select(entry_for("/stall.onnx", content), quick_);
  ASSERT_TRUE(s);
  // rfind from position 0 tests for a prefix; the rest of the text depends on the transfer error.
  EXPECT_EQ(s->rfind("所有下载源均失败，最后错误: 下载读取失败: ", 0), 0u) << *s;

  s = cutout::download_and_select(entry_for("/gone.onnx", content), quick_);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rfind("所有下载源均失败，最后错误: 下载响应错误: ", 0), 0u) << *s;

  // Checked after all three failures: neither the broken earlier copy nor a partial file remains,
  // and the selection is still the starting one.
  EXPECT_FALSE(fs::exists(target()));
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_EQ(cutout::current_model(), "rmbg-14");
}

TEST_F(Download, SecondRequestForTheSameModelIsRefusedAndTheMarkIsCleared) {
  const std::string content(1000, 'h');
  // The server holds this answer back until release(), which keeps the first download running for
  // as long as the test needs.
  server_.route("/held.onnx", {content, 200, true, std::string::npos, true});
  auto entry = entry_for("/held.onnx", content);
  auto first = std::async(std::launch::async, [&] { return cutout::download_and_select(entry, quick_); });
  // Once the request has arrived, the first call has marked the model as busy. Without this wait
  // the second call could get there first and be the one that downloads.
  server_.wait_for_request();
  EXPECT_EQ(cutout::download_and_select(entry, quick_), "模型 ISNet · 高质量 正在下载中，请稍候");
  // Must come before first.get(), which would otherwise wait on a held answer until the stall
  // limit failed it.
  server_.release();
  EXPECT_EQ(first.get(), kOk);
  // The mark is gone: the model can be fetched again (here: found present).
  EXPECT_EQ(cutout::download_and_select(entry, quick_), kOk);
}

TEST_F(Download, BuiltInCopyWithAnotherDigestIsKeptAndTheDownloadGoesToTheModelsFolder) {
  const fs::path builtin = fx_.resources() / "cutout" / "u2netp.onnx";
  fs::create_directories(builtin.parent_path());
  // Its digest differs from the entry's, so it does not count as the wanted file, yet it belongs
  // to the program and must survive the download.
  std::ofstream(builtin) << "an older built-in copy";
  const std::string content(500, 'n');
  server_.route("/u2netp.onnx", {content});
  cutout::CatalogueEntry entry = *cutout::find_entry("u2netp");
  entry.url = server_.url("/u2netp.onnx");
  entry.md5 = md5_of(content, fx_.home().root() / "scratch");
  ASSERT_EQ(cutout::download_and_select(entry, quick_), kOk);
  EXPECT_EQ(file_text(builtin), "an older built-in copy");
  // With a copy in both places the models folder wins, so the fresh download is the one in use.
  EXPECT_EQ(*cutout::model_path(entry), fx_.home().data() / "models" / "u2netp.onnx");
  EXPECT_EQ(file_text(*cutout::model_path(entry)), content);
}

TEST_F(Download, EachFinishedDownloadIsOneUsageEventWithConsent) {
  // 1572864 bytes, which is the 1.5 expected in size_mb below.
  const std::string content(1024 * 1024 * 3 / 2, 'k');  // 1.5 MiB
  server_.route("/k.onnx", {content});
  auto good = entry_for("/k.onnx", content);
  auto wrong = good;
  wrong.md5 = std::string(32, '0');
  {
    TelemetryProbe probe(true);
    ASSERT_EQ(cutout::download_model(good, quick_), kOk);
    ASSERT_EQ(cutout::download_model(good, quick_), kOk);  // already present: nothing fetched, no event
    // The good file from the first call does not match this digest, so it is replaced by a new
    // fetch, which then fails the check.
    ASSERT_TRUE(cutout::download_model(wrong, quick_));
    const auto events = probe.queued("model_download");
    // Three calls give two events: the one that found the file present adds none.
    ASSERT_EQ(events.size(), 2u);
    const nlohmann::json& ok = events[0].props;
    EXPECT_EQ(ok["model"], "isnet-general-use");
    EXPECT_EQ(ok["result"], "success");
    EXPECT_EQ(ok["size_mb"], 1.5);
    EXPECT_TRUE(ok["duration_ms"].is_number_integer());
    EXPECT_FALSE(ok.contains("fail_reason"));
    const nlohmann::json& failed = events[1].props;
    EXPECT_EQ(failed["result"], "fail");
    // A failed download reports size 0 although all the bytes had arrived, and names the reason, a
    // field the success event lacks.
    EXPECT_EQ(failed["size_mb"], 0);
    EXPECT_EQ(failed["fail_reason"], "checksum");
  }
  TelemetryProbe without_consent(false);
  // The failed call above left no file, so this one fetches again and would be reported if consent
  // were given.
  ASSERT_EQ(cutout::download_model(good, quick_), kOk);
  ASSERT_TRUE(cutout::download_model(wrong, quick_));
  EXPECT_TRUE(without_consent.queued().empty());
}

TEST_F(Download, ProgramExitEndsARunningDownload) {
  const std::string content(1000, 'e');
  server_.route("/slow.onnx", {content, 200, true, 10});  // sends a little, then nothing
  auto entry = entry_for("/slow.onnx", content);
  // With an hour allowed for silence, the stall limit cannot be what ends this download;
  // stop_background has to.
  const cutout::DownloadLimits patient{2s, 3600s};
  auto running = std::async(std::launch::async, [&] { return cutout::download_model(entry, patient); });
  // Makes sure the transfer is under way, so the stop meets a running download and not one yet to
  // begin.
  server_.wait_for_request();
  tasks::stop_background();
  Status s = running.get();
  ASSERT_TRUE(s);
  // The stop surfaces as an ordinary failure of the sources, and the partial file is cleaned up as
  // for any other.
  EXPECT_EQ(s->rfind("所有下载源均失败，最后错误: ", 0), 0u) << *s;
  EXPECT_FALSE(fs::exists(part()));
}

TEST(DownloadSources, MainlandChinaTriesTheMirrorFirst) {
  const std::string code = "https://github.com/danielgatis/rembg/releases/download/v0.0.0/u2netp.onnx";
  const std::string hub = "https://huggingface.co/briaai/RMBG-1.4/resolve/main/onnx/model_quantized.onnx?download=true";
  // For this host the mirror's address is put in front of the whole original one, and the original
  // stays as the second choice.
  EXPECT_EQ(cutout::download_sources(code, "zh-CN"),
            (std::vector<std::string>{"https://ghfast.top/" + code, code}));
  // For this host the host name is swapped, with the path and the query kept.
  EXPECT_EQ(cutout::download_sources(hub, "zh-CN"),
            (std::vector<std::string>{
                "https://hf-mirror.com/briaai/RMBG-1.4/resolve/main/onnx/model_quantized.onnx?download=true", hub}));
  // The locale may also arrive in the long form that Windows uses.
  EXPECT_EQ(cutout::download_sources(code, "Chinese (Simplified)_China"), (std::vector<std::string>{"https://ghfast.top/" + code, code}));
  EXPECT_EQ(cutout::download_sources(code, "en-US"), std::vector<std::string>{code});
  // A host without a known mirror gives one address even for a Chinese locale.
  EXPECT_EQ(cutout::download_sources("https://example.org/m.onnx", "zh-CN"),
            std::vector<std::string>{"https://example.org/m.onnx"});
}

}  // namespace
