#include "shell/file_scope.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "platform/folders.h"
#include "save_config/save_config.h"
#include "save_config/save_dir.h"
#include "settings/secrets.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Links resolved as far as the path exists; a trailing separator dropped, so that a folder
// compares by its components alone.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  if (ec) r = p.lexically_normal();
  if (r.has_relative_path() && r.filename().empty()) r = r.parent_path();
  return r;
}

// `f` is a folder with its links resolved. A write must name something below it: the
// folder's own path would make a new file its sibling, outside it.
bool below(const fs::path& path, const fs::path& f, FileUse use) {
  if (f.empty()) return false;
  auto [fi, pi] = std::mismatch(f.begin(), f.end(), path.begin(), path.end());
  const bool writes = use == FileUse::Create || use == FileUse::Replace;
  return fi == f.end() && (!writes || pi != path.end());
}

bool inside(const fs::path& path, const fs::path& folder, FileUse use) { return below(path, resolved(folder), use); }

bool same(const fs::path& path, const fs::path& file) { return !file.empty() && path == resolved(file); }

// The chosen name still leads where it led when chosen. A read also wants the same file
// there: another file put under the name (a hard link to a file of the user's) is not what
// was chosen. A replace writes a new file under the name and never into the one found there,
// so another program's save over the chosen file (a new file renamed over it) leaves it the
// user's to save again.
bool still_chosen(const fs::path& path, const ChosenFile& chosen, FileUse use) {
  if (chosen.real.empty() || path != chosen.real) return false;
  if (use != FileUse::Read) return true;
  const auto now = platform::file_id(path);
  return !now || !chosen.id || *now == *chosen.id;
}

bool any_inside(const fs::path& path, const std::vector<fs::path>& folders, FileUse use) {
  return std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return inside(path, f, use); });
}

// Chosen folders were resolved when chosen: a folder swapped for a link since leads nowhere.
bool any_below(const fs::path& path, const std::vector<fs::path>& real_folders, FileUse use) {
  return std::any_of(real_folders.begin(), real_folders.end(), [&](const fs::path& f) { return below(path, f, use); });
}

bool any_same(const fs::path& path, const std::vector<fs::path>& files) {
  return std::any_of(files.begin(), files.end(), [&](const fs::path& f) { return same(path, f); });
}

bool any_chosen(const fs::path& path, const std::vector<ChosenFile>& files, FileUse use) {
  return std::any_of(files.begin(), files.end(), [&](const ChosenFile& f) { return still_chosen(path, f, use); });
}

// The same name beside a chosen file with only the extension changed.
bool sibling_of_chosen(const fs::path& path, const std::vector<ChosenFile>& files) {
  return std::any_of(files.begin(), files.end(), [&](const ChosenFile& f) {
    const fs::path& c = f.real;
    return !c.empty() && c.parent_path() == path.parent_path() && c.stem() == path.stem();
  });
}

// Any page may name the save folders (they are a setting pages change), so a save folder
// takes only what a save writes there: a picture.
bool saved_picture(const fs::path& path) { return save_config::normalised_ext(path.extension().string()).has_value(); }

// The folder dialog picks the save folders: a chosen folder takes what a save folder takes,
// and no more. The files already in it (all of a chosen home folder) stay the user's.
bool allowed(const FileScope& scope, const fs::path& path, FileUse use) {
  if (any_same(path, scope.secret_files)) return false;
  if (any_inside(path, scope.own_folders, use)) return true;
  if (any_chosen(path, scope.chosen_files, use)) return true;
  // The folder itself, which the dialog answered the page.
  const auto& folders = scope.chosen_folders;
  if (use == FileUse::Look) return std::find(folders.begin(), folders.end(), path) != folders.end();
  if (use != FileUse::Create) return false;
  return sibling_of_chosen(path, scope.chosen_files) ||
         (saved_picture(path) && (any_inside(path, scope.save_folders, use) || any_below(path, folders, use)));
}

std::mutex g_chosen_mu;
std::vector<ChosenFile> g_chosen_files;
std::vector<fs::path> g_chosen_folders;

void add_once(std::vector<fs::path>& list, const fs::path& path) {
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

std::vector<ChosenFile>::iterator find_chosen(const fs::path& real) {
  return std::find_if(g_chosen_files.begin(), g_chosen_files.end(), [&](const ChosenFile& f) { return f.real == real; });
}

// The file as it is now under `real`, in place of what was remembered of it.
void remember_file(const fs::path& real) {
  ChosenFile now{real, platform::file_id(real)};
  if (auto it = find_chosen(real); it != g_chosen_files.end()) {
    *it = std::move(now);
  } else {
    g_chosen_files.push_back(std::move(now));
  }
}

}  // namespace

Result<fs::path> page_path(const FileScope& scope, const std::string& path, FileUse use) {
  const fs::path p(path);
  if (path.empty() || !p.is_absolute()) return Error{fmt::format("页面无权访问此路径: {}", path)};
  fs::path real = resolved(p);
  if (!allowed(scope, real, use)) return Error{fmt::format("页面无权访问此路径: {}", path)};
  return real;
}

void remember_chosen_path(const fs::path& path, bool folder) {
  if (path.empty()) return;
  const fs::path real = resolved(path);
  std::lock_guard lock(g_chosen_mu);
  if (folder) {
    add_once(g_chosen_folders, real);
  } else {
    remember_file(real);
  }
}

void remember_replaced_chosen(const fs::path& real) {
  std::lock_guard lock(g_chosen_mu);
  if (find_chosen(real) != g_chosen_files.end()) remember_file(real);
}

void remember_made_beside_chosen(const fs::path& asked, const fs::path& written) {
  if (written.empty()) return;
  std::lock_guard lock(g_chosen_mu);
  if (sibling_of_chosen(asked, g_chosen_files)) remember_file(written);
}

FileScope current_file_scope() {
  FileScope scope;
  scope.save_folders = save_config::current_save_dirs();
  if (auto data = platform::data_dir()) {
    scope.own_folders.push_back(*data);
    scope.secret_files.push_back(*data / settings::kCredentialsKeyFile);
  }
  if (auto tmp = platform::private_temp_dir()) scope.own_folders.push_back(*tmp);
  std::lock_guard lock(g_chosen_mu);
  scope.chosen_files = g_chosen_files;
  scope.chosen_folders = g_chosen_folders;
  return scope;
}

}  // namespace shell
