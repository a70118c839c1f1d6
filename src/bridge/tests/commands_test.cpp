/*
 * Runs the command table and the dispatcher against the real features behind them. The table tests
 * look names up directly; most others send a Call through call_and_wait, which blocks until the
 * reply callback has run, and often compare the flattened string from error_of. Tests that read or
 * write settings and files create a TempHome first. The usage counters, the installed app actions
 * and an environment variable are shared by the whole process, so the tests that change them put
 * them back at the end.
 */
#include "bridge/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "bridge/dispatcher.h"
#include "common/base64.h"
#include "hotkeys/app_actions.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "usage/counters.h"

namespace bridge {
namespace {

using namespace std::chrono_literals;

// Turns the reply callback into a blocking call for sync and async commands alike. The promise is
// shared with the callback, so a reply that comes after the timeout still writes to a live object.
// The two texts in angle brackets tell an untaken call and a missing reply apart from a command's
// own errors.
Reply call_and_wait(Call call) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto fut = promise->get_future();
  bool taken = dispatch(std::move(call), [promise](Reply r) { promise->set_value(std::move(r)); });
  if (!taken) return Error{"<not taken>"};
  if (fut.wait_for(10s) != std::future_status::ready) return Error{"<no reply>"};
  return fut.get();
}

// A successful answer is printed as JSON inside "<ok ...>": null reads <ok null>, and a string
// keeps its quotes, as in <ok "tarball">. One comparison thus covers both the outcome and the
// value.
std::string error_of(Call call) {
  auto r = call_and_wait(std::move(call));
  return r ? "<ok " + r->dump() + ">" : r.error();
}

TEST(CommandTable, HoldsEveryNameOnceWithItsMode) {
  const auto& table = command_table();
  // A new or removed command must change this number, and an async one also the count of 49 below.
  ASSERT_EQ(table.size(), 156u);
  std::set<std::string> names;
  size_t async = 0;
  for (const auto& c : table) {
    EXPECT_TRUE(names.insert(c.name).second) << "twice: " << c.name;
    EXPECT_TRUE(c.handler) << c.name;
    if (c.mode == Mode::Async) ++async;
    // Compares addresses, so find_command has to return the table's own entry and not a copy. A
    // second entry with the same name would fail here as well as in the set.
    EXPECT_EQ(find_command(c.name), &c);
  }
  // apply_update digests the package off the event loop; set_record_audio waits for the
  // recorder, which an encoder's start or a pause holds; get_system_theme may wait for the
  // desktop portal.
  EXPECT_EQ(async, 49u);
  // Commands no page calls are served all the same.
  for (const char* n : {"desktop_apply_theme", "get_admin_autostart", "trigger_feedback_prompt_for_test", "paste_pin",
                        "open_settings_window", "start_capture_copy", "set_telemetry", "resume_update_download"}) {
    EXPECT_NE(find_command(n), nullptr) << n;
  }
}

TEST(CommandTable, NamesMatchExactly) {
  EXPECT_NE(find_command("start_capture"), nullptr);
  // Near misses in case, length and surrounding spaces. None may match, so lookup neither trims,
  // folds case nor accepts a prefix.
  for (const char* n : {"Start_capture", "start_captur", "start_capture ", " start_capture", "START_CAPTURE", "", "start"}) {
    EXPECT_EQ(find_command(n), nullptr) << '"' << n << '"';
  }
}

TEST(Dispatcher, UnknownNameIsNotTakenAndNeverReplied) {
  bool replied = false;
  // A false return means the callback is dropped, so the caller must answer the page itself;
  // not_found_text supplies the wording.
  EXPECT_FALSE(dispatch(Call{"Start_capture", Json::object(), {}, "main"}, [&](Reply) { replied = true; }));
  EXPECT_FALSE(replied);
  EXPECT_EQ(not_found_text("Start_capture"), "Command Start_capture not found");
}

TEST(Dispatcher, SyncCommandsAnswerBeforeReturning) {
  bool replied = false;
  // The flag is a local captured by reference and is read right after dispatch without waiting,
  // which works only because a sync command replies before dispatch returns. The command takes no
  // arguments, so the bytes payload does not disturb it.
  EXPECT_TRUE(dispatch(Call{"get_admin_autostart", RawBytes{"ignored"}, {}, "main"}, [&](Reply r) {
    replied = true;
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Json(false));
  }));
  EXPECT_TRUE(replied);
}

