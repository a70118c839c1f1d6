// Runs under a private Xvfb (scripts/with-xvfb.sh): the program's own process loads no GPU
// driver while a page still draws with WebGL in its web process.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics_environment.h"
#include "shell/web.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// The driver's own files: Mesa's DRI or Gallium driver and the LLVM it compiles shaders with.
std::vector<std::string> driver_files_in(const std::string& maps_path) {
  std::ifstream maps(maps_path);
  std::vector<std::string> found;
  std::string line;
  while (std::getline(maps, line)) {
    const bool driver = line.find("_dri.so") != std::string::npos || line.find("libgallium") != std::string::npos ||
                        line.find("libLLVM") != std::string::npos;
    if (driver && (found.empty() || found.back() != line.substr(line.find('/')))) found.push_back(line.substr(line.find('/')));
  }
  return found;
}

std::vector<int> web_processes_of_ours() {
  std::vector<int> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm"), status(entry.path() / "status");
    std::string command, line;
    std::getline(comm, command);
    if (command.rfind("WebKitWebProces", 0) != 0) continue;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == getpid()) pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

constexpr const char* kWebGlPage = R"(<canvas id="c" width="4" height="4"></canvas><script>
  const gl = document.getElementById('c').getContext('webgl2');
  if (!gl) { document.title = 'no-webgl'; } else {
    gl.clearColor(0, 1, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);
    const px = new Uint8Array(4); gl.readPixels(1, 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    document.title = 'drawn:' + Array.from(px).join(',');
  }
</script>)";

TEST(ProgramProcess, LoadsNoGpuDriverWhileAPageDrawsWithWebGL) {
  platform::keep_gpu_driver_out_of_program();  // as main does, before the display opens
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  TempHome home;
  shell::web::init_context(false);

  WebKitWebView* view = shell::web::create_view("gpu-test");
  g_object_ref_sink(view);
  webkit_web_view_load_html(view, kWebGlPage, "about:blank");
  auto title = [&] { return std::string(webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : ""); };
  ASSERT_TRUE(run_until([&] { return !title().empty(); }, 60000)) << "the page never reported";

  EXPECT_EQ(title(), "drawn:0,255,0,255") << "WebGL must still draw in the web process";
  const std::vector<int> web = web_processes_of_ours();
  ASSERT_FALSE(web.empty());
  EXPECT_FALSE(driver_files_in("/proc/" + std::to_string(web.front()) + "/maps").empty())
      << "the web process draws WebGL with the machine's driver, so one is there to be loaded";
  const std::vector<std::string> ours = driver_files_in("/proc/self/maps");
  EXPECT_TRUE(ours.empty()) << "the program's process mapped " << ours.size() << " driver files, the first "
                            << (ours.empty() ? "" : ours.front());

  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

}  // namespace
