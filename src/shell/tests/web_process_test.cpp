// Runs under a private Xvfb (scripts/with-xvfb.sh): the pages of the program's windows share
// one web process, also after the page whose process it was has gone.
#include <gtk/gtk.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/web.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// This process's children that are WebKit web processes.
int web_processes() {
  int count = 0;
  const std::string parent = "PPid:\t" + std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool web = false, ours = false;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) web = line.find("WebKitWebProces") != std::string::npos;
      if (line == parent) ours = true;
    }
    count += web && ours;
  }
  return count;
}

WebKitWebView* loaded_view(const std::string& label) {
  WebKitWebView* view = shell::web::create_view(label, false);
  g_object_ref_sink(view);
  bool finished = false;
  const gulong id = g_signal_connect(view, "load-changed",
                                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                                     }),
                                     &finished);
  webkit_web_view_load_html(view, "<p>page</p>", (std::string(shell::web::kPageOrigin) + "/" + label + ".html").c_str());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!finished && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(finished) << label;
  g_signal_handler_disconnect(view, id);
  return view;
}

void close_view(WebKitWebView* view) {
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

// Processes that have ended are counted until they are reaped: waits for the count.
bool settles_at(int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (web_processes() != expected && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(10'000);
  }
  return web_processes() == expected;
}

TEST(WebProcess, AllPagesShareOneProcessAlsoAfterTheFirstPageHasGone) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  TempHome home;
  shell::web::init_context(false);

  WebKitWebView* first = loaded_view("first");
  WebKitWebView* second = loaded_view("second");
  EXPECT_TRUE(settles_at(1)) << web_processes() << " web processes for two pages";

  close_view(first);
  WebKitWebView* third = loaded_view("third");
  EXPECT_TRUE(settles_at(1)) << web_processes() << " web processes for two pages";

  close_view(second);
  close_view(third);
}

}  // namespace
