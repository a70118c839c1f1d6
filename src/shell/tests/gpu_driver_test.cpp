// Runs under a private Xvfb (scripts/with-xvfb.sh): the program's own process loads no GPU
// driver while a page still draws with WebGL in its web process.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics_environment.h"
#include "shell/web.h"
#include "support/main_loop.h"
#include "support/temp_home.h"
#include "support/web_processes.h"

namespace {

// The driver's own files: Mesa's DRI or Gallium driver and the LLVM it compiles shaders with.
std::vector<std::string> driver_files_in(const std::string& pid) {
  return mapped_files(pid, {"_dri.so", "libgallium", "libLLVM"});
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
  const std::vector<pid_t> web = our_web_processes();
  ASSERT_FALSE(web.empty());
  EXPECT_FALSE(driver_files_in(std::to_string(web.front())).empty())
      << "the web process draws WebGL with the machine's driver, so one is there to be loaded";
  const std::vector<std::string> ours = driver_files_in("self");
  EXPECT_TRUE(ours.empty()) << "the program's process mapped " << ours.size() << " driver files, the first "
                            << (ours.empty() ? "" : ours.front());

  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

}  // namespace
