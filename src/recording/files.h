#pragma once
// The finished recording's files: where recordings are kept, and the page commands that
// play, move, copy, rename, show and delete them.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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

// A recording a page names for a command that `verb` says (save, rename, delete, read): one
// by its extension, in the folders recordings are made and kept in; else the refusal text.
// Pages name files as text, and these commands move and copy them where pages can read, so
// no other file of the user's may pass.
Status check_recording_source(const std::filesystem::path& p, std::string_view verb);

// Where a page may have a recording written: the place to write, or the refusal. The shell
// installs its file scope's check (the places the user chose in a dialog, the program's own
// folders); until then every place is refused.
using DestinationCheck = std::function<Result<std::filesystem::path>(const std::filesystem::path&)>;
void set_destination_check(DestinationCheck check);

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
