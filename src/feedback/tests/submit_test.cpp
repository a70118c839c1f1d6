/*
 * Exercises the field checks on their own through `check`, then the whole path of a submission
 * through `submit` against a fake delivery channel. `submit` answers before the event is
 * delivered, because a send thread hands it over later; tests therefore poll a counter with
 * `wait_for`, or call `deliver_pending`, before they look at what arrived. The fixture holds the
 * fake server's state and a temporary home, so quota and waiting submissions start empty in each
 * test that uses it.
 */
#include "feedback/submit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/folders.h"
#include "support/temp_home.h"

namespace {

const feedback::SessionStart kSession{"2026-01-02 03:04:05", 42};

feedback::Submission sub(double score, std::string text, std::string email) {
  feedback::Submission s;
  s.score = score;
  s.text = std::move(text);
  s.email = std::move(email);
  return s;
}

feedback::Submission ok_submission() { return sub(4.5, "  works well  ", " me@example.com "); }

// Counts what lies in the waiting folder. With the error code given, a folder that does not exist
// yields an end iterator instead of throwing, so it counts as 0.
size_t pending_files() {
  auto dir = feedback::pending_dir();
  std::error_code ec;
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(*dir, ec)) ++n;
  return n;
}

// Polls every 10 ms and gives up after 20 s. The condition is tested first, so one that already
// holds costs no sleep, and the steady clock keeps the limit unaffected by changes of the wall
// clock.
bool wait_for(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct Case {
  const char* name;
  feedback::Submission sub;
  const char* error;  // nullptr: accepted
};

TEST(FeedbackCheck, FieldsAreCheckedInTheFormsOrder) {
  // The domain part with its "@" takes 12 bytes, and 242 + 12 = 254, the longest address accepted.
  // The last case puts one more "a" in front to reach 255.
  const std::string email254 = std::string(242, 'a') + "@example.com";  // 254 bytes
  std::string han2000, han2001;
  // This character takes three bytes in UTF-8, so 2000 of them make 6000 bytes. A limit counted in
  // bytes would refuse the case that must pass.
  for (int i = 0; i < 2000; ++i) han2000 += "字";
  han2001 = han2000 + "字";
  // Most rows spoil one field and keep the others valid, so the message names the rule under test.
  // "score before text" spoils two and expects the score's message, which pins the order. NaN
  // needs its own row because each ordering comparison with it is false, so a plain "below or
  // above" test would let it through.
  const Case cases[] = {
      {"lowest score", sub(0.5, "x", ""), nullptr},
      {"highest score", sub(5.0, "x", ""), nullptr},
      {"fraction", sub(3.7, "x", ""), nullptr},
      {"below", sub(0.49, "x", ""), "请先评分"},
      {"above", sub(5.01, "x", ""), "请先评分"},
      {"nan", sub(std::nan(""), "x", ""), "请先评分"},
      {"infinite", sub(INFINITY, "x", ""), "请先评分"},
      {"score before text", sub(0, "", ""), "请先评分"},
      {"blank text", sub(3, "   ", ""), "建议内容不能为空"},
      {"2000 characters", sub(3, han2000, ""), nullptr},
      {"2001 characters", sub(3, han2001, ""), "建议内容过长（最多 2000 字）"},
      {"no at", sub(3, "x", "me.example.com"), "邮箱格式不正确"},
      {"dot only before at", sub(3, "x", "m.e@example"), "邮箱格式不正确"},
      {"starts with at", sub(3, "x", "@example.com"), "邮箱格式不正确"},
      {"ends with dot", sub(3, "x", "me@example.com."), "邮箱格式不正确"},
      {"two ats in a row", sub(3, "x", "me@@example.com"), "邮箱格式不正确"},
      {"254 bytes", sub(3, "x", email254), nullptr},
      {"255 bytes", sub(3, "x", "a" + email254), "邮箱过长"},
  };
  for (const auto& c : cases) {
    auto r = feedback::check(c.sub, "en", kSession);
    if (c.error) {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    } else {
      EXPECT_TRUE(r) << c.name << ": " << (r ? "" : r.error());
    }
  }
}

TEST(FeedbackCheck, TheEventCarriesTrimmedFieldsAndKnownSourcesOnly) {
  feedback::Submission s = ok_submission();
  // Trimming turns " friend " into a known name, the second "search" is a duplicate, "Search"
  // fails because case counts, and "radio" is unknown. What is left, sorted, is "friend",
  // "search".
  s.source = std::vector<std::string>{"search", " friend ", "search", "Search", "radio"};
  // A detail of blanks only must become null in the event, not an empty string.
  s.source_detail = "   ";
  auto r = feedback::check(s, "zh-CN", kSession);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["text"], "works well");
  EXPECT_EQ((*r)["email"], "me@example.com");
  EXPECT_EQ((*r)["source"], nlohmann::json({"friend", "search"}));
  EXPECT_TRUE((*r)["source_detail"].is_null());
  EXPECT_EQ((*r)["ui_lang"], "zh-CN");
  EXPECT_EQ((*r)["session_elapsed_sec"], 42);
  EXPECT_EQ(feedback::keep_known_sources(std::vector<std::string>{}), std::nullopt);
  EXPECT_EQ(feedback::keep_known_sources(std::nullopt), std::nullopt);
}

