/*
 * Finds the newest complete release for one distribution kind and describes it as an UpdateInfo.
 * check_for_update gathers the source, request, cache path, rollout context and a sleeping wait
 * into a FeedCheck, and check_for_update_with works from that. It asks for the release list with
 * the cached ETag, sorts the candidates newest first and takes the first one whose packages and
 * digests are all there. A manifest is read last, and a release without a usable one is still
 * returned.
 */
#include "updater/feed.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/unicode_space.h"
#include "common/utf8.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "settings/settings_file.h"
#include "updater/build_config.h"
#include "updater/checksums.h"
#include "updater/version.h"

namespace updater {
namespace {

constexpr int kAttempts = 5;
// 32 MiB, the limit for both the release list from the server and the cache file on disk.
constexpr size_t kMaxFeedBytes = size_t{32} << 20;

// Gives 1, 3, 7 and 15 seconds for attempts 0 to 3; the loops do not wait after their fifth
// attempt.
std::chrono::seconds backoff(int attempt) { return std::chrono::seconds((2 << attempt) - 1); }

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
  return out + "]";
}

// A missing, unreadable or malformed cache comes back empty. The request then carries no ETag, and
// there is no older list to fall back on.
ReleaseCache read_cache(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  auto text = platform::read_file(*path, platform::ReadLimits{kMaxFeedBytes, std::chrono::seconds(10)});
  if (!text) return {};
  auto cache = read_release_cache(*text);
  return cache ? std::move(*cache) : ReleaseCache{};
}

// Failures are dropped on purpose of the return type: without a stored list the next check simply
// fetches the whole list again.
void write_cache(const std::optional<std::filesystem::path>& path, const ReleaseCache& cache) {
  if (!path) return;
  if (platform::create_dirs(path->parent_path())) return;
  (void)platform::write_file_atomic(*path, write_release_cache(cache), 0600);
}

// Any answer outside the success range is retried, a 404 too, so a list that is not there costs
// five requests and 26 seconds of waiting before the error comes back.
Result<std::string> download_checksums(const FeedCheck& check, const std::string& url) {
  std::string last;
  for (int n = 0; n < kAttempts; ++n) {
    const auto started = std::chrono::steady_clock::now();
    net::http::Response got = update_get(check.request, url);
    const bool answered = got.failure == net::http::Failure::None;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    if (answered && net::http::is_success(got.status)) {
      // A success is logged only when it needed a retry or took more than 3 seconds.
      if (n > 0 || ms > 3000) {
        spdlog::info("[网络] HTTP请求成功: url={} 耗时={}ms 重试={}/{}", url, ms, n, kAttempts - 1);
      }
      return std::move(got.body);
    }
    if (answered) got.error = "HTTP status " + net::http::status_text(got.status);
    spdlog::warn("[网络] HTTP请求失败: url={} 错误={} 耗时={}ms 重试={}/{}", url, got.error, ms, n, kAttempts - 1);
    last = got.error;
    if (n + 1 < kAttempts) check.wait(backoff(n));
  }
  return Error{last};
}

}  // namespace

// Asks for one page of 20 releases. No further page is requested, so older releases are not
// considered.
std::string FeedSource::feed_url() const {
  return "https://" + release_host + "/repos/" + owner + "/" + repo + "/releases?per_page=20";
}

// The start that a package URL must have before check_for_update_with accepts the release.
std::string FeedSource::download_prefix() const {
  return "https://" + web_host + "/" + owner + "/" + repo + "/releases/download/";
}

FeedSource build_feed_source() {
#if VANTRIX_UPDATER_TEST_OVERRIDES
  // End-to-end runs of a test build point the program at a local release server.
  if (const char* host = std::getenv("VANTRIX_TEST_RELEASE_HOST"); host && *host) return {host, host, "o", "r"};
#endif
  return {build_config::kReleaseHost, build_config::kReleaseWebHost, build_config::kReleaseOwner,
          build_config::kReleaseRepo};
}

// Version "1.2.3" as a prerelease tarball gives "Vantrix-1.2.3-beta-linux-x64.tar.gz". Assets are
// looked up by comparing whole names, so a change here must go together with the names used in the
// releases.
std::string package_asset_name(DistributionKind k, const std::string& version, bool prerelease) {
  const char* suffix = prerelease ? "-beta" : "";
  switch (k) {
    case DistributionKind::Deb: return fmt::format("Vantrix-{}{}-linux-x64.deb", version, suffix);
    case DistributionKind::Tarball: return fmt::format("Vantrix-{}{}-linux-x64.tar.gz", version, suffix);
    case DistributionKind::Portable: return fmt::format("Vantrix-{}{}-linux-x64-portable.tar.gz", version, suffix);
  }
  return {};
}

