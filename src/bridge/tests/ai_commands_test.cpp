// The AI image commands through the dispatcher with the real runtime and crafted models: the
// work runs off the calling thread and the answers are the features' own.
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "bridge/dispatcher.h"
#include "cutout/catalogue.h"
#include "erase/inpaint.h"
#include "platform/picture_codec.h"
#include "support/ai_fixture.h"
#include "support/onnx_model.h"

namespace bridge {
namespace {

using namespace std::chrono_literals;
using namespace onnx_model;

// Generous: a loaded machine with sanitizers may take seconds for one session.
Reply call_and_wait(Call call, std::thread::id* answered_on = nullptr) {
  // Shared with the reply function, because after a timeout this function returns while the
  // command may still be running; a late answer then still finds a living promise.
  auto promise = std::make_shared<std::promise<std::pair<Reply, std::thread::id>>>();
  auto fut = promise->get_future();
  if (!dispatch(std::move(call), [promise](Reply r) { promise->set_value({std::move(r), std::this_thread::get_id()}); })) {
    return Error{"<not taken>"};
  }
  if (fut.wait_for(120s) != std::future_status::ready) return Error{"<no reply>"};
  auto [reply, thread] = fut.get();
  if (answered_on) *answered_on = thread;
  return reply;
}

// Call it only on a successful reply. A picture that does not decode comes back as a default
// Picture, left for the caller's size and pixel checks to catch.
platform::Picture picture_of(const Reply& r) {
  auto bytes = base64::decode(r->get<std::string>());
  auto p = platform::decode_picture(*bytes);
  return p ? *p : platform::Picture{};
}

TEST(AiCommands, RemoveBackgroundAndEraseAnswerPicturesOfTheSelectionsSize) {
  AiFixture fx;
  // A stand-alone model that answers 0.5 in every cell of a 320×320 mask, whatever picture goes
  // in, which makes the result predictable.
  write(fx.resources() / "cutout" / "u2netp.onnx",
        constant_graph({{"input", kFloat, {{1}, {3}, {320}, {320}}}}, kFloat, {1, 1, 320, 320}, 0.5));
  auto selected = call_and_wait(Call{"set_cutout_model", Json{{"model", "u2netp"}}, {}, "settings"});
  ASSERT_TRUE(selected) << selected.error();
  EXPECT_TRUE(selected->is_null());
  // The output shape is batch, channels, height, width: 3 rows of 5 pixels to match the selection
  // below, with 9 in every channel.
  write(fx.resources() / erase::kModelRelative,
        constant_graph({{"image", kUint8, {{1}, {3}, kFree, kFree}}, {"mask", kUint8, {{1}, {1}, kFree, kFree}}},
                       kUint8, {1, 3, 3, 5}, 9));
  // 5 × 3 pixels of three bytes each, 45 in all. The mask is 255 throughout, so the first pixel
  // checked after the erase lies under it.
  const std::string selection = png_base64(std::string(5 * 3 * 3, char(200)), 5, 3, false);
  const std::string mask = png_base64(std::string(5 * 3 * 3, char(255)), 5, 3, false);

  std::thread::id where;
  auto cut = call_and_wait(Call{"ai_remove_bg", Json{{"pngBase64", selection}}, {}, "annotator"}, &where);
  ASSERT_TRUE(cut) << cut.error();
  // The reply function records the thread it runs on; a different id shows that the command did
  // not run on the calling thread.
  EXPECT_NE(where, std::this_thread::get_id());
  auto cut_picture = picture_of(cut);
  EXPECT_EQ(cut_picture.width, 5u);
  EXPECT_EQ(cut_picture.height, 3u);
  // The colour byte keeps the selection's 200 while the fourth byte, alpha, is 0: the uniform mask
  // leaves this pixel fully transparent.
  EXPECT_EQ(cut_picture.pixels[0], 200);
  EXPECT_EQ(cut_picture.pixels[3], 0);

  auto erased = call_and_wait(Call{"ai_erase", Json{{"imgBase64", selection}, {"maskBase64", mask}}, {}, "annotator"});
  ASSERT_TRUE(erased) << erased.error();
  auto erased_picture = picture_of(erased);
  EXPECT_EQ(erased_picture.width, 5u);
  // 9 can only come from the model, since the selection holds 200 everywhere; the alpha of 255
  // shows that erasing leaves the pixel opaque.
  EXPECT_EQ(erased_picture.pixels[0], 9);
  EXPECT_EQ(erased_picture.pixels[3], 255);

  // "###" is not base64, so the command must answer an error. Only its beginning is compared,
  // leaving the decoder's own wording free to change.
  auto bad = call_and_wait(Call{"ai_remove_bg", Json{{"pngBase64", "###"}}, {}, "annotator"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("base64 解码失败: ", 0), 0u) << bad.error();
}

}  // namespace
}  // namespace bridge
