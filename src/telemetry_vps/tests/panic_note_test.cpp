/*
 * Follows a panic from a dying process to the report at the next start. The note goes to ".panic"
 * in the settings folder, written by the hook on an uncaught exception or by keep_panic_note
 * directly; queue_panic_note then turns it into an "app_error" event and removes the file. Each
 * test makes its TempHome first, so the file lands in a folder of its own, and a TelemetryProbe
 * then sets the consent and shows what was queued.
 */
#include "telemetry_vps/panic_note.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "logging/panic.h"
#include "platform/fs.h"
#include "support/telemetry_probe.h"
#include "support/temp_home.h"
#include "telemetry_vps/events.h"

using namespace telemetry_vps;
using nlohmann::json;

namespace {

TEST(PanicNote, AnUncaughtExceptionIsReportedAtTheNextStartWithTheUserFolderHidden) {
  TempHome home;
  TelemetryProbe probe(true);
  mark_app_ready();
  // The block runs in a child process, so its hooks and its queue stay out of this one; only the
  // file it leaves on disk crosses over.
  EXPECT_DEATH(
      {
        logging::install_panic_hook();
        install_panic_note();
        std::thread([] { throw std::runtime_error("boom in /home/alice/picture.png"); }).join();
      },
      "boom");  // the handler before ours still has its say
  ASSERT_TRUE(std::filesystem::exists(home.config() / ".panic"));
  EXPECT_TRUE(probe.queued().empty()) << "the dead process queued nothing here";

  queue_panic_note();
  EXPECT_FALSE(std::filesystem::exists(home.config() / ".panic"));
  const auto errors = probe.queued("app_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].props, (json{{"kind", "panic"},
                                   {"module", "unknown"},
                                   {"stage", "runtime"},
                                   {"message", "boom in /home/<user>/picture.png"}}));
}

TEST(PanicNote, KeptOnlyWhenTheChannelIsOnAndTheUserAgreed) {
  TempHome home;
  mark_app_ready();
  struct Case {
    const char* what;
    bool consent;
    bool channel;
    bool kept;
  } cases[] = {{"consent and channel", true, true, true},
               {"no consent", false, true, false},
               {"no ingest channel in this build", true, false, false}};
  for (const auto& c : cases) {
    TelemetryProbe probe(c.consent);
    if (!c.channel) unsetenv("VANTRIX_TEST_INGEST_URL");
    // 400 characters are more than a report holds, so the kept case also shows the cut to 300.
    keep_panic_note(std::string(400, 'x'));
    EXPECT_EQ(std::filesystem::exists(home.config() / ".panic"), c.kept) << c.what;
    queue_panic_note();
    EXPECT_EQ(probe.queued("app_error").size(), c.kept ? 1u : 0u) << c.what;
    if (c.kept) {
      EXPECT_EQ(probe.queued("app_error")[0].props["message"], std::string(300, 'x')) << "cut as every report";
    }
    EXPECT_FALSE(std::filesystem::exists(home.config() / ".panic")) << c.what;
  }
}

TEST(PanicNote, ALeftNoteIsRemovedAndOnlyAWellFormedOneWithConsentIsQueued) {
  TempHome home;
  mark_app_ready();
  struct Case {
    const char* what;
    const char* note;
    bool consent;
    size_t queued;
  } cases[] = {{"with consent", R"({"message":"boom"})", true, 1},
               {"consent withdrawn since", R"({"message":"boom"})", false, 0},
               {"not JSON", "boom", true, 0},
               {"no text message", R"({"message":7})", true, 0}};
  for (const auto& c : cases) {
    TelemetryProbe probe(c.consent);
    // Both calls return an error that tests as false on success, hence ASSERT_FALSE.
    ASSERT_FALSE(platform::create_dirs(home.config())) << c.what;
    // Written straight to disk, past keep_panic_note, so the text can be malformed and the consent
    // that counts is the one at queueing time.
    ASSERT_FALSE(platform::write_file_atomic(home.config() / ".panic", c.note)) << c.what;
    queue_panic_note();
    EXPECT_EQ(probe.queued("app_error").size(), c.queued) << c.what;
    EXPECT_FALSE(std::filesystem::exists(home.config() / ".panic")) << c.what;
  }
}

}  // namespace
