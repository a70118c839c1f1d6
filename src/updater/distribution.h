#pragma once
// How this copy was installed. Three Linux forms: a Debian package under /usr (the package
// manager updates it; the program never updates itself), a per-user tarball, and a portable
// folder. The kind picks the release asset and, later, the way an update is installed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace updater {

enum class DistributionKind { Deb, Tarball, Portable };

// "deb", "tarball", "portable": the texts of JSON, command arguments and record files.
std::string_view kind_text(DistributionKind k);
// "Deb", "Tarball", "Portable": the names in log lines.
std::string_view kind_log_name(DistributionKind k);
std::optional<DistributionKind> parse_kind(std::string_view text);

inline constexpr const char* kMarkerFile = "distribution.json";
inline constexpr const char* kRecordFile = "update-distribution.json";
// The executable a portable folder is recognised by.
inline constexpr const char* kPortableExecutable = "vantrix";

inline constexpr const char* kPackagedRefusal = "软件包版由系统包管理器更新，应用内更新已停用";
inline constexpr const char* kUndecided =
    "无法可靠识别当前版本是 deb 软件包、tar 包还是 Portable，请在更新页选择发行类型";

// What the detection reads, so that a test can name another program path or record file.
struct DetectionPlace {
  bool packaged = false;
  std::filesystem::path program;                  // resolved program path
  std::optional<std::filesystem::path> record;    // nothing: the data folder is unknown
};

// The place of the running program: packaged flag (computed once per process), program
// path, record path.
Result<DetectionPlace> current_place();

Result<DistributionKind> detect_distribution_at(const DetectionPlace& place);
Result<DistributionKind> detect_distribution();

// The packaged flag of this process, computed on first use.
bool is_packaged();

// The running executable with its links resolved (unchanged when resolution fails).
Result<std::filesystem::path> current_program_path();

// The kind of a valid marker; nothing when it is missing, unreadable or not ours.
std::optional<DistributionKind> read_distribution_marker(const std::filesystem::path& file);

Result<std::filesystem::path> persisted_distribution_path();
Status persist_distribution_to(const std::filesystem::path& record, const std::filesystem::path& program,
                               DistributionKind k);

// The form both sides of the record comparison take: links resolved when possible, trailing
// separators removed. Paths on Linux are case-sensitive, so the letters stay as they are.
std::string path_compare_key(const std::filesystem::path& p);

// Page commands.
std::string get_distribution_kind();
Status set_distribution_kind(std::string_view kind);
Status open_store_page();

}  // namespace updater