// Sets up a channel whose answer depends on `server_up`. Its session function is left empty, so
// tests that care about the run's start install their own channel.
class FeedbackSubmit : public ::testing::Test {
 protected:
  void SetUp() override {
    feedback::install_channel({[] { return true; }, [this](const nlohmann::json& p) -> Status {
                                 if (!server_up) return Status("连接失败");
                                 ++delivered;
                                 last = p;
                                 return kOk;
                               },
                               {}});
    feedback::set_on_accepted([this] { ++accepted; });
  }
  void TearDown() override {
    // A send thread still under way finishes with the old channel before this returns; later
    // ones find none.
    feedback::install_channel({});
    (void)feedback::deliver_pending();
    // The callback holds `this`, so it is taken out before the fixture is destroyed.
    feedback::set_on_accepted({});
  }
  TempHome home;
  // The send thread reads and writes these while the test body looks at them, hence the atomics.
  std::atomic<bool> server_up{true};
  std::atomic<int> delivered{0};
  std::atomic<int> accepted{0};
  nlohmann::json last;
};

TEST_F(FeedbackSubmit, WithoutTheIngestChannelNothingIsAccepted) {
  feedback::install_channel({});
  auto r = feedback::submit(ok_submission());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "埋点管道未启用");
  // A refusal for want of a channel comes before the quota is touched, so it leaves no quota file.
  EXPECT_FALSE(std::filesystem::exists(*feedback::rate_file()));
}

TEST_F(FeedbackSubmit, TenAcceptedADayAndARejectedOneUsesNoPlace) {
  for (uint32_t i = 0; i < 10; ++i) {
    // The rejected submission falls between the fourth and fifth accepted ones. Had it used a
    // place, the next answer would be 4 instead of 9 - 4 = 5.
    if (i == 4) {
      auto bad = feedback::submit(sub(0, "x", ""));
      ASSERT_FALSE(bad);
      EXPECT_EQ(bad.error(), "请先评分");
    }
    auto r = feedback::submit(ok_submission());
    ASSERT_TRUE(r) << i << ": " << r.error();
    EXPECT_EQ(*r, 9 - i);
  }
  auto over = feedback::submit(ok_submission());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "已超过今日提交上限（10 条），感谢你的参与，明天再见！");
  // Read without waiting: the callback must have run by the time `submit` returns, unlike the
  // deliveries below.
  EXPECT_EQ(accepted, 10);
  EXPECT_TRUE(wait_for([this] { return delivered == 10; }));
}

TEST_F(FeedbackSubmit, AnEarlierDaysCountAndADamagedFileStartAfresh) {
  std::filesystem::create_directories(feedback::rate_file()->parent_path());
  for (const char* content : {R"({"date":"2000-01-01","count":10})", "not json", R"({"date":"x"})"}) {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // `submit` reads it. It also replaces the count the previous round stored, which is why each
    // round answers 9 again.
    std::ofstream(*feedback::rate_file()) << content;
    auto r = feedback::submit(ok_submission());
    ASSERT_TRUE(r) << content;
    EXPECT_EQ(*r, 9u) << content;
  }
}

