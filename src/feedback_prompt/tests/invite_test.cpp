/*
 * Checks the invitation rules as plain functions of settings and a moment, with no notification,
 * settings file or real clock involved. Milestones are compared through their debug text. The
 * permission test starts from a state that allows an invitation and breaks one rule at a time, and
 * the last test follows two invitations recorded in a row.
 */
#include "feedback_prompt/invite.h"

#include <gtest/gtest.h>

namespace {

using feedback_prompt::Milestone;
using Kind = Milestone::Kind;

// A threshold of 0 stands for the default of 7 days, so most rows leave it out.
settings::Settings with_days(uint32_t days, bool first_asked, uint32_t quarter, uint32_t threshold = 0) {
  settings::Settings s;
  s.feedback_days_used = days;
  s.feedback_first_asked = first_asked;
  s.feedback_quarter_idx = quarter;
  s.feedback_first_threshold = threshold;
  return s;
}

TEST(FeedbackMilestones, DaysOfUseGiveTheDueMilestone) {
  struct Case {
    settings::Settings s;
    const char* due;
  } cases[] = {
      {with_days(6, false, 0), "None"},
      {with_days(7, false, 0), "Some(First)"},        // threshold 0 means 7
      {with_days(29, false, 0, 30), "None"},
      {with_days(30, false, 0, 30), "Some(First)"},
      {with_days(89, true, 0), "None"},
      {with_days(90, true, 0), "Some(Quarter(0))"},
      {with_days(400, true, 0), "Some(Quarter(3))"},  // passed milestones collapse
      {with_days(200, true, 1), "Some(Quarter(1))"},
      {with_days(400, true, 4), "None"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(feedback_prompt::debug_text(feedback_prompt::due_milestone(c.s)), c.due)
        << c.s.feedback_days_used << " days, index " << c.s.feedback_quarter_idx;
  }
}

TEST(FeedbackPermission, EachRuleHoldsTheInvitationBack) {
  // Large enough that taking off more than a year, up to 40,000,000 s below, does not wrap the
  // unsigned time.
  const uint64_t now = 100'000'000;
  // Exactly the idle time needed; one millisecond less is a case of its own.
  const feedback_prompt::Moment idle{now, false, 180'000};
  const settings::Settings due = with_days(7, false, 0);
  // Without this the refusals below would prove nothing, as the base state itself might be
  // refused.
  ASSERT_TRUE(feedback_prompt::can_prompt(due, idle));

  struct Case {
    const char* name;
    std::function<void(settings::Settings&, feedback_prompt::Moment&)> change;
  } cases[] = {
      {"opted out", [](auto& s, auto&) { s.feedback_opt_out = true; }},
      {"streak 3", [](auto& s, auto&) { s.feedback_ignore_streak = 3; }},
      {"five this year", [now](auto& s, auto&) { s.feedback_prompt_history.assign(5, now - 10); }},
      {"submitted", [](auto& s, auto&) { s.feedback_submitted = true; }},
      {"snoozed", [now](auto& s, auto&) { s.feedback_snooze_until = now + 1; }},
      {"21-day gap", [now](auto& s, auto&) { s.feedback_last_prompt = now - 1'814'399; }},
      {"clock set back", [now](auto& s, auto&) { s.feedback_last_prompt = now + 5; }},
      {"no milestone", [](auto& s, auto&) { s.feedback_days_used = 3; }},
      {"busy", [](auto&, auto& m) { m.busy = true; }},
      {"recent input", [](auto&, auto& m) { m.idle_ms = 179'999; }},
      {"idle unknown", [](auto&, auto& m) { m.idle_ms.reset(); }},
  };
  for (const auto& c : cases) {
    // Each case changes fresh copies, so a refusal comes from its own change and not from an
    // earlier one.
    settings::Settings s = due;
    feedback_prompt::Moment m = idle;
    c.change(s, m);
    EXPECT_FALSE(feedback_prompt::can_prompt(s, m)) << c.name;
  }
  // The oldest invitation leaves the year's budget exactly a year after it was shown.
  settings::Settings s = due;
  // Three of the five entries are younger than a year; the one exactly a year old and the older
  // one no longer count. Three is below the five that refuse.
  s.feedback_prompt_history = {now - 31'536'000, now - 40'000'000, now - 30'000'000, now - 30'000'000, now - 30'000'000};
  EXPECT_TRUE(feedback_prompt::can_prompt(s, idle));
}

TEST(FeedbackInvite, RecordingSetsSnoozeStreakAndHistory) {
  const uint64_t now = 100'000'000;
  settings::Settings s = with_days(7, false, 0);
  // The first entry is exactly a year old and must be dropped, while the one 100 s old stays
  // beside the new one.
  s.feedback_prompt_history = {now - 31'536'000, now - 100};
  feedback_prompt::record_invite(s, Milestone{}, now);
  EXPECT_TRUE(s.feedback_first_asked);
  EXPECT_EQ(s.feedback_ignore_streak, 1u);
  EXPECT_EQ(s.feedback_snooze_until, now + 1'814'400);
  EXPECT_EQ(s.feedback_prompt_history, (std::vector<uint64_t>{now - 100, now}));

  // The second invitation raises the streak to 2, so the snooze is 30 days instead of 21, and
  // index 3 moves on to 4, past the last quarter.
  feedback_prompt::record_invite(s, Milestone{Kind::Quarter, 3}, now + 1);
  EXPECT_EQ(s.feedback_quarter_idx, 4u);
  EXPECT_EQ(s.feedback_ignore_streak, 2u);
  EXPECT_EQ(s.feedback_snooze_until, now + 1 + 2'592'000);
}

}  // namespace
