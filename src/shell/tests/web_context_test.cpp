// Runs under a private Xvfb (scripts/with-xvfb.sh): where the web context keeps the pages'
// website data, and who may read it.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "shell/web.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(WebContext, WebsiteDataIsKeptForTheUserAlone) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  TempHome home;
  shell::web::init_context(false);

  // A page that stores something makes WebKit use its folders.
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(shell::web::context()));
  g_object_ref_sink(view);
  bool finished = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                   }),
                   &finished);
  webkit_web_view_load_html(view, "<p>stored</p>", "http://localhost/");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!finished && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(finished);

  const fs::path base = home.data() / "webview";
  for (const fs::path& dir : {home.data(), base, base / "data", base / "cache"}) {
    EXPECT_EQ(mode_of(dir), 0700u) << dir;
  }
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

}  // namespace