TEST_F(FeedbackSubmit, ASubmissionWhileTheServerIsDownWaitsOnDiskUntilDelivered) {
  server_up = false;
  ASSERT_TRUE(feedback::submit(ok_submission()));
  // The send thread fails; the submission stays, readable by its owner only.
  ASSERT_TRUE(wait_for([] { return pending_files() == 1; }));
  // The answer is the number still waiting, so a failed delivery must leave the file in place and
  // count it.
  EXPECT_EQ(feedback::deliver_pending(), 1u);
  EXPECT_EQ(delivered, 0);
  const auto file = std::filesystem::directory_iterator(*feedback::pending_dir())->path();
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  struct stat dir{};
  ASSERT_EQ(::stat(feedback::pending_dir()->c_str(), &dir), 0);
  // Only the bits of group and others are tested here; the file above must match 0600 exactly.
  EXPECT_EQ(dir.st_mode & 0077, 0u);

  // A reboot empties the temporary folders; the waiting submission is not among them.
  const auto tmp = platform::private_temp_dir();
  ASSERT_TRUE(tmp);
  ASSERT_EQ(tmp->parent_path(), home.root());  // the test's own, never the user's
  std::filesystem::remove_all(*tmp);
  ASSERT_EQ(pending_files(), 1u);

  server_up = true;  // as after a restart
  EXPECT_EQ(feedback::deliver_pending(), 0u);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(last["text"], "works well");
  EXPECT_EQ(pending_files(), 0u);
}

// The run's start comes from the session record, not from the first submission; before
// that record exists a submission counts the run as starting now.
TEST_F(FeedbackSubmit, TheEventCarriesTheRunsStartFromTheSessionRecord) {
  std::optional<feedback::SessionStart> record;
  feedback::install_channel({[] { return true; },
                             [this](const nlohmann::json& p) -> Status {
                               // Stored before the count goes up: the test reads `last` as soon as
                               // it sees the new count.
                               last = p;
                               ++delivered;
                               return kOk;
                             },
                             [&record] { return record; }});
  ASSERT_TRUE(feedback::submit(ok_submission()));
  ASSERT_TRUE(wait_for([this] { return delivered == 1; }));
  EXPECT_EQ(last["session_elapsed_sec"], 0);
  // "%Y-%m-%d %H:%M:%S" gives 10 + 1 + 8 = 19 characters. The time itself is the current one, so
  // only its length can be checked.
  EXPECT_EQ(last["session_started_at"].get<std::string>().size(), 19u);

  // The channel's session function refers to this variable, so the next submission sees the record
  // without a new channel.
  record = kSession;
  ASSERT_TRUE(feedback::submit(ok_submission()));
  ASSERT_TRUE(wait_for([this] { return delivered == 2; }));
  EXPECT_EQ(last["session_started_at"], "2026-01-02 03:04:05");
  EXPECT_EQ(last["session_elapsed_sec"], 42);
  // That function refers to a local variable, so the channel must be gone and the send under way
  // finished before the test returns; `TearDown` would come too late.
  feedback::install_channel({});
  (void)feedback::deliver_pending();
}

TEST_F(FeedbackSubmit, ASubmissionThatCannotBeKeptOnDiskIsStillSent) {
  const auto dir = feedback::pending_dir();
  ASSERT_TRUE(dir);
  std::filesystem::create_directories(dir->parent_path());
  // A plain file at the folder's path keeps the folder from being made, so the submission has to
  // reach the channel without a copy on disk.
  std::ofstream(*dir) << "a file where the folder should be";
  ASSERT_TRUE(feedback::submit(ok_submission()));
  EXPECT_TRUE(wait_for([this] { return delivered == 1; }));
  (void)feedback::deliver_pending();  // waits for the send under way
  EXPECT_EQ(last["text"], "works well");
}

}  // namespace
