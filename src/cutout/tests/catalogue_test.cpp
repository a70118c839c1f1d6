/*
 * Checks the model catalogue: its entries, which model is current, where a model's file is looked
 * for, and what a switch stores, logs and reports. Each test builds its own AiFixture, whose home
 * and resources folders stand for the user's data and the files shipped with the program. Small
 * dummy files are enough to make a model count as present, since no test here loads one.
 */
#include "cutout/catalogue.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/ai_fixture.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/telemetry_probe.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "model";
}

// Writes the setting directly, without set_model, so an unknown or absent model can be stored and
// the in-memory choice stays untouched.
void store_model(const std::string& id) {
  ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.cutout_model = id; }), kOk);
}

TEST(CutoutCatalogue, ListsFourModelsInOrderWithTheirFields) {
  AiFixture fx;
  auto list = cutout::list_models();
  ASSERT_EQ(list.size(), 4u);
  // Compares the dumped text, so the order of the fields is fixed along with their values. The
  // model is marked bundled yet not downloaded, because the fixture's folders hold no copy.
  EXPECT_EQ(list[0].dump(), R"({"id":"u2netp","label":"U2Net · 极速","size_text":"内置 · 4.6MB","bundled":true,"downloaded":false})");
  std::vector<std::string> ids;
  for (const auto& m : list) ids.push_back(m["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"u2netp", "isnet-general-use", "rmbg-14", "rmbg-20"}));
  const auto* rmbg20 = cutout::find_entry("rmbg-20");
  ASSERT_NE(rmbg20, nullptr);
  EXPECT_EQ(rmbg20->input_size, 1024u);
  EXPECT_FLOAT_EQ(rmbg20->std[2], 0.225f);
  // Ids are matched with their case.
  EXPECT_EQ(cutout::find_entry("RMBG-20"), nullptr);
}

TEST(CutoutCatalogue, CurrentModelFallsBackToTheStoredThenTheDefault) {
  AiFixture fx;
  struct Case {
    std::string stored, expected;
  } cases[] = {{"rmbg-14", "rmbg-14"}, {"no-such-model", "rmbg-14"}, {"rmbg-20", "rmbg-20"}};
  for (const auto& c : cases) {
    store_model(c.stored);
    EXPECT_EQ(cutout::current_model(), c.expected) << c.stored;
  }
  // The file keeps what it held.
  EXPECT_EQ(settings::load_settings().cutout_model, "rmbg-20");
}

TEST(CutoutCatalogue, SelectionRefusesUnknownAndAbsentModelsAndStoresAPresentOne) {
  AiFixture fx;
  EXPECT_EQ(cutout::set_model("U2NETP"), "未知模型: U2NETP");
  // A known id without a file gets a different refusal from an unknown one, and neither refusal
  // changes the stored setting.
  EXPECT_EQ(cutout::set_model("u2netp"), cutout::kNeedDownloadText);
  EXPECT_EQ(settings::load_settings().cutout_model, "rmbg-14");

  touch(fx.resources() / "cutout" / "u2netp.onnx");
  LogCapture log;
  EXPECT_EQ(cutout::set_model("u2netp"), kOk);
  EXPECT_EQ(cutout::current_model(), "u2netp");
  EXPECT_EQ(settings::load_settings().cutout_model, "u2netp");
  // The line names the old model as well, here the starting one, and appears once for the switch.
  EXPECT_EQ(log.count_containing("[抠图] 模型切换: rmbg-14 -> u2netp"), 1u);
  // The in-memory choice wins over a file changed behind the program's back.
  store_model("rmbg-20");
  EXPECT_EQ(cutout::current_model(), "u2netp");
}

TEST(CutoutCatalogue, ASwitchToAnotherModelIsOneUsageEventWithConsent) {
  AiFixture fx;
  touch(fx.resources() / "cutout" / "u2netp.onnx");
  touch(fx.resources() / "cutout" / cutout::find_entry("isnet-general-use")->file);
  {
    // The block ends this probe before the one without consent is made.
    TelemetryProbe probe(true);
    EXPECT_EQ(cutout::set_model("u2netp"), kOk);
    EXPECT_EQ(cutout::set_model("u2netp"), kOk);  // the same model again: no switch
    const auto events = probe.queued("cutout_model_switch");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].props, (nlohmann::json{{"new_model", "u2netp"}, {"old_model", "rmbg-14"}}));
  }
  TelemetryProbe without_consent(false);
  // A real switch from u2netp, so the empty queue comes from the missing consent and not from an
  // unchanged model.
  EXPECT_EQ(cutout::set_model("isnet-general-use"), kOk);
  EXPECT_TRUE(without_consent.queued().empty());
}

// The files are added from the lowest precedence to the highest, so each step shows the new copy
// taking over from the previous answer.
TEST(CutoutCatalogue, ModelsFolderCopyWinsThenResourcesThenTheDownloadPlace) {
  AiFixture fx;
  const auto* isnet = cutout::find_entry("isnet-general-use");
  const fs::path own = fx.home().data() / "models" / "isnet-general-use.onnx";
  const fs::path res = fx.resources() / "cutout" / "isnet-general-use.onnx";

  EXPECT_EQ(*cutout::model_path(*isnet), own);  // where a download goes
  // Asking for the path has already created the folder, although no model is in it.
  EXPECT_TRUE(fs::is_directory(own.parent_path()));
  EXPECT_FALSE(cutout::is_model_ready(*isnet));

  touch(res);
  EXPECT_EQ(*cutout::model_path(*isnet), res);
  EXPECT_TRUE(*cutout::is_model_ready_command("isnet-general-use"));

  touch(own);
  EXPECT_EQ(*cutout::model_path(*isnet), own);

  // A built-in model missing from the resources is offered for download, not an error.
  const auto* u2 = cutout::find_entry("u2netp");
  EXPECT_EQ(*cutout::model_path(*u2), fx.home().data() / "models" / "u2netp.onnx");

  auto unknown = cutout::is_model_ready_command("nope");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "未知模型: nope");
}

TEST(CutoutCatalogue, AModelsFolderThatCannotBeMadeLeavesTheCarriedModelsInUse) {
  AiFixture fx;
  // Any existing folder has to go first, or the plain file below could not take its name. That
  // file then makes creating the folder fail.
  fs::remove_all(fx.home().data() / "models");
  touch(fx.home().data() / "models");  // a file where the folder belongs
  touch(fx.resources() / "cutout" / "u2netp.onnx");
  const auto* u2 = cutout::find_entry("u2netp");
  // The shipped copy is found despite the folder's failure, and the model can still be selected.
  ASSERT_TRUE(cutout::model_path(*u2));
  EXPECT_EQ(*cutout::model_path(*u2), fx.resources() / "cutout" / "u2netp.onnx");
  EXPECT_TRUE(cutout::is_model_ready(*u2));
  EXPECT_EQ(cutout::set_model("u2netp"), kOk);

  // Without a copy of ours, the folder's fault is what the user is told.
  auto isnet = cutout::model_path(*cutout::find_entry("isnet-general-use"));
  ASSERT_FALSE(isnet);
  EXPECT_TRUE(isnet.error().starts_with("创建模型目录失败: ")) << isnet.error();
}

}  // namespace
