/*
 * Points four environment variables at a new temporary folder, then restores them and deletes the
 * folder at the end. The environment belongs to the whole process, so an instance has to exist
 * before the code under test looks up its folders.
 */
#pragma once
// Gives a test its own HOME and XDG folders, so that nothing touches the real user's files.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

class TempHome {
 public:
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrix-test-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    for (const char* var : kVars) {
      const char* old = getenv(var);
      // An unset variable is kept apart from an empty one, so that the destructor can unset it
      // again.
      saved_[idx(var)] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv("HOME", root_.c_str(), 1);
    // Only names the folder; it is not created here.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  }
  ~TempHome() {
    for (const char* var : kVars) {
      const auto& old = saved_[idx(var)];
      if (old) setenv(var, old->c_str(), 1); else unsetenv(var);
    }
    std::error_code ec;
    // A test may have taken away rights on the root, which would keep remove_all from emptying it.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  // A copy would restore the variables and delete the folder a second time.
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path config() const { return root_ / "config" / "com.vantrix.app"; }
  std::filesystem::path data() const { return root_ / "data" / "com.vantrix.app"; }

 private:
  static constexpr const char* kVars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
  static size_t idx(const char* var) {
    for (size_t i = 0; i < 4; ++i) if (std::string(kVars[i]) == var) return i;
    return 0;
  }
  std::filesystem::path root_;
  std::optional<std::string> saved_[4];
};
