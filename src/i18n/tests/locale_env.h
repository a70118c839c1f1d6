/*
 * A scope guard over process-wide environment variables, so two guards may only nest, not overlap
 * across threads.
 */
#pragma once
// Sets the process locale variables for one test and puts the old values back.
#include <stdlib.h>

#include <array>
#include <optional>
#include <string>

class LocaleEnv {
 public:
  explicit LocaleEnv(const char* lang) {
    for (std::size_t i = 0; i < kVars.size(); ++i) {
      const char* old = getenv(kVars[i]);
      // Unset and empty are kept apart, so that the destructor can restore either.
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
      unsetenv(kVars[i]);
    }
    // LANG alone is enough, because the variables that outrank it were cleared above.
    if (lang) setenv("LANG", lang, 1);
  }
  ~LocaleEnv() {
    for (std::size_t i = 0; i < kVars.size(); ++i) {
      if (saved_[i]) setenv(kVars[i], saved_[i]->c_str(), 1); else unsetenv(kVars[i]);
    }
  }
  // A copy would restore the same variables a second time.
  LocaleEnv(const LocaleEnv&) = delete;
  LocaleEnv& operator=(const LocaleEnv&) = delete;

 private:
  static constexpr std::array<const char*, 3> kVars = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::array<std::optional<std::string>, 3> saved_;
};
