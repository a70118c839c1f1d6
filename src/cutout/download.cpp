#include "cutout/download.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "events/events.h"
#include "net/http.h"
#include "platform/locale.h"
#include "tasks/await_blocking.h"
#include "tasks/tasks.h"
#include "telemetry_vps/events.h"

namespace cutout {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kProgressStep = 2 * 1024 * 1024;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool same_digest(const std::string& a, const std::string& b) { return a.size() == b.size() && lower(a) == lower(b); }

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// The ids being downloaded; an id leaves when its work ends, however it ends.
std::mutex g_downloading_mu;
std::set<std::string> g_downloading;

struct DownloadingMark {
  std::string id;
  ~DownloadingMark() {
    std::lock_guard lock(g_downloading_mu);
    g_downloading.erase(id);
    spdlog::info("[抠图] 模型 {} 下载完成，释放下载锁", id);
  }
};

// One transfer into the partial file, with its progress events.
struct Transfer {
  std::string model;
  FILE* file = nullptr;
  uint64_t received = 0;
  uint64_t last_event = 0;
  std::string write_error;

  bool take(std::string_view piece, uint64_t total) {
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      write_error = std::strerror(errno);
      return false;
    }
    received += piece.size();
    if (received == total || received - last_event >= kProgressStep) {
      last_event = received;
      events::emit_all(kProgressEvent, {{"model", model}, {"received", received}, {"total", total}});
    }
    return true;
  }
};

// Fetches `url` into `part`; the error text is the step's own.
Status fetch(const std::string& model, const std::string& url, const fs::path& part, const DownloadLimits& limits) {
  FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return fmt::format("创建临时文件失败: {}", std::strerror(errno));
  Transfer t;
  t.model = model;
  t.file = file;
  net::http::Request request;
  request.url = url;
  request.timeout = std::chrono::seconds(0);
  request.connect_timeout = limits.connect;
  request.stall_timeout = limits.stall;
  request.follow_redirects = true;
  // The file is accepted by its digest alone, whatever carried it.
  request.allow_http = true;
  request.fail_on_error_status = true;
  net::http::Receiver receiver;
  receiver.on_piece = [&t](std::string_view piece, uint64_t total) { return t.take(piece, total); };
  // The program's exit ends a transfer instead of waiting for a large file.
  receiver.cancelled = [] { return tasks::background_stopping(); };
  const net::http::Response out = net::http::get(request, receiver);
  const bool closed = std::fclose(file) == 0;
  using net::http::Failure;
  if (!t.write_error.empty()) return "写入文件失败: " + t.write_error;
  if (out.failure == Failure::Setup) return "创建 HTTP 客户端失败: " + out.error;
  if (out.failure == Failure::Status) return "下载响应错误: " + out.error_reason;
  if (out.failure != Failure::None) return (out.status > 0 ? "下载读取失败: " : "请求模型下载失败: ") + out.error_reason;
  if (!closed) return fmt::format("写入文件失败: {}", std::strerror(errno));
  return kOk;
}

std::string fail_reason(const std::string& error) {
  const std::string e = lower(error);
  auto has = [&e](std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&e](const char* w) { return e.find(w) != std::string::npos; });
  };
  if (has({"md5", "校验", "checksum"})) return "checksum";
  if (has({"disk", "space", "磁盘", "空间不足", "no space"})) return "disk_full";
  if (has({"network", "timeout", "connect", "网络", "超时", "连接", "dns", "unreachable"})) return "network";
  return "other";
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

}  // namespace

Result<std::string> file_md5_hex(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{fmt::format("读取文件失败: {}", std::strerror(errno))};
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), std::streamsize(buffer.size()));
    EVP_DigestUpdate(ctx.get(), buffer.data(), size_t(in.gcount()));
  }
  if (in.bad()) return Error{"读取文件失败: 读取中断"};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

std::vector<std::string> download_sources(const std::string& url, const std::string& locale) {
  const std::string region = lower(locale);
  const bool mainland = region.rfind("zh-cn", 0) == 0 || region.find("china") != std::string::npos;
  if (!mainland) return {url};
  const std::string code = std::string("https://") + VANTRIX_MODEL_CODE_HOST;
  const std::string hub = std::string("https://") + VANTRIX_MODEL_HUB_HOST;
  std::string mirror;
  if (url.find(VANTRIX_MODEL_CODE_HOST) != std::string::npos) {
    mirror = replace_all(url, code, VANTRIX_MODEL_PROXY_BASE + code);
  } else if (url.find(VANTRIX_MODEL_HUB_HOST) != std::string::npos) {
    mirror = replace_all(url, hub, std::string("https://") + VANTRIX_MODEL_HUB_MIRROR_HOST);
  }
  if (mirror.empty() || mirror == url) return {url};
  spdlog::info("[抠图] 检测到中国大陆区域，优先使用镜像: {}", mirror);
  return {mirror, url};
}

