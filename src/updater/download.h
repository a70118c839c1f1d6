#pragma once
// The package download: into "<local data>/updates/<version>/", resumed from its ".part"
// file, retried with growing waits, checked against its SHA-256 digest, with progress for
// the pages. One download writes the package files at a time; each has its own cancel token.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "net/http.h"
#include "updater/update_info.h"

namespace updater {

inline constexpr const char* kPausedText = "下载已暂停";
// The signed digest list is kept beside the package it vouches for.
inline constexpr const char* kSignatureSuffix = ".sig";

// 64 lower-case hexadecimal digits, or "读取下载文件失败: {}" / "计算 SHA-256 失败: {}".
Result<std::string> file_sha256_hex(const std::filesystem::path& file);

// Publishes the starting state and starts the download thread (or "completed" for an info
// without an update; nothing when this version already downloads or is ready).
void start_download(const UpdateInfo& info);

// Stops the download under way, if any: its token is set, so it ends with "paused".
void cancel_current_download();

// What one run uses from outside; the program's own by default.
struct DownloadEnv {
  std::filesystem::path updates_dir;             // empty: "<local data>/updates"
  std::optional<net::http::Request> request;     // without a URL; nothing: from the settings
  std::function<void(std::chrono::seconds)> wait;  // between attempts; nothing: a sleep the cancel ends
};
void set_download_env_for_tests(DownloadEnv env);

// Waits until no download thread runs (tests).
void wait_for_downloads_for_tests();

}  // namespace updater
