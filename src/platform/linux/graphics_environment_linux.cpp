#include "platform/graphics_environment.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform {
namespace {

// Written once, in main before any thread starts; only read afterwards.
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

const std::vector<EnvVariable>& gpu_free_program_variables() {
  static const std::vector<EnvVariable> variables = {
      // GTK 3 probes GLX for its visuals when it opens the display, which loads the driver.
      {"GDK_GL", "disable"},
      // WebKit's window side otherwise asks EGL for the render device and for the buffer
      // formats of its DMA-BUF renderer; our pages are painted directly and need neither.
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      // A device that does not exist: WebKit takes it without asking EGL. A web process given
      // it opens no device and makes its EGL display without one (surfaceless) for WebGL.
      {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/nonexistent/vantrix-render-device"},
  };
  return variables;
}

std::vector<std::string> keep_gpu_driver_out_of_program() {
  std::vector<std::string>& names = own_names();
  for (const EnvVariable& v : gpu_free_program_variables()) {
    if (std::getenv(v.name.c_str())) continue;
    if (setenv(v.name.c_str(), v.value.c_str(), 0) == 0) names.push_back(v.name);
  }
  return names;
}

std::vector<char*> without_variables(char** env, const std::vector<std::string>& names) {
  std::vector<char*> kept;
  for (char** entry = env; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    if (std::ranges::find(names, text.substr(0, text.find('='))) == names.end()) kept.push_back(*entry);
  }
  kept.push_back(nullptr);
  return kept;
}

std::vector<char*> child_environment() { return without_variables(environ, own_names()); }

}  // namespace platform