TEST(Dispatcher, AsyncCommandsAnswerOnAWorker) {
  auto caller = std::this_thread::get_id();
  std::promise<std::thread::id> where;
  auto fut = where.get_future();
  // This command answers with a fixed error, so the callback can check the reply and then record
  // the thread it runs on. The promise is set last, so the future becomes ready only after that
  // check.
  ASSERT_TRUE(dispatch(Call{"restart_as_admin", Json::object(), {}, "settings"}, [&](Reply r) {
    EXPECT_EQ(r.error(), "以管理员身份启动功能已暂时停用");
    where.set_value(std::this_thread::get_id());
  }));
  ASSERT_EQ(fut.wait_for(10s), std::future_status::ready);
  EXPECT_NE(fut.get(), caller);
  // Arguments of async commands are checked on the worker too.
  EXPECT_EQ(error_of(Call{"set_admin_autostart", Json::object(), {}, "settings"}),
            "invalid args `enabled` for command `set_admin_autostart`: command set_admin_autostart missing required key enabled");
}

TEST(Dispatcher, ManyAsyncCallsEachGetTheirOwnReply) {
  std::vector<std::future<Reply>> replies;
  std::vector<std::shared_ptr<std::promise<Reply>>> promises;
  // All twenty calls are sent before the first reply is awaited, so they can overlap on the
  // workers.
  for (int i = 0; i < 20; ++i) {
    auto p = std::make_shared<std::promise<Reply>>();
    replies.push_back(p->get_future());
    Json body = (i % 2) ? Json{{"kind", "msi"}} : Json::object();
    // Alternate a decoding failure and a feature answer so that mixed-up replies show.
    dispatch(Call{i % 2 ? "check_update" : "set_admin_autostart", body, {}, "settings"},
             [p](Reply r) { p->set_value(std::move(r)); });
  }
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(replies[i].wait_for(10s), std::future_status::ready);
    auto r = replies[i].get();
    ASSERT_FALSE(r);
    // Even calls lack the key enabled and must fail in decoding. Odd calls must fail too, but
    // their reason is left open; it only must not be the decoding text of a neighbouring call.
    if (i % 2) {
      EXPECT_EQ(r.error().find("missing required key"), std::string::npos) << r.error();
    } else {
      EXPECT_NE(r.error().find("missing required key enabled"), std::string::npos) << r.error();
    }
  }
}

TEST(Dispatcher, LaterFeaturesAnswerNotAvailableAndRawChecksComeFirst) {
  // The expected text is the updater's own: no update has been downloaded and verified. Exact
  // texts like this show that the call got past the dispatcher into its feature.
  EXPECT_EQ(error_of(Call{"apply_update", Json::object(), {}, "settings"}), "更新尚未下载并校验完成");
  // Without an overlay window the recording overlay cannot be entered; leaving always works.
  EXPECT_EQ(error_of(Call{"enter_record_overlay", Json{{"x", 0}, {"y", 0}, {"w", 10}, {"h", 10}}, {}, "annotator"}),
            "标注窗口不存在");
  EXPECT_EQ(error_of(Call{"leave_record_overlay", Json::object(), {}, "annotator"}), "<ok null>");
  // Recording itself answers from its engine.
  EXPECT_EQ(error_of(Call{"stop_record", Json::object(), {}, "annotator"}), "当前没有进行中的录制");
  // The argument is valid, so the call passes decoding and is refused by the engine because no
  // recording is running.
  EXPECT_EQ(error_of(Call{"set_record_paused", Json{{"paused", true}}, {}, "annotator"}), "当前没有进行中的录制");
  EXPECT_EQ(error_of(Call{"rename_recording", Json{{"src", "/nowhere/x.mp4"}, {"newStem", "y"}}, {}, "annotator"}),
            "源录像文件不存在（可能已被移动）");
  // Fails while x is being decoded, so no cursor is moved.
  EXPECT_EQ(error_of(Call{"set_cursor_pos", Json{{"x", 1.5}, {"y", 2}}, {}, "annotator"}),
            "invalid args `x` for command `set_cursor_pos`: invalid type: floating point `1.5`, expected i32");
  EXPECT_EQ(error_of(Call{"set_clipboard_image_raw", Json::object(), {}, "pin-1"}),
            "set_clipboard_image_raw 需要二进制请求体(裸 RGBA)");
  // The payload has the right kind but no bytes, which gives a different text from a JSON body
  // sent to the same command, as EditorCommandsReachTheEditor shows.
  EXPECT_EQ(error_of(Call{"save_pending_capture", RawBytes{}, {}, "annotator"}), "save_pending_capture 收到空 PNG");
}

