#pragma once
// File operations with the guarantees the program relies on.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

// Reads a whole file. The error text is the system's reason.
Result<std::string> read_file(const std::filesystem::path& path);

// Replaces the file's content atomically: the bytes go to a new file in the same folder,
// which is flushed to disk and then renamed over the old one. A reader sees either the old
// or the new content, never a partial write. `mode` is applied to the new file.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

// Removes the temporary files that write_file_atomic and write_new_file leave beside `path`
// when their process is killed mid-write. Only regular files of this user, named as those
// functions name them, and last changed at least `min_age` ago are removed: a write under
// way in another process is left alone. Every failure is ignored.
void remove_stale_temp_files(const std::filesystem::path& path, std::chrono::seconds min_age);

// Writes a new file and never replaces one: when `path` is taken, the first free name of
// "stem_1.ext", "stem_2.ext", ... is used. The file appears whole or not at all. Answers the
// path written.
Result<std::filesystem::path> write_new_file(const std::filesystem::path& path, std::string_view bytes,
                                             unsigned mode = 0600);

// Creates a folder with its missing parents; `mode` applies to the folders made here.
Status create_dirs(const std::filesystem::path& path, unsigned mode = 0700);

// The text of an errno value, as the system words it.
std::string errno_text(int err);

}  // namespace platform
