/*
 * Checks how pin picture addresses are parsed and answered, filling the registry's buffers
 * directly so that no window or host is needed.
 */
#include <gtest/gtest.h>

#include "pins/pin_scheme.h"

namespace pins {
namespace {

TEST(PinScheme, AnswersThePictureOfTheLabelInTheAddress) {
  PinRegistry reg;
  reg.buffers.value["pin-4"] = "png bytes";
  // The last address has a slash inside its query, which must not be mistaken for a path
  // separator.
  for (const char* uri : {"pin://localhost/pin-4?t=1700000000000", "pin://localhost/pin-4", "pin://localhost/pin-4?t=1/x"}) {
    auto a = answer_pin_request(reg, uri, true);
    EXPECT_EQ(a.status, 200) << uri;
    EXPECT_EQ(a.content_type, "image/png") << uri;
    EXPECT_EQ(a.body, "png bytes") << uri;
  }
  // A label without a picture still answers 200, with an empty body and a header that forbids
  // caching.
  auto none = answer_pin_request(reg, "pin://localhost/pin-5?t=1", true);
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body, "");
  EXPECT_EQ(none.headers, (std::vector<std::pair<std::string, std::string>>{{"Cache-Control", "no-store"}}));
}

TEST(PinScheme, RefusesRequestsFromOutsideTheProgram) {
  PinRegistry reg;
  reg.buffers.value["pin-4"] = "png bytes";
  // The picture exists, so the false flag alone causes the refusal.
  auto a = answer_pin_request(reg, "pin://localhost/pin-4", false);
  EXPECT_EQ(a.status, 403);
  EXPECT_EQ(a.body, "");
}

TEST(PinScheme, LabelIsTheLastSegmentBeforeTheQuery) {
  EXPECT_EQ(label_of_pin_uri("pin://localhost/a/b/pin-1?x=/y"), "pin-1");
  EXPECT_EQ(label_of_pin_uri("pin-2"), "pin-2");
  EXPECT_EQ(label_of_pin_uri("pin://localhost/"), "");
}

}  // namespace
}  // namespace pins