TEST(Dispatcher, EditorCommandsReachTheEditor) {
  TempHome home;
  // Only the first four bytes of a PNG signature: the command stores what it gets without needing
  // a whole picture. The hex escape ends at P, which is not a hex digit.
  auto saved = call_and_wait(Call{"save_pending_capture", RawBytes{"\x89PNG"}, {}, "annotator"});
  ASSERT_TRUE(saved) << saved.error();
  const std::string path = saved->get<std::string>();
  // rfind with position 0 looks only at the start of the string, so a result of 0 means "starts
  // with". The same idiom is used for error prefixes below, where the rest of the text may vary.
  EXPECT_EQ(path.rfind((home.root() / "vantrix" / "pending-").string(), 0), 0u) << path;
  EXPECT_EQ(error_of(Call{"save_pending_capture", Json::object(), {}, "annotator"}),
            "save_pending_capture 需要二进制请求体(裸 PNG)");
  // No window shell in this test: the open fails with the editor's own text, not as missing.
  EXPECT_EQ(error_of(Call{"open_editor_window", Json{{"filePath", "/a.png"}}, {}, "main"}).rfind("创建编辑器窗口失败: ", 0), 0u);
  // The wrong type is caught in decoding, so the text names the argument and not the failed
  // window.
  EXPECT_EQ(error_of(Call{"open_editor_window", Json{{"filePath", 3}}, {}, "main"}).rfind("invalid args `filePath`", 0), 0u);
  auto ready = call_and_wait(Call{"editor_ready", Json::object(), {}, "editor"});
  ASSERT_TRUE(ready);
  EXPECT_TRUE(ready->is_null());
}

TEST(Dispatcher, EncodeWebpAnswersTheFileOfTheSentPixels) {
  // Two RGBA pixels, opaque red and fully transparent. The length 4 is given explicitly because
  // the literal contains zero bytes, at which a plain C string would end.
  const std::string red_then_clear = std::string("\xff\x00\x00\xff", 4) + std::string(4, '\0');
  // The body is nothing but pixels, so width, height and quality travel as headers, in text form.
  const Headers sized = {{"x-img-w", "2"}, {"x-img-h", "1"}, {"x-quality", "92"}};
  auto webp = call_and_wait(Call{"encode_webp", RawBytes{red_then_clear}, sized, "editor"});
  ASSERT_TRUE(webp) << webp.error();
  auto file = base64::decode(webp->get<std::string>());
  ASSERT_TRUE(file) << file.error();
  // A WebP file is a RIFF container: the tag, four bytes of size, then the form name at offset 8.
  // The size is skipped because it depends on the encoder.
  EXPECT_EQ(file->substr(0, 4), "RIFF");
  EXPECT_EQ(file->substr(8, 4), "WEBP");

  // A missing quality and one of 101 give the same text. In the last row 2×2 pixels at 4 bytes
  // each need 16 bytes, while only 8 are sent.
  struct Case {
    Call call;
    const char* error;
  } cases[] = {
      {Call{"encode_webp", Json::object(), {}, "editor"}, "encode_webp 需要二进制请求体(裸 RGBA)"},
      {Call{"encode_webp", RawBytes{red_then_clear}, {{"x-img-w", "2"}, {"x-img-h", "1"}}, "editor"},
       "缺少或非法的 header x-quality"},
      {Call{"encode_webp", RawBytes{red_then_clear}, {{"x-img-w", "2"}, {"x-img-h", "1"}, {"x-quality", "101"}}, "editor"},
       "缺少或非法的 header x-quality"},
      {Call{"encode_webp", RawBytes{red_then_clear}, {{"x-img-w", "2"}, {"x-img-h", "2"}, {"x-quality", "92"}}, "editor"},
       "RGBA 字节数不足: 收到 8 字节，2×2 需要 16 字节"},
  };
  // error_of takes its call by value, so the const row is copied.
  for (const auto& c : cases) EXPECT_EQ(error_of(c.call), c.error);
}