Status download_model(const CatalogueEntry& entry, const DownloadLimits& limits) {
  const auto start = Clock::now();
  auto found = model_path(entry);
  if (!found) return found.error();
  auto own_dir = models_dir();
  if (!own_dir) return own_dir.error();
  fs::path target = *found;
  std::error_code ec;
  if (fs::exists(target, ec)) {
    auto digest = file_md5_hex(target);
    if (digest && same_digest(*digest, entry.md5)) {
      spdlog::info("[抠图] 模型 {} 已存在且校验通过，跳过下载", entry.id);
      return kOk;
    }
    spdlog::warn("[抠图] 模型 {} 文件损坏，删除重新下载", entry.id);
    if (target.parent_path() == *own_dir) {
      remove_quietly(target);
    } else {
      // A copy among the program's resources is not the user's to lose: the download goes to
      // the models folder, whose copy is looked for first.
      target = *own_dir / entry.file;
    }
  }
  fs::path part = target;
  part.replace_extension("part");
  std::string last_error;
  const auto sources = download_sources(entry.url, platform::user_locale_name());
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& url = sources[i];
    if (i == 0) spdlog::info("[抠图] 开始下载模型 {} from {}", entry.id, url);
    else spdlog::warn("[抠图] 主地址下载失败，尝试备用地址 {}: {}", i, url);
    if (Status failed = fetch(entry.id, url, part, limits)) {
      spdlog::error("[抠图] 从 {} 下载失败: {}", url, *failed);
      remove_quietly(part);
      last_error = *failed;
      continue;
    }
    auto digest = file_md5_hex(part);
    if (!digest) {
      spdlog::error("[抠图] MD5 校验失败: {}", digest.error());
      remove_quietly(part);
      last_error = digest.error();
      continue;
    }
    if (!same_digest(*digest, entry.md5)) {
      last_error = fmt::format("模型校验失败：MD5 不匹配（期望 {}，实际 {}）", entry.md5, *digest);
      spdlog::error("[抠图] {}", last_error);
      remove_quietly(part);
      continue;
    }
    const uintmax_t size = fs::file_size(part, ec);
    fs::rename(part, target, ec);
    if (ec) return "保存模型失败: " + ec.message();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    const double mib = std::round(double(size) / 1048576.0 * 10.0) / 10.0;
    spdlog::info("[抠图] 模型 {} 下载完成并校验通过，耗时 {}ms，大小 {:.1f}MB", entry.id, ms, mib);
    telemetry_vps::record_event("model_download", {{"model", entry.id}, {"result", "success"}, {"duration_ms", ms}, {"size_mb", mib}});
    return kOk;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  spdlog::error("[抠图] 模型 {} 下载失败，耗时 {}ms，原因: {} ({})", entry.id, ms, fail_reason(last_error), last_error);
  telemetry_vps::record_event("model_download", {{"model", entry.id}, {"result", "fail"}, {"duration_ms", ms}, {"size_mb", 0}, {"fail_reason", fail_reason(last_error)}});
  return "所有下载源均失败，最后错误: " + last_error;
}

Status download_and_select(const CatalogueEntry& entry, const DownloadLimits& limits) {
  {
    std::lock_guard lock(g_downloading_mu);
    if (g_downloading.count(entry.id)) {
      spdlog::warn("[抠图] 模型 {} 正在下载中，拒绝重复请求", entry.id);
      return fmt::format("模型 {} 正在下载中，请稍候", entry.label);
    }
    g_downloading.insert(entry.id);
    spdlog::info("[抠图] 开始下载模型 {}", entry.id);
  }
  Result<Status> outcome = Error{""};
  {
    DownloadingMark mark{entry.id};
    outcome = tasks::await_blocking<Status>([entry, limits] { return download_model(entry, limits); });
  }
  if (!outcome) return "下载任务异常: " + outcome.error();
  if (*outcome) return *outcome;
  return set_model(entry.id);
}

}  // namespace cutout