// Nothing when the data folder is unknown; the check then runs without reading or writing a cache.
std::optional<std::filesystem::path> release_cache_path() {
  auto dir = platform::data_dir();
  if (!dir) return std::nullopt;
  return *dir / kReleaseCacheFile;
}

// Refuses a Debian package, an unconfigured source and an unreadable running version before any
// request goes out. After that, an incomplete release is skipped in favour of an older one, while
// a failed fetch of a digest list ends the check.
Result<UpdateInfo> check_for_update_with(const FeedCheck& check, bool include_beta, DistributionKind kind) {
  spdlog::info("[更新] 检查更新：include_beta={}, kind={}（单缓存复用，beta 仅作过滤条件）", include_beta,
               kind_log_name(kind));
  if (kind == DistributionKind::Deb) return Error{kPackagedRefusal};
  if (!check.source.configured()) return Error{kNotConfigured};
  auto running = parse_version(kRunningVersion);
  if (!running) return Error{"当前版本无效: " + running.error()};

  ReleaseCache cache = read_cache(check.cache);
  std::vector<GhRelease> list;
  bool have_list = false;
  std::string last_error;
  bool last_unreachable = false;
  for (int n = 0; n < kAttempts && !have_list; ++n) {
    std::vector<std::pair<std::string, std::string>> headers = {{"Accept", "application/vnd.github+json"}};
    // With the tag of the cached list, an unchanged feed can answer 304 and the cached releases
    // are used.
    if (!cache.etag.empty()) headers.emplace_back("If-None-Match", cache.etag);
    net::http::Response got = update_get(check.request, check.source.feed_url(), headers, kMaxFeedBytes);
    // Reset on each attempt, so the last failure alone decides whether the cached list may stand
    // in.
    last_unreachable = false;
    if (got.failure != net::http::Failure::None) {
      last_error = got.error;
      last_unreachable = got.unreachable;
    } else if (got.status == 304) {
      list = cache.releases;
      have_list = true;
    } else if (net::http::is_success(got.status)) {
      auto parsed = read_release_list(got.body);
      // A success with a malformed body ends the check without a retry and leaves the cache file
      // as it was.
      if (!parsed) return Error{"解析 Release 列表失败: " + parsed.error()};
      // Copies the parsed list, so it has to come before the move on the next line.
      write_cache(check.cache, ReleaseCache{got.etag, *parsed});
      list = std::move(*parsed);
      have_list = true;
    } else {
      last_error = "GitHub API 返回 " + net::http::status_text(got.status);
    }
    if (!have_list && n + 1 < kAttempts) check.wait(backoff(n));
  }
  if (!have_list) {
    // An older list stands in only when the feed could not be reached at all; an answer that
    // refused us, or a failed certificate check, is reported.
    if (!last_unreachable || cache.releases.empty()) return Error{"请求 GitHub Releases 失败: " + last_error};
    list = cache.releases;
  }

  std::vector<Candidate> candidates = release_candidates(std::move(list), include_beta);
  // Order is by version, not by publication date; the stable sort keeps the order of the list for
  // equal versions.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return compare_versions(a.version, b.version) > 0; });

  // chosen points into candidates and package into that candidate's assets, so the vector must
  // stay unchanged until info is filled.
  const Candidate* chosen = nullptr;
  const GhAsset* package = nullptr;
  std::string checksum;
  std::string manifest_url;
  for (const Candidate& c : candidates) {
    const std::string v = version_text(c.version);
    // The packages of all three kinds and the digest list are required, whatever kind is asked
    // for. A release whose upload is still under way is thus passed over for everyone.
    const std::vector<std::string> expected = {
        package_asset_name(DistributionKind::Deb, v, c.release.prerelease),
        package_asset_name(DistributionKind::Tarball, v, c.release.prerelease),
        package_asset_name(DistributionKind::Portable, v, c.release.prerelease), kChecksumsAsset};
    auto find = [&](const std::string& name) -> const GhAsset* {
      for (const GhAsset& a : c.release.assets) if (a.name == name) return &a;
      return nullptr;
    };
    bool complete = true;
    for (const std::string& name : expected) complete = complete && find(name);
    if (!complete) {
      std::vector<std::string> actual;
      for (const GhAsset& a : c.release.assets) actual.push_back(a.name);
      spdlog::warn("[更新] 跳过不完整 Release {}：期望资产 {}，实际资产 {}", c.release.tag_name, quoted_list(expected),
                   quoted_list(actual));
      continue;
    }
    auto text = download_checksums(check, find(kChecksumsAsset)->browser_download_url);
    if (!text) return Error{"下载 checksums.txt 失败: " + text.error()};
    if (!utf8::is_valid(*text)) return Error{"读取校验和失败: 内容不是有效的 UTF-8"};
    const auto sums = parse_checksums(*text);
    // The first three names are the packages; the fourth is the digest list itself, which needs no
    // entry of its own.
    if (!sums.contains(expected[0]) || !sums.contains(expected[1]) || !sums.contains(expected[2])) {
      spdlog::debug("[更新] 跳过不完整 Release {}：checksums.txt 缺少资产哈希", c.release.tag_name);
      continue;
    }
    const GhAsset* mine = find(package_asset_name(kind, v, c.release.prerelease));
    // mine cannot be null, since the completeness test has already found this name among the
    // assets.
    if (!mine->browser_download_url.starts_with(check.source.download_prefix())) {
      spdlog::warn("[更新] 跳过 Release {}：资产 URL 不属于目标仓库", c.release.tag_name);
      continue;
    }
    chosen = &c;
    package = mine;
    // at cannot throw here: the name is one of the three just tested.
    checksum = sums.at(mine->name);
    if (const GhAsset* m = find(kManifestAsset)) manifest_url = m->browser_download_url;
    break;
  }
  if (!chosen) return Error{"没有找到资产与校验和完整的可用 Release"};

  const GhRelease& r = chosen->release;
  UpdateInfo info;
  // The record is filled even when the newest release is the running version or older; has_update
  // is then false, and start_download answers such a record with "completed".
  info.has_update = compare_versions(chosen->version, *running) > 0;
  info.current_version = version_text(*running);
  info.latest_version = version_text(chosen->version);
  info.release_name = r.name.empty() ? r.tag_name : r.name;
  info.release_notes = r.body;
  info.published_at = r.published_at;
  info.html_url = r.html_url;
  info.asset_name = package->name;
  info.asset_url = package->browser_download_url;
  info.asset_size = package->size;
  info.asset_sha256 = checksum;
  info.prerelease = r.prerelease;
  info.distribution_kind = std::string(kind_text(kind));
  for (const GhAsset& a : r.assets) if (a.name == kChecksumsAsset) info.checksums_url = a.browser_download_url;

  // The release is settled from here on: the manifest can add log lines, but a missing or unusable
  // one does not fail the check.
  if (manifest_url.empty()) {
    spdlog::debug("[更新] Release {} 无 {}（老版本正常），按既有流程处理", r.tag_name, kManifestAsset);
    return info;
  }
  auto manifest = read_update_manifest(check.request, manifest_url);
  if (!manifest) {
    spdlog::debug("[更新] Release {} 的 manifest 不可用，按既有流程处理", r.tag_name);
    return info;
  }
  // White space around the declared version is ignored, and a real difference is only logged: the
  // version from the tag stays in info.
  const std::string_view declared = unicode_space::trim(manifest->latest.version);
  if (!declared.empty() && declared != info.latest_version) {
    spdlog::warn("[更新] {} 声明版本 {} 与 tag {} 不一致，按 tag 为准", kManifestAsset, manifest->latest.version, r.tag_name);
  }
  if (!manifest->policy.minimum_supported_version.empty()) {
    spdlog::info("[更新] manifest 记录最低受支持版本 {}（仅记录，不阻断任何功能）", manifest->policy.minimum_supported_version);
  }
  rollout_covers(info, *manifest, *running, check.rollout);
  return info;
}

Result<UpdateInfo> check_for_update(bool include_beta, DistributionKind kind) {
  auto request = update_request(false);
  if (!request) return Error{request.error()};
  FeedCheck check{build_feed_source(), std::move(*request), release_cache_path(), current_rollout_context(),
                  [](std::chrono::seconds s) { std::this_thread::sleep_for(s); }};
  return check_for_update_with(check, include_beta, kind);
}

void stamp_last_check() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // A system clock set before 1970 gives a negative count, which would wrap to a huge unsigned
  // value, so 0 is stored instead.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  (void)settings::update_settings([&](settings::Settings& s) { s.update_last_check = secs > 0 ? uint64_t(secs) : 0; });
}

}  // namespace updater
