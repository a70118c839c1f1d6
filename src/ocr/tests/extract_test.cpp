/*
 * Runs the OCR extraction end to end against shell scripts that play the OCR program. Bundle
 * builds a resource folder in a temporary home and points the code at it through an environment
 * variable, so each test picks what the program prints, how it exits and how long it takes. The
 * scripts leave files beside themselves, such as their arguments or process ids, which the tests
 * read afterwards. Most tests also check that no picture stays in the private folder.
 */
#include "ocr/extract.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "support/log_capture.h"
#include "support/telemetry_probe.h"
#include "support/temp_home.h"

namespace ocr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A 1×1 PNG.
constexpr const char* kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A bundle whose "glyphex" is a shell script, under a private home.
class Bundle {
 public:
  // With `models` false only the OCR folder is made, which brings about the missing-models error.
  // The inner block closes the script before it is run.
  explicit Bundle(const std::string& script, bool models = true) {
    ocr_ = home_.root() / "res" / "OCR";
    fs::create_directories(models ? ocr_ / "models" : ocr_);
    { std::ofstream(ocr_ / kProgramName) << "#!/bin/sh\n" << script; }
    // A newly created file is not executable, and the run could not start it.
    fs::permissions(ocr_ / kProgramName, fs::perms::owner_all);
    setenv("VANTRIX_RESOURCES_DIR", (home_.root() / "res").c_str(), 1);
  }
  // The variable belongs to the whole process, so two bundles must not be alive at once: the first
  // one destroyed would unset it for the other.
  ~Bundle() { unsetenv("VANTRIX_RESOURCES_DIR"); }
  const fs::path& ocr() const { return ocr_; }
  fs::path root() const { return home_.root(); }
  // The pictures left in the private temporary folder.
  size_t temp_pictures() const {
    size_t n = 0;
    std::error_code ec;
    // If the folder does not exist, the error code makes this an empty range and the count is 0,
    // as it should be for runs that fail before writing.
    for (auto& e : fs::directory_iterator(home_.root() / "vantrix", ec))
      n += e.path().filename().string().rfind("vantrix_ocr_", 0) == 0;
    return n;
  }

 private:
  TempHome home_;
  fs::path ocr_;
};

TEST(Extract, RunsTheProgramOnAPrivateCopyAndReadsItsReport) {
  // The script records its working directory and arguments and copies the picture, since the
  // original is gone once the run returns. Its banner must be skipped, and of its two items the
  // blank one must be dropped.
  Bundle b(
      "pwd > \"$(dirname \"$0\")/cwd\"; printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"; cp \"$1\" \"$(dirname \"$0\")/seen\"\n"
      "echo 'glyphex banner'\n"
      "echo '{\"results\":[{\"text\":\"Hello\",\"confidence\":0.9,\"box\":[1,2,3,4]},{\"text\":\" \",\"confidence\":0.1}]}'\n");
  LogCapture logs;
  auto r = run_glyphex(kPng);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->img_w, 1u);
  EXPECT_EQ(r->img_h, 1u);
  ASSERT_EQ(r->lines.size(), 1u);
  EXPECT_EQ(r->lines[0], (OcrTextLine{"Hello", 1, 2, 3, 4}));
  // The exact bytes sent, in the private folder, under the run's own name; removed after.
  const std::string args = slurp(b.ocr() / "args");
  EXPECT_EQ(args.rfind((b.root() / "vantrix" / "vantrix_ocr_").string(), 0), 0u) << args;
  EXPECT_NE(args.find(".png\n--json\n--models\nmodels\n"), std::string::npos) << args;
  EXPECT_EQ(slurp(b.ocr() / "cwd"), b.ocr().string() + "\n");
  // The decoded length: 96 Base64 characters with two of padding give 72 - 2 = 70 bytes.
  EXPECT_EQ(slurp(b.ocr() / "seen").size(), 70u);
  EXPECT_EQ(b.temp_pictures(), 0u);
  // The recognised text never reaches the log.
  for (const auto& l : logs.lines()) EXPECT_EQ(l.find("Hello"), std::string::npos) << l;
  EXPECT_EQ(logs.count_containing("[OCR成功] 识别到 1 行文字"), 1u);
}

