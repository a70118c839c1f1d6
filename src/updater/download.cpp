/*
 * Downloads a release package on a detached thread, checks it against its SHA-256 digest and tells
 * the pages how it went. start_download publishes the starting state, cancels the earlier token,
 * takes the next generation number and starts download_update, which waits for the files lock
 * before anything on disk is touched. There run keeps a cached package whose digest matches, or
 * lets one_attempt fill a ".part" file, checks it and renames it; the digest list and its
 * signature come last. The final state goes out through publish_if_current, so a run that was
 * overtaken ends without publishing one.
 */
#include "updater/download.h"

#include <openssl/evp.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "events/events.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "settings/settings_file.h"
#include "updater/installer.h"
#include "updater/package_path.h"
#include "updater/ready_notice.h"
#include "updater/update_request.h"
#include "updater/update_state.h"

namespace updater {
namespace fs = std::filesystem;
namespace {

constexpr int kAttempts = 5;
// Bytes between two progress reports, 1 MiB: a 50 MiB package raises about fifty events instead of
// one for each piece received.
constexpr uint64_t kReportEvery = 0x100000;
constexpr size_t kDigestBlock = 0x100000;

using Token = std::shared_ptr<std::atomic<bool>>;

// The run the pages see: a newer start takes over, and an older run that is still ending
// no longer publishes over it.
std::mutex g_run_lock;
// Notified when a download thread ends; wait_for_downloads_for_tests sleeps on it.
std::condition_variable g_run_cv;
Token g_current;
// Raised by one at each start, under g_run_lock. A run that holds a lower number has been
// overtaken.
uint64_t g_generation = 0;
// Counted up before the thread exists and down as the thread's last step, so zero means that no
// run is pending or still publishing.
int g_running = 0;
// Held by a run for as long as it touches the package files: one writer at a time.
std::mutex g_files_lock;

// Guards g_env. A run copies the environment when its thread begins, so a later change reaches
// later runs and not the one under way.
std::mutex g_env_lock;
DownloadEnv g_env;

// Byte count and time of the previous report. Speed is measured between two reports, not as an
// average over the whole download.
struct ProgressSample {
  std::mutex lock;
  std::optional<std::pair<uint64_t, std::chrono::steady_clock::time_point>> last;
};
ProgressSample& sample() {
  static ProgressSample s;
  return s;
}

bool is_current(uint64_t generation) {
  std::lock_guard lock(g_run_lock);
  return generation == g_generation;
}

void publish_if_current(uint64_t generation, const UpdateState& s) {
  if (is_current(generation)) publish_update_state(s);
}

// A digest list may use upper-case hexadecimal while file_sha256_hex writes lower case. Only ASCII
// letters are folded, so the locale plays no part, and an empty expected digest fails on its
// length.
bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Speed comes from the step since the last sample: 1 MiB more after 0.5 s gives 2097152 bytes per
// second, and with 10 MiB left an estimate of 5 s. The first report has no earlier sample, so its
// speed and estimate are 0.
void emit_download_progress(uint64_t received, uint64_t total) {
  double speed = 0;
  {
    std::lock_guard lock(sample().lock);
    const auto now = std::chrono::steady_clock::now();
    if (sample().last) {
      const double elapsed = std::max(0.0, std::chrono::duration<double>(now - sample().last->second).count());
      // A restart from the first byte makes received smaller than the last sample; the unsigned
      // difference would wrap to a huge number, so it counts as 0.
      const uint64_t delta = received > sample().last->first ? received - sample().last->first : 0;
      if (elapsed > 0.1) speed = double(delta) / elapsed;
    }
    sample().last = {received, now};
  }
  uint64_t eta = 0;
  if (total > received && speed > 0) {
    const double e = double(total - received) / speed;
    // 1.8e19 lies just under 2^64, about 1.845e19. Converting a larger double to uint64_t is
    // undefined, so such an estimate is pinned to the maximum.
    eta = e >= 1.8e19 ? UINT64_MAX : uint64_t(e);
  }
  const UpdateState copy = set_download_counts(received, total);
  events::emit_all("update_download_progress", {{"received", received},
                                                {"total", total},
                                                {"speed_bytes_per_sec", speed},
                                                {"eta_seconds", eta}});
  emit_state_changed(copy);
}

// A wait between attempts that a cancel ends early: a cancelled run gives way to the next
// start at once instead of holding the package files through its back-off.
void wait_or_cancel(std::chrono::seconds d, const Token& cancel) {
  const auto until = std::chrono::steady_clock::now() + d;
  // The token is looked at about every 50 ms, and the steady clock keeps a change of the system
  // time from stretching the wait.
  while (!*cancel && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Result<fs::path> updates_dir(const DownloadEnv& env) {
  if (!env.updates_dir.empty()) return env.updates_dir;
  auto data = platform::data_dir();
  if (!data) return Error{fmt::format("无法确定更新缓存目录: {}", data.error())};
  return *data / kUpdatesFolder;
}

// A missing or unreadable file counts as 0 bytes, which makes one_attempt begin at the first byte.
uint64_t file_length(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : uint64_t(n);
}

// Fetches the digest list and its signature beside the package; a missing signature is no
// failure of the download, only of the install that needs it.
void fetch_signed_checksums(const net::http::Request& base, const UpdateInfo& info, const fs::path& package) {
  if (info.checksums_url.empty()) return;
  const std::string list_name = fs::path(info.checksums_url).filename().string();
  for (const std::string& suffix : {std::string(), std::string(kSignatureSuffix)}) {
    const fs::path target = suffix.empty() ? signed_list_path(package) : signature_path(package);
    std::error_code ec;
    // The old copy goes before the request, so when the fetch fails no list or signature of an
    // earlier run is left beside the package.
    fs::remove(target, ec);
    const net::http::Response got = update_get(base, info.checksums_url + suffix, {}, size_t{1} << 20);
    const bool answered = got.failure == net::http::Failure::None;
    if (!answered || !net::http::is_success(got.status)) {
      spdlog::warn("[更新] 获取 {}{} 失败: {}", list_name, suffix,
                   answered ? net::http::status_text(got.status) : got.error);
      continue;
    }
    if (auto err = platform::write_file_atomic(target, got.body, 0600)) {
      spdlog::warn("[更新] 保存 {}{} 失败: {}", list_name, suffix, *err);
    }
  }
}

struct Attempt {
  std::optional<std::string> error;  // nothing: the body is complete in the ".part" file
};

// One exchange that appends to, or rewrites, the ".part" file. The callbacks report a reason to
// end through stop, and once the exchange is over that reason takes precedence over the error of
// the transport.
Attempt one_attempt(const net::http::Request& base, const UpdateInfo& info, const fs::path& part,
                    const Token& cancel) {
  uint64_t partial = file_length(part);
  // More bytes than the release has cannot be its start (a server sent too much once). Kept,
  // they would ask for a range past the end on every attempt, and that version could never
  // come; the next answer writes the file from its first byte.
  if (info.asset_size != 0 && partial > info.asset_size) partial = 0;
  net::http::Request request = base;
  request.url = info.asset_url;
  request.range_start = partial;
  std::FILE* file = nullptr;
  uint64_t received = 0, last_report = 0;
  bool complete_already = false;
  // The first reason the run stopped itself: its own error text, or the cancel.
  std::optional<std::string> stopped;
  // Returns true to carry on. The first reason is kept: when a write error has stopped the run, a
  // cancel that follows does not replace its text.
  auto stop = [&](Status why) {
    if (why && !stopped) stopped = std::move(why);
    return !stopped;
  };
  auto on_status = [&](long status) -> Status {
    // The part file is already whole: with 5000 of 5000 bytes the range starts past the last byte
    // and the server answers 416. The returned text merely ends the exchange; complete_already
    // turns it into success, and the digest check in run still follows.
    if (status == 416 && partial > 0 && info.asset_size != 0 && partial == info.asset_size) {
      complete_already = true;
      return std::string("416");
    }
    if (!net::http::is_success(status)) return fmt::format("下载响应错误: {}", net::http::status_text(status));
    // 206 means the server honours the range, so the file is opened without truncation and written
    // from its end.
    if (status == 206 && partial > 0) {
      file = std::fopen(part.c_str(), "r+be");
      if (!file) return fmt::format("创建更新临时文件失败: {}", platform::errno_text(errno));
      if (std::fseek(file, 0, SEEK_END) != 0) return fmt::format("定位临时文件失败: {}", platform::errno_text(errno));
      received = partial;
    } else {
      // Any other success, such as 200, carries the package from its first byte even though a
      // range was asked for. Appending it would repeat the start, so the file is emptied.
      file = std::fopen(part.c_str(), "wbe");
      if (!file) return fmt::format("创建更新临时文件失败: {}", platform::errno_text(errno));
      received = 0;
    }
    last_report = received;
    // After a resume at 3 MiB the sample starts at 3 MiB, so bytes from an earlier run are not
    // taken for speed.
    emit_download_progress(received, info.asset_size);
    return std::nullopt;
  };
  auto on_data = [&](std::string_view piece) -> Status {
    // Checked before the write. What has been written stays in the ".part" file, and the next run
    // resumes from there.
    if (*cancel) return std::string(kPausedText);
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      return fmt::format("写入下载文件失败: {}", platform::errno_text(errno));
    }
    received += piece.size();
    if (received == info.asset_size || received - last_report >= kReportEvery) {
      last_report = received;
      emit_download_progress(received, info.asset_size);
    }
    return std::nullopt;
  };
  net::http::Receiver receiver;
  receiver.on_status = [&](long status) { return stop(on_status(status)); };
  receiver.on_piece = [&](std::string_view piece, std::uint64_t) { return stop(on_data(piece)); };
  // Asked while the exchange waits too, so a stalled server does not hold a cancel.
  receiver.cancelled = [&] { return *cancel && !stop(std::string(kPausedText)); };
  const net::http::Response got = net::http::get(request, receiver);
  const bool failed = got.failure != net::http::Failure::None;
  Attempt out;
  // fclose flushes the last buffered bytes, so a full disk may show up only here. It stands before
  // the other tests in the condition so that an open file is closed whatever the outcome.
  if (file && std::fclose(file) != 0 && !stopped && !failed) {
    out.error = fmt::format("写入下载文件失败: {}", platform::errno_text(errno));
    return out;
  }
  // Must come before the test of stopped, because the 416 case has recorded a reason there too.
  if (complete_already) return out;
  if (stopped) {
    out.error = *stopped;
  } else if (failed) {
    out.error = got.status != 0 ? fmt::format("下载中断: {}", got.error) : fmt::format("下载请求失败: {}", got.error);
  } else if (info.asset_size != 0 && received != info.asset_size) {
    out.error = fmt::format("下载大小不完整：期望 {}，实际 {}", info.asset_size, received);
  }
  return out;
}

// The token decides the phase, not the error text: whatever error follows a cancel, the pages see
// "paused" and not "failed".
UpdateState ended(const UpdateInfo& info, const std::string& error, const Token& cancel) {
  UpdateState s;
  s.phase = *cancel ? phase::kPaused : phase::kFailed;
  s.info = info;
  s.error = error;
  return s;
}

// The run after its files are ours; answers the final record.
UpdateState run(const UpdateInfo& info, const Token& cancel, const DownloadEnv& env) {
  auto dir = updates_dir(env);
  if (!dir) return ended(info, dir.error(), cancel);
  auto final_path = package_cache_path(*dir, info.latest_version, info.asset_name);
  if (!final_path) return ended(info, final_path.error(), cancel);
  if (auto err = platform::create_dirs(final_path->parent_path())) {
    return ended(info, fmt::format("创建更新目录失败: {}", *err), cancel);
  }
  const fs::path part = final_path->string() + ".part";

  // A request that could not be built is no error yet, since a cached package needs none. Only the
  // download branch below returns it.
  Result<net::http::Request> base = env.request ? Result<net::http::Request>(*env.request) : update_request(true);
  bool reuse = false;
  std::error_code ec;
  if (fs::exists(*final_path, ec)) {
    // The cheap size comparison spares hashing a file that cannot match. A size of 0 means
    // unknown, and then the digest alone decides.
    if (info.asset_size == 0 || file_length(*final_path) == info.asset_size) {
      auto digest = file_sha256_hex(*final_path);
      if (!digest) return ended(info, digest.error(), cancel);
      reuse = equal_ignoring_case(*digest, info.asset_sha256);
    }
  }
  if (!reuse) {
    if (!base) return ended(info, base.error(), cancel);
    std::string last;
    bool got_body = false;
    for (int n = 0; n < kAttempts && !got_body; ++n) {
      Attempt a = one_attempt(*base, info, part, cancel);
      if (!a.error) {
        got_body = true;
        break;
      }
      last = *a.error;
      if (*cancel) return ended(info, last, cancel);
      if (n + 1 < kAttempts) {
        // The pauses are 1, 3, 7 and 15 seconds for n from 0 to 3; nothing is waited for after the
        // fifth attempt.
        const std::chrono::seconds pause((2 << n) - 1);
        if (env.wait) env.wait(pause);
        else wait_or_cancel(pause, cancel);
      }
    }
    if (!got_body) return ended(info, fmt::format("下载失败（已重试 {} 次）: {}", kAttempts, last), cancel);
    auto digest = file_sha256_hex(part);
    if (!digest) return ended(info, digest.error(), cancel);
    if (!equal_ignoring_case(*digest, info.asset_sha256)) {
      // A part file of full length with wrong content would be answered with 416 and fail the same
      // check on the next run, so it is deleted to force a fresh download.
      fs::remove(part, ec);
      spdlog::error("[更新] 安装包SHA256校验失败: 文件={} 预期={} 实际={} 版本={}", part.string(), info.asset_sha256,
                    *digest, info.latest_version);
      return ended(info, fmt::format("更新包 SHA-256 不匹配：期望 {}，实际 {}", info.asset_sha256, *digest), cancel);
    }
    fs::remove(*final_path, ec);
    // The package gets its final name only after its digest matched. Each call sets ec anew, so
    // the test below sees the rename alone.
    fs::rename(part, *final_path, ec);
    if (ec) return ended(info, fmt::format("保存更新包失败: {}", ec.message()), cancel);
  }
  // Runs for a reused package as well, and its failures do not change the result.
  if (base) fetch_signed_checksums(*base, info, *final_path);
  UpdateState ready;
  ready.phase = phase::kReady;
  ready.info = info;
  ready.received = info.asset_size;
  ready.total = info.asset_size;
  ready.local_path = final_path->string();
  return ready;
}

void download_update(UpdateInfo info, Token cancel, uint64_t generation) {
  DownloadEnv env;
  {
    std::lock_guard lock(g_env_lock);
    env = g_env;
  }
  UpdateState last;
  {
    std::lock_guard files(g_files_lock);
    // A run cancelled while it waited for the files lock ends here without touching the disk.
    last = *cancel ? ended(info, kPausedText, cancel) : run(info, cancel, env);
  }
  publish_if_current(generation, last);
  if (last.phase == phase::kReady && is_current(generation)) {
    events::emit_all("update_ready", info.latest_version);
    if (!settings::load_settings().update_silent_install) show_update_available(info.latest_version);
  }
  // Last step of the thread: whoever waits for zero running downloads finds the final state
  // already published.
  std::lock_guard lock(g_run_lock);
  --g_running;
  g_run_cv.notify_all();
}

}  // namespace

Result<std::string> file_sha256_hex(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{fmt::format("读取下载文件失败: {}", platform::errno_text(errno))};
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return Error{"计算 SHA-256 失败: EVP"};
  std::vector<char> buf(kDigestBlock);
  while (in) {
    in.read(buf.data(), std::streamsize(buf.size()));
    if (in.bad()) return Error{fmt::format("计算 SHA-256 失败: {}", platform::errno_text(errno))};
    // The last read usually ends short and sets the fail bit, yet its gcount bytes still belong to
    // the digest.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf.data(), size_t(in.gcount()));
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), md, &len);
  std::string hex;
  for (unsigned i = 0; i < len; ++i) hex += fmt::format("{:02x}", md[i]);
  return hex;
}

void start_download(const UpdateInfo& info) {
  if (!info.has_update) {
    UpdateState s;
    s.phase = phase::kCompleted;
    s.info = info;
    publish_update_state(s);
    return;
  }
  // Only a version that is ready or downloading is left alone; after a pause or a failure the same
  // version starts again.
  const UpdateState now = update_state_snapshot();
  if ((now.phase == phase::kReady || now.phase == phase::kDownloading) && now.info &&
      now.info->latest_version == info.latest_version) {
    return;
  }
  UpdateState s;
  s.phase = phase::kDownloading;
  s.info = info;
  s.total = info.asset_size;
  // Published before the thread starts, so that this state cannot overwrite the final one of a run
  // that ends quickly.
  publish_update_state(s);
  // Speed is measured within one download, never against the end of an earlier one.
  {
    std::lock_guard lock(sample().lock);
    sample().last.reset();
  }
  Token token = std::make_shared<std::atomic<bool>>(false);
  uint64_t generation = 0;
  {
    // Token, generation and count change under one lock, so a cancel or is_current sees either the
    // earlier run or the new one, not a mixture.
    std::lock_guard lock(g_run_lock);
    if (g_current) *g_current = true;  // an earlier run gives way
    g_current = token;
    generation = ++g_generation;
    ++g_running;
  }
  std::thread(download_update, info, token, generation).detach();
}

// Only sets the flag; the thread notices it and publishes the paused state itself.
void cancel_current_download() {
  std::lock_guard lock(g_run_lock);
  if (g_current) *g_current = true;
}

void set_download_env_for_tests(DownloadEnv env) {
  std::lock_guard lock(g_env_lock);
  g_env = std::move(env);
}

void wait_for_downloads_for_tests() {
  std::unique_lock lock(g_run_lock);
  g_run_cv.wait(lock, [] { return g_running == 0; });
}

}  // namespace updater
