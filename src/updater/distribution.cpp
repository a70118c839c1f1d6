/*
 * Works out how this copy of the program was installed, and saves that answer for later runs.
 * Detection asks in a fixed order: the package manager, a marker file beside the program, the
 * saved record, then the folder layout. Answers from the marker and the layout are written to the
 * record, which counts only while the program path in it still matches. Both JSON files are read
 * strictly, and a missing, malformed or ambiguous one is treated as no answer, so detection moves
 * on to the next source.
 */
#include "updater/distribution.h"

#include <mutex>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/file_browser.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "platform/package_install.h"
#include "settings/json_reader.h"
#include "updater/build_config.h"

namespace updater {
namespace fs = std::filesystem;
namespace {

using settings::json::Node;

// Returns the last match and counts all of them, so callers can reject a key given twice. With no
// match it returns null and a count of 0.
const Node* member(const Node& obj, std::string_view key, int& count) {
  const Node* found = nullptr;
  count = 0;
  for (const auto& [k, v] : obj.members) {
    if (k == key) {
      found = &v;
      ++count;
    }
  }
  return found;
}

// A required string member given exactly once; nothing otherwise.
std::optional<std::string> only_text(const Node& obj, std::string_view key) {
  int count = 0;
  const Node* v = member(obj, key, count);
  // The count is tested first; it guarantees that `v` is not null when its kind is read.
  if (count != 1 || v->kind != Node::Kind::String) return std::nullopt;
  return v->text;
}

// canonical() fails on a path that does not exist; the path is then used as given.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::canonical(p, ec);
  return ec ? p : r;
}

std::optional<DistributionKind> read_record_for(const fs::path& record, const fs::path& program) {
  auto text = platform::read_file(record, platform::ReadLimits{1 << 20, std::chrono::seconds(5)});
  if (!text) return std::nullopt;
  auto root = settings::json::parse(*text);
  if (!root || root->kind != Node::Kind::Object) return std::nullopt;
  auto exe = only_text(*root, "exe_path");
  auto kind_name = only_text(*root, "kind");
  if (!exe || !kind_name) return std::nullopt;
  auto kind = parse_kind(*kind_name);
  if (!kind) return std::nullopt;
  // A record written for a program in another place says nothing about this one, so a moved or
  // second copy is detected anew.
  if (path_compare_key(*exe) != path_compare_key(program)) return std::nullopt;
  return kind;
}

}  // namespace

// These words are stored in the record and read back by parse_kind(), so changing one makes
// existing records unreadable.
std::string_view kind_text(DistributionKind k) {
  switch (k) {
    case DistributionKind::Deb: return "deb";
    case DistributionKind::Tarball: return "tarball";
    case DistributionKind::Portable: return "portable";
  }
  return "";
}

std::string_view kind_log_name(DistributionKind k) {
  switch (k) {
    case DistributionKind::Deb: return "Deb";
    case DistributionKind::Tarball: return "Tarball";
    case DistributionKind::Portable: return "Portable";
  }
  return "";
}

// Searches through kind_text() so both directions agree. The match is case-sensitive: "deb" is
// accepted, "Deb" is not. A new kind must be added to this list as well as to the switches.
std::optional<DistributionKind> parse_kind(std::string_view text) {
  for (auto k : {DistributionKind::Deb, DistributionKind::Tarball, DistributionKind::Portable}) {
    if (kind_text(k) == text) return k;
  }
  return std::nullopt;
}

Result<fs::path> current_program_path() {
  fs::path exe = platform::executable_path();
  if (exe.empty()) return Error{"无法确定当前程序路径: /proc/self/exe 不可读"};
  return resolved(exe);
}

bool is_packaged() {
  static std::once_flag once;
  static bool packaged = false;
  // Asked once per process and then remembered, including the false that results when the program
  // path cannot be found.
  std::call_once(once, [] {
    auto exe = current_program_path();
    packaged = exe && platform::installed_by_package_manager(*exe);
  });
  return packaged;
}

Result<DetectionPlace> current_place() {
  DetectionPlace place;
  place.packaged = is_packaged();
  auto exe = current_program_path();
  if (!exe) return Error{exe.error()};
  place.program = *exe;
  // A missing data folder is not an error here: `record` stays empty, and detection then neither
  // reads nor saves one.
  if (auto rec = persisted_distribution_path()) place.record = *rec;
  return place;
}

