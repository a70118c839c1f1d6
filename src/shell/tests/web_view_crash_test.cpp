// Runs under a private Xvfb (scripts/with-xvfb.sh): a page whose web process dies comes back by
// itself, and one that dies again at once is not restarted in a loop.
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/web.h"
#include "support/main_loop.h"
#include "support/temp_home.h"
#include "support/web_processes.h"

namespace fs = std::filesystem;

namespace {

struct Watch {
  int starts = 0;
  int finishes = 0;
  int deaths = 0;
};

class WebViewCrash : public ::testing::Test {
 protected:
  // One home for the whole run: the web context is built once and keeps its folders.
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    home = std::make_unique<TempHome>();
  }
  static void TearDownTestSuite() { home.reset(); }

  void SetUp() override {
    shell::web::init_context(false);
    view = shell::web::create_view("crash-test");
    g_object_ref_sink(view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer w) {
                       auto* watch = static_cast<Watch*>(w);
                       if (event == WEBKIT_LOAD_STARTED) ++watch->starts;
                       if (event == WEBKIT_LOAD_FINISHED) ++watch->finishes;
                     }),
                     &watch);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer w) {
                       ++static_cast<Watch*>(w)->deaths;
                     }),
                     &watch);
    webkit_web_view_load_uri(view, "about:blank");
    ASSERT_TRUE(run_until([&] { return watch.finishes == 1; }, 60000)) << "the page never loaded";
  }

  void TearDown() override {
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
    run_for(20);
  }

  // Kills the page's process as a crash would, once it is known.
  void crash_page() {
    std::vector<pid_t> pids;
    ASSERT_TRUE(run_until([&] { return !(pids = our_web_processes()).empty(); }, 30000)) << "no web process found";
    for (pid_t pid : pids) kill(pid, SIGKILL);
  }

  // What the page's script answers, or nothing when it does not answer within the limit.
  std::optional<std::string> ask_page(const char* script) {
    struct Answer {
      bool done = false;
      std::optional<std::string> text;
    } answer;
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer a) {
          auto* out = static_cast<Answer*>(a);
          out->done = true;
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
            char* text = jsc_value_to_string(value);
            out->text = text;
            g_free(text);
            g_object_unref(value);
          }
        },
        &answer);
    run_until([&] { return answer.done; }, 30000);
    return answer.text;
  }

  static inline std::unique_ptr<TempHome> home;
  WebKitWebView* view = nullptr;
  Watch watch;
};

TEST_F(WebViewCrash, APageWhoseProcessDiedIsLoadedAgainAndAnswers) {
  crash_page();
  ASSERT_TRUE(run_until([&] { return watch.deaths == 1; }, 30000));
  ASSERT_TRUE(run_until([&] { return watch.finishes == 2; }, 60000)) << "the page was not loaded again";
  EXPECT_EQ(ask_page("6 * 7"), "42");
}

TEST_F(WebViewCrash, APageThatDiesAgainAtOnceIsNotRestartedInALoop) {
  crash_page();
  ASSERT_TRUE(run_until([&] { return watch.finishes == 2; }, 60000)) << "the page was not loaded again";
  crash_page();
  ASSERT_TRUE(run_until([&] { return watch.deaths == 2; }, 30000));
  // Nothing to wait for: the check is that no load begins. A reload starts within a few
  // milliseconds of the death when it is asked for.
  run_for(1500);
  EXPECT_EQ(watch.starts, 2);
  EXPECT_EQ(watch.finishes, 2);
}

}  // namespace