// A missing feature's answer names that feature, not a broader one that works.
TEST(Dispatcher, TextExtractionAnswersItsOwnErrors) {
  // Through the table to the real run: a picture that is not one fails before any child starts.
  EXPECT_EQ(error_of(Call{"ocr_extract_text", Json{{"pngBase64", "data:image/png;base64,AAAA"}}, {}, "annotator"})
                .rfind("base64 解码失败: ", 0),
            0u);
  // This input gets past the base64 step and fails one step later, when the decoded bytes are read
  // as a picture.
  EXPECT_EQ(error_of(Call{"ocr_extract_text", Json{{"pngBase64", ""}}, {}, "annotator"}).rfind("图片解码失败: ", 0), 0u);
}

TEST(Dispatcher, UpdateCommandsAnswerFromTheUpdater) {
  TempHome home;
  // A download needs the result of an earlier check, and the text asks the user to check first.
  EXPECT_EQ(error_of(Call{"start_update_download", Json::object(), {}, "settings"}), "请先检查更新");
  EXPECT_EQ(error_of(Call{"cancel_update_download", Json::object(), {}, "settings"}), "当前没有正在进行的更新下载");
  auto state = call_and_wait(Call{"get_update_state", Json::object(), {}, "settings"});
  ASSERT_TRUE(state);
  // Earlier checks of this process may have left a failed one; no release is ever held.
  EXPECT_EQ(state->size(), 6u);
  EXPECT_TRUE((*state)["info"].is_null());
  EXPECT_EQ((*state)["local_path"], "");
  // Arguments arrive in camel case, while the answer read below uses the snake case names of the
  // stored record.
  EXPECT_EQ(error_of(Call{"set_update_config", Json{{"proxyPass", "hunter2"}, {"intervalHours", 0}}, {}, "settings"}),
            "<ok null>");
  auto config = call_and_wait(Call{"get_update_config", Json::object(), {}, "settings"});
  ASSERT_TRUE(config);
  // The whole answer is searched, so the password may not turn up under any key. The page only
  // learns from a flag that one is set.
  EXPECT_EQ(config->dump().find("hunter2"), std::string::npos);
  EXPECT_EQ((*config)["proxy_has_pass"], true);
  // An interval of 0 is accepted and raised to 1, whereas the port 70000 on the next line, beyond
  // 65535, is refused in decoding.
  EXPECT_EQ((*config)["interval_hours"], 1);
  EXPECT_EQ(error_of(Call{"set_update_config", Json{{"proxyPort", 70000}}, {}, "settings"}).rfind("invalid args `proxyPort`", 0), 0u);
}

// A preset argument is read by the settings file's rules: missing keys take their defaults,
// a value of the wrong kind is refused before anything is stored.
TEST(Dispatcher, PresetChangesAreReadAsTheSettingsFileReadsThem) {
  TempHome home;
  // Only theme is given, with one key the preset does not know; the unknown key is dropped without
  // an error.
  EXPECT_EQ(error_of(Call{"desktop_set_preset", Json{{"preset", Json{{"theme", "dark"}, {"extra", 1}}}}, {}, "settings"}),
            "<ok null>");
  const settings::DesktopPreset stored = settings::load_settings().desktop_preset;
  EXPECT_EQ(stored.theme, "dark");
  // Neither this field nor the next was sent, so true is their default and not the false a blank
  // record would hold.
  EXPECT_TRUE(stored.icons_hidden);
  EXPECT_TRUE(stored.new_virtual_desktop);
  EXPECT_NE(error_of(Call{"desktop_set_preset", Json{{"preset", Json{{"wallpaper", "yes"}}}}, {}, "settings"}), "<ok null>");
  // Still true after the refused call: a value of the wrong kind changes nothing in the file.
  EXPECT_TRUE(settings::load_settings().desktop_preset.wallpaper);
  auto demo = call_and_wait(Call{"desktop_get_demo", Json::object(), {}, "settings"});
  ASSERT_TRUE(demo);
  // The full text pins the order of the keys as well as the values. It also shows that the dark
  // theme outlived the refused change.
  EXPECT_EQ(demo->dump(), R"({"on":false,"preset":{"icons_hidden":true,"theme":"dark","wallpaper":true,"taskbar_autohide":false,"hide_taskbar_badges":false,"new_virtual_desktop":true}})");
}

