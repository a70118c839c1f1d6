#pragma once
// The finished recording's files: where recordings are kept, and the page commands that
// play, move, copy, rename, show and delete them.
#include <filesystem>
#include <string>

#include "common/result.h"

namespace recording {

// A path as a page sends it, stripped of surrounding white space and made absolute, so that
// no program we hand it to can read it as an option. Empty stays empty.
std::filesystem::path page_path(const std::string& text);

// "Vantrix" in the user's videos folder, created when missing; the private temporary folder
// when there is none.
std::filesystem::path default_dir();

// Whether a path is a recording by its extension ("mp4", "gif", "webm", any letter case).
bool is_recording_file(const std::filesystem::path& p);

// Renaming and deleting stay inside the folders recordings are made and kept in.
bool in_recording_scope(const std::filesystem::path& p);

// Checks a new base name from a page; the refusal text when it is not allowed.
Status check_new_stem(const std::string& stem);

Status open_recording(const std::string& path);
Result<std::string> save_recording_default(const std::string& src);
Result<std::string> save_recording_as(const std::string& src, const std::string& dest);
Result<std::string> save_recording_copy(const std::string& src, const std::string& dest);
Result<std::string> rename_recording(const std::string& src, const std::string& new_stem);
Status reveal_in_folder(const std::string& path);
Status delete_tmp_recording(const std::string& path);

}  // namespace recording
