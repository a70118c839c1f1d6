/*
 * Checks the startup banner twice: once from fixed facts, where each row's text and order can be
 * compared exactly, and once from facts gathered on the running machine. The fixed facts come from
 * one sample function, and a test that needs a gap copies the sample and empties fields before
 * building the lines.
 */
#include <gtest/gtest.h>

#include "logging/banner.h"

using logging::BannerFacts;

namespace {

BannerFacts sample() {
  BannerFacts f;
  f.version = "7.5.0";
  f.build_time = "2026-09-12 00:18:04";
  f.executable = "/opt/vantrix/vantrix";
  f.working_dir = "/home/ann";
  f.os = "linux";
  f.arch = "x86_64";
  f.elevated = false;
  f.log_dir = "/home/ann/.local/share/com.vantrix.app/logs";
  f.cpu = {"AMD Ryzen 7 5800X", 8, 16};
  f.memory_bytes = 3ull * 1024 * 1024 * 1024 / 2;  // 1.5 GiB: rounds away from zero
  // One GPU for each row shape: memory with driver, neither, and memory alone. A size of 0 or an
  // empty driver is left out of the row.
  f.gpus = std::vector<platform::GpuInfo>{{"Radeon RX 6800", 16368, "amdgpu 6.1"}, {"UHD 630", 0, ""}, {"Quadro", 4096, ""}};
  f.monitors = {2, "1920x1080,2560x1440", "100,150"};
  // The empty middle field must not leave a double space: the row reads "LENOVO ThinkPad".
  f.machine = {"LENOVO", "", "ThinkPad"};
  f.os_version = {"Debian GNU/Linux", "12", "6.1.0-18-amd64"};
  return f;
}

}  // namespace

TEST(Banner, LinesInOrder) {
  std::vector<std::string> want = {
      "================ Vantrix 启动 ================",
      "版本: 7.5.0  构建时间: 2026-09-12 00:18:04",
      "可执行/安装路径: /opt/vantrix/vantrix",
      "工作目录: /home/ann",
      "平台: linux/x86_64",
      "管理员(提权)运行: false",
      "日志目录: /home/ann/.local/share/com.vantrix.app/logs (保留最近 15 天)",
      "---------------- 硬件信息 ----------------",
      "CPU: AMD Ryzen 7 5800X (8核 16线程)",
      "内存: 2 GB",
      "GPU: Radeon RX 6800 (16368 MB, 驱动 amdgpu 6.1)",
      "GPU: UHD 630",
      "GPU: Quadro (4096 MB)",
      "显示器: 2 屏 1920x1080,2560x1440 (缩放 100,150)",
      "机型: LENOVO ThinkPad",
      "系统: Debian GNU/Linux 12 (build 6.1.0-18-amd64)",
      "=============================================",
  };
  EXPECT_EQ(logging::banner_lines(sample()), want);
}

TEST(Banner, MissingFactsLeaveRowsOut) {
  BannerFacts f = sample();
  f.gpus.reset();
  f.machine = {};
  auto lines = logging::banner_lines(f);
  for (const auto& l : lines) {
    // Searching backwards from position 0 can match only there, so this is a test for a prefix.
    EXPECT_EQ(l.rfind("GPU:", 0), std::string::npos) << l;
    EXPECT_EQ(l.rfind("机型:", 0), std::string::npos) << l;
  }
  // The full banner has 17 rows; three GPU rows and one machine row fall away.
  EXPECT_EQ(lines.size(), 13u);
}

TEST(Banner, GatheredFactsAreFilledIn) {
  BannerFacts f = logging::gather_banner_facts("/somewhere/logs", {"7.5.0", "2026-05-04 03:02:01", true});
  EXPECT_EQ(f.version, "7.5.0");
  EXPECT_EQ(f.build_time, "2026-05-04 03:02:01");
  EXPECT_TRUE(f.elevated);
  EXPECT_EQ(f.os, "linux");
  // Values that depend on the host are checked only for being present.
  EXPECT_FALSE(f.arch.empty());
  EXPECT_NE(f.executable, "<unknown>");
  EXPECT_EQ(f.log_dir, "/somewhere/logs");
  EXPECT_GT(f.cpu.threads, 0u);
  EXPECT_GT(f.memory_bytes, 0u);
}
