/*
 * Produces the start banner in two steps: one function reads the facts from the process and the
 * machine into a plain struct, the other turns that struct into text lines without asking the
 * system anything. A fact that could not be read travels as a placeholder, a zero or an empty
 * value, and the formatting step decides whether to print it or leave it out.
 */
#include "logging/banner.h"

#include <cmath>

#include <spdlog/fmt/fmt.h>

#include "platform/folders.h"

namespace fs = std::filesystem;

namespace logging {

BannerFacts gather_banner_facts(const fs::path& log_dir, const ProgramIdentity& program) {
  BannerFacts f;
  f.version = program.version;
  f.build_time = program.build_time;
  fs::path exe = platform::executable_path();
  f.executable = exe.empty() ? "<unknown>" : exe.string();
  // The error-code overload does not throw for an unreadable working directory, such as a deleted
  // one, so the banner still comes out with "<unknown>".
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  f.working_dir = ec ? "<unknown>" : cwd.string();
  f.os = platform::os_name();
  f.arch = platform::architecture();
  f.elevated = program.elevated;
  f.log_dir = log_dir.string();
  f.cpu = platform::cpu_summary();
  f.memory_bytes = platform::total_memory_bytes();
  f.gpus = platform::gpu_list();
  f.monitors = platform::monitor_summary();
  f.machine = platform::machine_model();
  f.os_version = platform::os_version();
  return f;
}

std::vector<std::string> banner_lines(const BannerFacts& f) {
  std::vector<std::string> out;
  out.push_back("================ Vantrix 启动 ================");
  out.push_back(fmt::format("版本: {}  构建时间: {}", f.version, f.build_time));
  out.push_back(fmt::format("可执行/安装路径: {}", f.executable));
  out.push_back(fmt::format("工作目录: {}", f.working_dir));
  out.push_back(fmt::format("平台: {}/{}", f.os, f.arch));
  out.push_back(fmt::format("管理员(提权)运行: {}", f.elevated ? "true" : "false"));
  out.push_back(fmt::format("日志目录: {} (保留最近 {} 天)", f.log_dir, kRetentionDays));
  out.push_back("---------------- 硬件信息 ----------------");

  out.push_back(fmt::format("CPU: {} ({}核 {}线程)", f.cpu.brand, f.cpu.cores, f.cpu.threads));
  // Binary gigabytes, rounded to the nearest whole: 16,700,000,000 bytes is about 15.55 and prints
  // as 16.
  const double gib = static_cast<double>(f.memory_bytes) / (1024.0 * 1024.0 * 1024.0);
  out.push_back(fmt::format("内存: {} GB", std::llround(gib)));
  // No GPU line appears when the list is absent or empty.
  if (f.gpus) {
    for (const auto& gpu : *f.gpus) {
      std::vector<std::string> parts;
      // Zero memory and an empty driver version count as unknown and are left out; with neither
      // known, the name stands without parentheses.
      if (gpu.vram_mb != 0) parts.push_back(fmt::format("{} MB", gpu.vram_mb));
      if (!gpu.driver_version.empty()) parts.push_back(fmt::format("驱动 {}", gpu.driver_version));
      std::string value = parts.empty() ? gpu.name : fmt::format("{} ({})", gpu.name, fmt::join(parts, ", "));
      out.push_back(fmt::format("GPU: {}", value));
    }
  }
  out.push_back(fmt::format("显示器: {} 屏 {} (缩放 {})", f.monitors.count, f.monitors.resolutions, f.monitors.scales));
  std::vector<std::string> model;
  // Empty parts are skipped so that the joined text has no doubled spaces; with all three empty
  // the line is dropped.
  for (const auto* s : {&f.machine.manufacturer, &f.machine.product_name, &f.machine.family}) {
    if (!s->empty()) model.push_back(*s);
  }
  if (!model.empty()) out.push_back(fmt::format("机型: {}", fmt::join(model, " ")));
  out.push_back(fmt::format("系统: {} {} (build {})", f.os_version.product_name, f.os_version.display_version,
                            f.os_version.build));
  out.push_back(std::string(45, '='));
  return out;
}

}  // namespace logging
