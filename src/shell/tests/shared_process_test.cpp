// Runs under a private Xvfb (scripts/with-xvfb.sh): a window whose options name a partner runs
// its page in the partner's web process while the partner is open, and in one of its own
// otherwise; each page keeps its own message channel either way.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/window_handles.h"
#include "shell/web.h"
#include "shell/windows.h"
#include "support/main_loop.h"
#include "support/temp_home.h"
#include "support/web_processes.h"
#include "tasks/tasks.h"

namespace shell {
namespace {

bool loaded(const char* label) {
  WebKitWebView* view = web_view_of(label);
  return view && !webkit_web_view_is_loading(view) && webkit_web_view_get_estimated_load_progress(view) >= 1.0;
}

void open_hidden(const char* label, const char* partner) {
  WindowOptions o = window_kind(label)->options;
  o.visible = false;
  o.shares_process_of = partner;
  ASSERT_EQ(open_window(label, o), std::nullopt) << label;
  ASSERT_TRUE(run_until([&] { return loaded(label); }, 60000)) << label << " never loaded";
}

TEST(SharedWebProcess, AWindowJoinsItsPartnersProcessOnlyWhileThePartnerIsOpen) {
  tasks::mark_main_thread();
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  TempHome home;
  web::init_context(false);

  open_hidden("main", "");
  // The partner's context comes with its process: the view names no context of its own, which
  // WebKit would refuse with a warning of its own.
  std::vector<std::string> warnings;
  GLogFunc previous = g_log_set_default_handler(
      +[](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer seen) {
        static_cast<std::vector<std::string>*>(seen)->push_back(std::string(domain ? domain : "") + ": " + message);
      },
      &warnings);
  open_hidden("disclaimer", "main");
  g_log_set_default_handler(previous, nullptr);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  EXPECT_EQ(webkit_web_view_get_context(web_view_of("disclaimer")), webkit_web_view_get_context(web_view_of("main")));
  open_hidden("guide", "editor");  // no editor is open: a process of its own
  EXPECT_EQ(our_web_processes().size(), 2u) << "three pages, one of them in its partner's process";
  EXPECT_NE(webkit_web_view_get_user_content_manager(web_view_of("main")),
            webkit_web_view_get_user_content_manager(web_view_of("disclaimer")))
      << "each page answers its own window's commands";

  // A page with a process of its own gives it back with its window.
  close_window("guide");
  EXPECT_TRUE(run_until([] { return our_web_processes().size() == 1u; }, 30000)) << "the guide's process stayed";
  for (const char* label : {"main", "disclaimer"}) close_window(label);
  run_until([] { return our_web_processes().empty(); }, 30000);
}

}  // namespace
}  // namespace shell