TEST(Extract, FailuresAnswerTheirTextsAndLeaveNoPicture) {
  struct Case {
    const char* name;
    const char* script;
    bool models;
    const char* input;
    const char* error_start;
  };
  // The run looks for the models only after the picture is written, so "models missing" also tests
  // the removal. The last two cases fail during decoding, before there is a file.
  const Case cases[] = {
      {"garbage output", "echo 'not json at all'", true, kPng, "OCR CLI 未输出 JSON，stdout: not json at all"},
      {"garbage after a brace", "echo '{oops'", true, kPng, "解析 OCR JSON 失败: "},
      {"exit code without stderr", "exit 3", true, kPng, "OCR CLI 退出码非零: "},
      {"exit code with stderr", "echo 'bad picture' >&2; exit 4", true, kPng, "OCR CLI 退出码非零: bad picture"},
      {"only blank lines", "echo '{\"results\":[{\"text\":\"  \",\"confidence\":1}]}'", true, kPng, kNoText},
      {"models missing", "exit 0", false, kPng, "OCR 模型目录不存在: "},
      {"data URL prefix", "exit 0", true, "data:image/png;base64,AAAA", "base64 解码失败: "},
      {"empty input", "exit 0", true, "", "图片解码失败: "},
  };
  for (const auto& c : cases) {
    Bundle b(c.script, c.models);
    auto r = run_glyphex(c.input);
    ASSERT_FALSE(r) << c.name;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << c.name << ": " << r.error();
    EXPECT_EQ(b.temp_pictures(), 0u) << c.name;
  }
}

// Pictures a killed run left behind go with the next run; those of runs still going stay.
TEST(Extract, PicturesLeftByAnEndedRunAreRemovedByTheNext) {
  Bundle b("echo '{\"results\":[{\"text\":\"Hi\",\"confidence\":0.9}]}'");
  const fs::path dir = b.root() / "vantrix";
  fs::create_directories(dir);
  // Creates a file and sets its modification time back, as the clean-up judges by age.
  const auto place = [&](const std::string& name, std::chrono::minutes age) {
    std::ofstream(dir / name) << "x";
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - age);
  };
  // With a limit of ten minutes the 11-minute picture goes and the 1-minute one stays. The
  // screenshot is older than both but lacks the prefix, so it stays too.
  place("vantrix_ocr_4242_0.png", 11min);
  place("vantrix_ocr_4243_7.png", 1min);
  place("screenshot.png", 60min);
  ASSERT_TRUE(run_glyphex(kPng));
  EXPECT_FALSE(fs::exists(dir / "vantrix_ocr_4242_0.png"));
  EXPECT_TRUE(fs::exists(dir / "vantrix_ocr_4243_7.png"));
  EXPECT_TRUE(fs::exists(dir / "screenshot.png"));
}

TEST(Extract, ExitWithoutStderrAnswersThePrefixOnly) {
  Bundle b("exit 3");
  auto r = run_glyphex(kPng);
  ASSERT_FALSE(r);
  // Compares the whole text, where the table above checks only its start: with no stderr nothing
  // may follow the prefix.
  EXPECT_EQ(r.error(), "OCR CLI 退出码非零: ");
}

TEST(Extract, MissingProgramIsUnavailableWithoutATempFile) {
  Bundle b("exit 0");
  // The folder and its models stay, so the missing program alone decides the answer.
  fs::remove(b.ocr() / kProgramName);
  auto r = run_glyphex(kPng);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kSdkUnavailable);
  EXPECT_FALSE(fs::exists(b.root() / "vantrix") && b.temp_pictures() > 0);
}

