#pragma once
// Where the program keeps its files. Callers name what they need (settings, data, temp,
// resources); which directory that is on this system is decided here only.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

inline constexpr const char* kAppId = "com.vantrix.app";
inline constexpr const char* kFormerAppId = "com.corvexa.app";

// Base folders of the user's roaming configuration and local data (before the app id).
Result<std::filesystem::path> config_base();
Result<std::filesystem::path> data_base();

// "<config base>/com.vantrix.app" and "<data base>/com.vantrix.app"; not created here.
Result<std::filesystem::path> config_dir();
Result<std::filesystem::path> data_dir();

// The program's private temporary folder, created 0700 when missing. It is refused when it
// exists but is not a real directory owned by this user with no access for others, so that
// nobody else can plant or read the files we put there.
Result<std::filesystem::path> private_temp_dir();

// The running executable and the "resources" folder that travels with it.
std::filesystem::path executable_path();
std::filesystem::path resources_dir();

// The user's well-known folders; an empty path when the system names none.
enum class UserFolder { Pictures, Videos, Desktop, Documents, Downloads };
std::filesystem::path user_folder(UserFolder which);

std::filesystem::path home_dir();

}  // namespace platform