// Feedback and the tour answer from their own parts: without the statistics sender no
// feedback is taken, and a new profile still needs its tour.
TEST(Dispatcher, FeedbackAndTourAnswerFromTheirParts) {
  TempHome home;
  EXPECT_EQ(error_of(Call{"submit_feedback", Json{{"score", 1}, {"text", "x"}, {"email", ""}}, {}, "settings"}),
            "埋点管道未启用");
  EXPECT_EQ(error_of(Call{"guide_needed", Json::object(), {}, "guide"}), "<ok true>");
  // The same new profile that needs the tour does not need the disclaimer.
  EXPECT_EQ(error_of(Call{"disclaimer_needed", Json::object(), {}, "disclaimer"}), "<ok false>");
}

// The AI commands reach their own work: the catalogue answers, unknown models are named, and
// the inference commands report the missing runtime instead of a placeholder.
TEST(Dispatcher, AiCommandsAnswerFromTheirFeature) {
  TempHome home;
  // Points the resource lookup into the temporary home. This test puts nothing there, which is why
  // the runtime is expected to be missing below.
  setenv("VANTRIX_RESOURCES_DIR", (home.root() / "resources").c_str(), 1);
  auto list = call_and_wait(Call{"list_cutout_models", Json::object(), {}, "settings"});
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 4u);
  EXPECT_EQ(error_of(Call{"get_cutout_model", Json::object(), {}, "settings"}), R"(<ok "rmbg-14">)");
  // A known model without its files is simply not ready; an unknown name, as in the loop below, is
  // an error.
  EXPECT_EQ(error_of(Call{"is_cutout_model_ready", Json{{"model", "u2netp"}}, {}, "settings"}), "<ok false>");
  for (const char* command : {"is_cutout_model_ready", "set_cutout_model", "download_cutout_model"}) {
    EXPECT_EQ(error_of(Call{command, Json{{"model", "nope"}}, {}, "settings"}), "未知模型: nope") << command;
  }
  // Which of the two texts appears depends on the processor running the test, so the loop accepts
  // either. Both start with a code before the first colon.
  const std::string missing = "OCR_SDK_UNAVAILABLE:未找到内置的 ONNX Runtime（resources/OCR/libonnxruntime.so.1）";
  const std::string no_avx2 = "CPU_NO_AVX2:当前 CPU 不支持 AVX2 指令集，AI 抠图 / AI 擦图 / 提取文字不可用";
  for (const Call& call : {Call{"ai_remove_bg", Json{{"pngBase64", ""}}, {}, "annotator"},
                           Call{"ai_erase", Json{{"imgBase64", ""}, {"maskBase64", ""}}, {}, "annotator"}}) {
    const std::string text = error_of(call);
    EXPECT_TRUE(text == missing || text == no_avx2) << call.name << ": " << text;
  }
  // The variable belongs to the process and would otherwise point later tests at a removed folder.
  unsetenv("VANTRIX_RESOURCES_DIR");
}

// The command opens the settings window through the same operation as the tray's entry.
TEST(Dispatcher, OpenSettingsWindowShowsTheSettingsWindow) {
  int shown = 0;
  Status answer = kOk;
  hotkeys::actions::AppActions a;
  // The action holds references to the two locals. Changing answer later therefore changes what
  // the installed action returns, without installing it again.
  a.show_settings_window = [&] {
    ++shown;
    return answer;
  };
  hotkeys::actions::install(std::move(a));
  auto r = call_and_wait(Call{"open_settings_window", Json::object(), {}, "main"});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, Json(nullptr));
  EXPECT_EQ(shown, 1);
  // Giving the Status a text makes it a failure, and the command must pass that text on unchanged.
  answer = "创建设置窗口失败: no display";
  EXPECT_EQ(error_of(Call{"open_settings_window", Json::object(), {}, "main"}), "创建设置窗口失败: no display");
  EXPECT_EQ(shown, 2);
  // Replaces the action before shown and answer go out of scope; a later call would otherwise use
  // dead references.
  hotkeys::actions::install({});
}

TEST(Dispatcher, CustomShotRecordsAreReadByTheSettingsReader) {
  // Only the prefix is pinned. What follows it is the settings reader's own wording for a string
  // where a number belongs.
  EXPECT_NE(error_of(Call{"set_custom_shot_prefs", Json{{"prefs", Json{{"w", "wide"}}}}, {}, "custom-shot"})
                .find("invalid args `prefs` for command `set_custom_shot_prefs`: "),
            std::string::npos);
}