// Accepts a marker only if each field is present exactly once with the right type and names this
// product, platform and architecture.
std::optional<DistributionKind> read_distribution_marker(const fs::path& file) {
  auto text = platform::read_file(file, platform::ReadLimits{1 << 20, std::chrono::seconds(5)});
  if (!text) return std::nullopt;
  auto root = settings::json::parse(*text);
  if (!root || root->kind != Node::Kind::Object) return std::nullopt;
  int count = 0;
  const Node* schema = member(*root, "schema_version", count);
  // The number 1 passes; the string "1" fails on its kind, and a repeated key fails on the count.
  if (count != 1 || schema->kind != Node::Kind::Unsigned || schema->u != 1) return std::nullopt;
  auto kind_name = only_text(*root, "kind");
  auto product = only_text(*root, "product");
  auto platform_name = only_text(*root, "platform");
  auto arch = only_text(*root, "arch");
  if (!kind_name || !product || !platform_name || !arch) return std::nullopt;
  if (*product != "Vantrix" || *platform_name != "linux" || *arch != "x64") return std::nullopt;
  return parse_kind(*kind_name);
}

Result<fs::path> persisted_distribution_path() {
  auto dir = platform::data_dir();
  if (!dir) return Error{dir.error()};
  return *dir / kRecordFile;
}

Status persist_distribution_to(const fs::path& record, const fs::path& program, DistributionKind k) {
  if (auto err = platform::create_dirs(record.parent_path())) return "创建应用数据目录失败: " + *err;
  nlohmann::ordered_json doc{{"exe_path", program.string()}, {"kind", std::string(kind_text(k))}};
  std::string text;
  try {
    // A Linux path may hold bytes that are not UTF-8. The replace handler substitutes them, where
    // the default one would throw.
    text = doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return std::string("序列化分发类型记录失败: ") + e.what();
  }
  // Written atomically, so a reader sees the old record or the new one and not half of either.
  if (auto err = platform::write_file_atomic(record, text, 0600)) return "保存分发类型失败: " + *err;
  return kOk;
}

// Resolves links so that two routes to one file compare equal. The trimming matters when resolving
// failed: "/opt/app/" becomes "/opt/app", while "/" is kept.
std::string path_compare_key(const fs::path& p) {
  std::string s = resolved(p).string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

Result<DistributionKind> detect_distribution_at(const DetectionPlace& place) {
  if (place.packaged) return DistributionKind::Deb;
  const fs::path folder = place.program.parent_path();
  auto record = [&](DistributionKind k) {
    // A failed save is ignored on purpose: the kind is already known, and the next detection can
    // find it again.
    if (place.record) (void)persist_distribution_to(*place.record, place.program, k);
    return k;
  };
  if (!folder.empty()) {
    // The marker comes before the record, so a marker that arrives with a new copy overrides what
    // was saved earlier for the same path.
    if (auto k = read_distribution_marker(folder / kMarkerFile)) return record(*k);
  }
  if (place.record) {
    if (auto k = read_record_for(*place.record, place.program)) return *k;
  }
  if (folder.empty()) return Error{"无法确定程序目录"};
  std::error_code ec;
  // Both the folder and the executable must be there. The error_code overloads turn an unreadable
  // path into false instead of an exception.
  if (fs::is_directory(folder / "resources", ec) && fs::is_regular_file(folder / kPortableExecutable, ec)) {
    return record(DistributionKind::Portable);
  }
  return Error{kUndecided};
}

Result<DistributionKind> detect_distribution() {
  auto place = current_place();
  if (!place) return Error{place.error()};
  return detect_distribution_at(*place);
}

std::string get_distribution_kind() {
  auto k = detect_distribution();
  // An undecided or failed detection becomes an empty string, and its error text is dropped.
  return k ? std::string(kind_text(*k)) : std::string();
}

// Checks the name first, then refuses for a packaged program, because detection would answer Deb
// without reading the record.
Status set_distribution_kind(std::string_view kind_name) {
  auto kind = parse_kind(kind_name);
  if (!kind) return "未知的发行类型: " + std::string(kind_name);
  if (is_packaged()) {
    spdlog::warn("[更新] 拒绝为软件包版设置发行类型 {}", kind_log_name(*kind));
    return std::string(kPackagedRefusal);
  }
  auto exe = current_program_path();
  if (!exe) return exe.error();
  auto record = persisted_distribution_path();
  if (!record) return std::string("无法确定应用数据目录");
  // Saved in the record, which ranks below the marker: if a valid marker lies beside the program,
  // the next detection returns the marker's kind and overwrites this one.
  return persist_distribution_to(*record, *exe, *kind);
}

Status open_store_page() {
  const std::string id = build_config::kPackageStoreId;
  if (id.empty()) return std::string("打开软件中心失败: 本构建未配置软件包标识");
  const std::string link = "appstream://" + id;
  spdlog::info("[更新] 打开软件中心页面 {}", link);
  if (auto err = platform::open_link(link)) return "打开软件中心失败: " + *err;
  return kOk;
}

}  // namespace updater
