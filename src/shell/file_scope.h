#pragma once
// Which paths pages may reach through the shell's file operations. A page can be made to
// run script it was never meant to (a crafted picture name, a bug in a library), so the
// shell serves only what the features need: new pictures in the save folders and in the
// folders the user chose in a dialog (the save folders are picked that way), the files the
// user chose during this run, and the program's own folders.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/fs.h"

namespace shell {

// What an operation does with the path.
enum class FileUse {
  Look,     // whether something exists there
  Read,     // its bytes
  Replace,  // write it whole, replacing what is there
  Create,   // write a new file that never replaces one
};

// A file the user chose, as it was at that moment: where the name led then, links resolved,
// and the file found there, if there was one. Another program may later swap the name for a
// link or put another file under it; the page still reaches only what the user chose.
struct ChosenFile {
  std::filesystem::path real;
  std::optional<platform::FileId> id;
};

struct FileScope {
  std::vector<std::filesystem::path> save_folders;    // new files anywhere below
  std::vector<std::filesystem::path> own_folders;     // anything below
  std::vector<std::filesystem::path> secret_files;    // never, even inside an own folder
  std::vector<ChosenFile> chosen_files;               // the file itself
  std::vector<std::filesystem::path> chosen_folders;  // as save folders; links resolved when chosen
};

// The path to open when `scope` allows `use` of `path`, else the refusal text. Both sides are
// compared with their links resolved, so "..", and links that lead out, end outside. The
// answer is that resolved path, to be opened with links refused: a folder on the way that
// another program swaps for a link after the check then fails the operation instead of
// leading it out. A chosen file also lets a new file of the same name with another extension
// be made beside it: the page writes the format the name asked for and never replaces
// anything that way.
Result<std::filesystem::path> page_path(const FileScope& scope, const std::string& path, FileUse use);

// Remembers what the user chose in a file dialog, for the rest of this run, as it is now: a
// file whose name leads elsewhere later is refused to Read and Replace, and one whose name
// holds another file then is refused to Read. Choosing the same file again takes it as it is
// then.
void remember_chosen_path(const std::filesystem::path& path, bool folder);

// A page replaced the chosen file `real` (a path page_path answered): the new file there is
// the one the user chose, so that the next save over it passes too.
void remember_replaced_chosen(const std::filesystem::path& real);

// A page that asked for the new file `asked` beside a chosen file and got `written` (a
// numbered name when `asked` was taken) may use `written` as a chosen file for the rest of
// this run: the editor saves a GIF's picture as a PNG beside it, and saves over that PNG
// next. Both are paths page_path answered. New pictures in the save folders stay new files
// only.
void remember_made_beside_chosen(const std::filesystem::path& asked, const std::filesystem::path& written);

// The scope now: the save folders as the settings name them, what was chosen so far, the
// program's data and temporary folders, and the credentials key as the one secret.
FileScope current_file_scope();

}  // namespace shell