TEST(Dispatcher, CustomShotPrefsAreStoredNormalisedAndAnswered) {
  TempHome home;
  // Both numbers are out of range but of the right kind, so they are stored at the nearest limit
  // instead of being refused: 50000 becomes 40000 and -3 becomes 0.
  EXPECT_EQ(error_of(Call{"set_custom_shot_prefs", Json{{"prefs", Json{{"w", 50000}, {"delay_sec", -3}}}}, {}, "custom-shot"}),
            "<ok null>");
  auto prefs = call_and_wait(Call{"get_custom_shot_prefs", Json::object(), {}, "custom-shot"});
  ASSERT_TRUE(prefs) << prefs.error();
  EXPECT_EQ((*prefs)["w"], 40000);
  EXPECT_EQ((*prefs)["delay_sec"], 0.0);
  // The answer keeps the record's field order. Sorted by name, delay_sec would come before pos_on.
  EXPECT_EQ(prefs->begin().key(), "pos_on");
  // Without the shell's window service the window commands say so, never pretending.
  EXPECT_EQ(error_of(Call{"open_custom_shot", Json::object(), {}, "main"}), "自定义截图服务尚未启动");
  EXPECT_EQ(error_of(Call{"custom_shot_ready", Json::object(), {}, "custom-shot"}), "<ok null>");
}

// Without the worker the element query answers the empty record for the page's capture.
TEST(Dispatcher, ElementQueryWithoutWorkerAnswersEmpty) {
  // Negative coordinates are valid input, as on a screen to the left of the main one. The answer
  // repeats the capture id, 4, so that the page can match it to its request.
  EXPECT_EQ(error_of(Call{"ui_element_from_point",
                          Json{{"captureId", 4}, {"mouseX", -10}, {"mouseY", 0}, {"originX", -1920}, {"originY", 0}}, {},
                          "annotator"}),
            R"(<ok {"capture_id":4,"rects":[],"retryable":false}>)");
}

TEST(Dispatcher, SettingsCommandsChangeTheFile) {
  TempHome home;
  EXPECT_EQ(error_of(Call{"set_max_restorable_pins", Json{{"count", 50}}, {}, "settings"}), "<ok null>");
  // A count of 50 is cut to 20 when it is stored, not refused. The same 20 then comes back through
  // get_settings.
  EXPECT_EQ(settings::load_settings().max_restorable_closed_pins, 20u);
  auto all = call_and_wait(Call{"get_settings", Json::object(), {}, "settings"});
  ASSERT_TRUE(all);
  EXPECT_EQ((*all)["max_restorable_closed_pins"], 20);
  EXPECT_EQ(all->begin().key(), "capture_shortcut");  // the record's own field order
}

// The test program's folder is neither a package nor a portable folder: nothing decides the
// kind until the user chooses one, and the choice then holds for this program.
TEST(Dispatcher, DistributionKindIsUndecidedUntilChosen) {
  TempHome home;
  EXPECT_EQ(error_of(Call{"get_distribution_kind", Json::object(), {}, "settings"}), "<ok \"\">");
  EXPECT_EQ(error_of(Call{"set_distribution_kind", Json{{"kind", "tarball"}}, {}, "settings"}), "<ok null>");
  EXPECT_EQ(error_of(Call{"get_distribution_kind", Json::object(), {}, "settings"}), "<ok \"tarball\">");
  // This kind is refused while tarball was accepted, and the text is only required to mention the
  // argument.
  EXPECT_NE(error_of(Call{"set_distribution_kind", Json{{"kind", "msi"}}, {}, "settings"}).find("kind"), std::string::npos);
  // The reason given is that this build has no package identifier configured, so the expectation
  // is tied to how the test program is built.
  EXPECT_EQ(error_of(Call{"open_store_page", Json::object(), {}, "settings"}), "打开软件中心失败: 本构建未配置软件包标识");
}