TEST(Extract, RunsThatReachTheProgramSearchAreReportedToTheStatistics) {
  TelemetryProbe probe(true);
  {
    Bundle b("echo '{\"results\":[{\"text\":\"a\",\"confidence\":1},{\"text\":\"b\",\"confidence\":1}]}'");
    auto ok = run_glyphex(kPng);
    ASSERT_TRUE(ok) << ok.error();
    ASSERT_FALSE(run_glyphex("AAAA"));  // not a picture: not reported
    fs::remove(b.ocr() / kProgramName);
    ASSERT_FALSE(run_glyphex(kPng));
  }
  {
    Bundle b("exit 3");
    ASSERT_FALSE(run_glyphex(kPng));
  }
  auto features = probe.features();
  ASSERT_EQ(features.count("ocr"), 1u);
  const auto& f = features["ocr"];
  // The good run, the one without a program and the one that exits with 3. "AAAA" is valid Base64
  // but no picture, so it fails before the run is recorded.
  EXPECT_EQ(f.calls, 3u);
  EXPECT_EQ(f.successes, 1u);
  EXPECT_EQ(f.max_input_px, 1u);
  // From the first run, whose report has two items; the failed runs count 0.
  EXPECT_EQ(f.max_lines, 2u);
  EXPECT_EQ(f.fail_reasons, (std::vector<std::string>{"model_load", "other"}));
}

TEST(Extract, RunsAreNotCountedWithoutConsent) {
  TelemetryProbe probe(false);
  Bundle b("exit 3");
  // The same failing run that is counted above when the probe is created with true.
  ASSERT_FALSE(run_glyphex(kPng));
  EXPECT_TRUE(probe.features().empty());
}

bool gone(pid_t pid) {
  // Killed and reaped, or at most a zombie waiting for its new parent.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The command name in this file stands in parentheses and may itself contain ")", so the last
  // one is searched for. The state letter comes two places later: in "42 (sleep) Z 1" it is the Z.
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(Extract, AStuckProgramIsKilledAtTheLimitWithEverythingItStarted) {
  // The shell notes the id of its background sleep and its own, then waits, so both processes are
  // alive when the limit strikes.
  Bundle b("sleep 120 & echo $! > \"$(dirname \"$0\")/grandchild\"; echo $$ > \"$(dirname \"$0\")/child\"; wait\n");
  const auto start = std::chrono::steady_clock::now();
  // Sets only the time limit; the stop flag keeps its default.
  auto r = run_glyphex(kPng, RunLimits{1500ms});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), timeout_text(1500ms));
  EXPECT_NE(r.error().find("超时"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  EXPECT_EQ(b.temp_pictures(), 0u);
  for (const char* name : {"child", "grandchild"}) {
    const pid_t pid = std::stoi(slurp(b.ocr() / name));
    // A killed process may take a moment to disappear, so its end is awaited for up to 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!gone(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(gone(pid)) << name << " " << pid;
  }
}

// The program's exit ends a run at once, with what it started, and takes its picture along.
TEST(Extract, TheExitEndsARunAndRemovesItsPicture) {
  Bundle b("sleep 120 & echo $! > \"$(dirname \"$0\")/grandchild\"; wait\n");
  // Declared before the future, whose destructor waits for the run, so the flag outlives the
  // thread that reads it.
  std::atomic<bool> exiting{false};
  auto run = std::async(std::launch::async, [&] { return run_glyphex(kPng, RunLimits{60s, &exiting}); });
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(b.ocr() / "grandchild") && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  // Set only once the script has written its file, so the flag meets a running child. The limit of
  // 60 seconds lies beyond the 20-second wait below, so the time-out cannot be what ends the run.
  exiting = true;
  ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
  const auto r = run.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "OCR 已取消：程序正在退出");
  EXPECT_EQ(b.temp_pictures(), 0u);
  const pid_t pid = std::stoi(slurp(b.ocr() / "grandchild"));
  while (!gone(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(gone(pid));
}

TEST(Extract, TwoRunsAtOnceUseTwoFilesAndBothAnswer) {
  // The script answers with the file name of its picture, so different texts prove different
  // files. The short sleep gives the two runs time to overlap.
  Bundle b("sleep 0.3; echo '{\"results\":[{\"text\":\"'\"$(basename \"$1\")\"'\",\"confidence\":1}]}'\n");
  auto a = std::async(std::launch::async, [] { return extract_text(kPng); });
  auto c = std::async(std::launch::async, [] { return extract_text(kPng); });
  auto ra = a.get(), rc = c.get();
  ASSERT_TRUE(ra) << ra.error();
  ASSERT_TRUE(rc) << rc.error();
  EXPECT_NE(ra->lines.at(0).text, rc->lines.at(0).text);
  EXPECT_EQ(b.temp_pictures(), 0u);
}

}  // namespace
}  // namespace ocr
