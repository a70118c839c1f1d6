#pragma once
// The diagnostics package: the program's own files of the log folder (log files, part
// files, crash records) in one zip archive, ready to send to the maker.
#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace diagnostics {

// "Vantrix-diagnostics-<seconds since 1970>.zip".
std::string package_name(std::chrono::system_clock::time_point now);

// Packs every file of `log_folder` (not of its subfolders) that passes the log-file name
// test into a new package file (mode 0600) named `package`, or, when that name is taken, the
// first free one of "<stem>_1.zip", "<stem>_2.zip", ...; answers the path written. The
// package appears whole or not at all. Each entry is deflated at level 6, under its bare
// name. A file that cannot be read is skipped, leaving an empty entry. Errors: "创建诊断包失败:
// {}" when the package cannot be created, "打包诊断失败: {}" when it cannot be finished.
Result<std::filesystem::path> write_package(const std::filesystem::path& log_folder,
                                            const std::filesystem::path& package);

// Page command "export_diagnostics": packs the log folder onto the desktop (or into the
// temporary folder when there is no desktop) and answers the package's path.
Result<nlohmann::json> export_diagnostics();

}  // namespace diagnostics