TEST(Dispatcher, LaunchModeAndTelemetryReachTheFileAndTheLogOnEntry) {
  TempHome home;
  EXPECT_EQ(error_of(Call{"get_autostart", Json::object(), {}, "settings"}), "<ok false>");
  // The mode has to show up both in get_autostart and as a desktop entry in the autostart folder,
  // from which the session starts programs at log-on. Switching it off must also clear the stored
  // setting.
  EXPECT_EQ(error_of(Call{"set_launch_mode", Json{{"mode", "user"}}, {}, "settings"}), "<ok null>");
  EXPECT_EQ(error_of(Call{"get_autostart", Json::object(), {}, "settings"}), "<ok true>");
  EXPECT_TRUE(std::filesystem::exists(home.root() / "config" / "autostart" / "Vantrix.desktop"));
  EXPECT_EQ(error_of(Call{"set_launch_mode", Json{{"mode", "off"}}, {}, "settings"}), "<ok null>");
  EXPECT_EQ(error_of(Call{"get_autostart", Json::object(), {}, "settings"}), "<ok false>");
  EXPECT_FALSE(settings::load_settings().autostart);

  EXPECT_EQ(error_of(Call{"set_telemetry", Json{{"enabled", false}}, {}, "settings"}), "<ok null>");
  EXPECT_FALSE(settings::load_settings().telemetry_enabled);
  // Before any settings window exists the title-bar refresh answers null and makes nothing.
  EXPECT_EQ(error_of(Call{"refresh_settings_title_bar", Json::object(), {}, "settings"}), "<ok null>");
}

TEST(Dispatcher, UsageStatisticsCommandsFollowTheSwitch) {
  TempHome home;
  // The counters belong to the process, not to the temporary home, so counts from earlier tests
  // have to go first.
  usage::reset_for_test();
  EXPECT_EQ(error_of(Call{"set_telemetry", Json{{"enabled", true}}, {}, "settings"}), "<ok null>");
  EXPECT_EQ(error_of(Call{"bump_usage", Json{{"key", "tab.settings_about"}}, {}, "settings"}), "<ok null>");
  // An invalid key is no error for the page, and is not counted.
  EXPECT_EQ(error_of(Call{"bump_usage", Json{{"key", "tab.Settings"}}, {}, "settings"}), "<ok null>");
  // Exactly one entry with count 1: the key with the capital letter was answered like the valid
  // one but left no trace.
  EXPECT_EQ(usage::snapshot(), (usage::Counters{{"tab.settings_about", 1}}));
  // The event commands are checked only for their null answer, not for what they record.
  EXPECT_EQ(error_of(Call{"vps_track_cmd", Json{{"name", "app_error"}, {"props", Json::object()}}, {}, "annotator"}),
            "<ok null>");
  EXPECT_EQ(error_of(Call{"track_event_cmd", Json{{"name", "screenshot_copied"}}, {}, "annotator"}), "<ok null>");
  EXPECT_EQ(error_of(Call{"track_save", Json{{"destPath", "/tmp/a.png"}, {"ext", "png"}, {"customized", false},
                                             {"kind", "screenshot"}}, {}, "annotator"}),
            "<ok null>");
  // The switch turned off forgets what was counted and stops counting at once.
  EXPECT_EQ(error_of(Call{"set_telemetry", Json{{"enabled", false}}, {}, "settings"}), "<ok null>");
  EXPECT_TRUE(usage::snapshot().empty());
  // With the switch off the page still gets a normal answer, so it need not know the setting.
  EXPECT_EQ(error_of(Call{"bump_usage", Json{{"key", "tab.settings_about"}}, {}, "settings"}), "<ok null>");
  EXPECT_TRUE(usage::snapshot().empty());
  usage::reset_for_test();
}

TEST(Dispatcher, ResultsThatJsonCannotCarryBecomeErrors) {
  EXPECT_EQ(*encode_result(Json{{"a", 1}}), "{\"a\":1}");
  // The byte 0xff cannot occur in UTF-8, and JSON text must be UTF-8, so this value cannot be
  // written. The failure has to come back as an error result.
  auto bad = encode_result(Json("\xff\xfe"));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("无法序列化命令结果"), std::string::npos);
}

TEST(Dispatcher, ErrorTextsReachThePageAsUtf8) {
  EXPECT_EQ(encode_error("解析有道响应失败: x"), "解析有道响应失败: x");
  // Only the invalid byte is replaced, by U+FFFD; the quotes around it stay unescaped because
  // errors are sent as plain text, not as JSON.
  EXPECT_EQ(encode_error("last read: '\"1\xff'"), "last read: '\"1\uFFFD'");
}

}  // namespace
}  // namespace bridge
