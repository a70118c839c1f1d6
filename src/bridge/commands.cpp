// The one table of every command pages can call. Each row: name, mode, the arguments in the
// order the handler reads them, the handler. A feature this build does not have yet answers
// its "NOT_AVAILABLE:" text from `later(...)`; replace that with the real handler when the
// feature lands.
#include "bridge/commands.h"

#include <unordered_map>

#include <spdlog/spdlog.h>

#include "common/base64.h"
#include "common/not_available.h"
#include "about/about.h"
#include "admin/admin.h"
#include "appearance/commands.h"
#include "bridge/link_commands.h"
#include "bridge/log_commands.h"
#include "admin/launch_mode.h"
#include "audio/devices.h"
#include "bridge/raw_body.h"
#include "capture/commands.h"
#include "clipboard/writer.h"
#include "custom_shot/commands.h"
#include "cutout/catalogue.h"
#include "cutout/download.h"
#include "desktop/presentation.h"
#include "cutout/remove_background.h"
#include "diagnostics/diagnostics.h"
#include "editor/pending.h"
#include "editor/window.h"
#include "erase/inpaint.h"
#include "feedback/submit.h"
#include "feedback_prompt/invite.h"
#include "guide/guide.h"
#include "hotkeys/app_actions.h"
#include "hotkeys/commands.h"
#include "i18n/commands.h"
#include "notify/after_capture.h"
#include "ocr/extract.h"
#include "online_translate/commands.h"
#include "pins/service.h"
#include "recording/files.h"
#include "recording/playable.h"
#include "recording/recorder.h"
#include "recording/overlay_hit.h"
#include "platform/pointer.h"
#include "platform/webp_encode.h"
#include "save_config/notify_saved.h"
#include "save_config/save_config.h"
#include "save_config/save_dir.h"
#include "settings/autostart.h"
#include "settings/settings_codec.h"
#include "settings/settings_commands.h"
#include "tasks/await_blocking.h"
#include "settings/translate_settings.h"
#include "tasks/tasks.h"
#include "updater/distribution.h"
#include "updater/update_commands.h"
#include "updater/update_config.h"
#include "telemetry/analytics.h"
#include "telemetry/saves.h"
#include "telemetry_vps/reports.h"
#include "usage/counters.h"
#include "ui_automation/commands.h"

namespace bridge {
namespace {

using enum Kind;
using enum Mode;
using not_available::Feature;

// Turns a Status into the reply of a command that has no result of its own. A Status that holds a
// value is a failure and the value is its text, which is the reverse of Result, where holding a
// value means success. Mixing the two tests up would answer errors as successes.
Reply done(const Status& s) {
  if (s) return Error{*s};
  // Success is JSON null, still a value inside the Reply, so the page's call succeeds with nothing
  // in it.
  return Json(nullptr);
}

// Turns a Result into a reply for a command that returns something. J can be any type the Json
// constructor accepts: a text, a number, a Json value or a struct with a to_json conversion. The
// Result is taken by value so that its content can be moved out below instead of copied.
template <class J>
Reply answer(Result<J> r) {
  // The error text goes to the page unchanged. A command that wants a prefix or a text of its own
  // has to build it before calling this.
  if (!r) return Error{r.error()};
  // Parentheses and not braces: with nlohmann's Json, a braced single value can be read as an
  // initializer list and become a one-element array, so "a" could reach the page as ["a"].
  return Json(std::move(*r));
}

// Telemetry keeps an event's property keys in ascending byte order, whatever order the page
// wrote them in.
nlohmann::json sorted_json(const Json& v) { return nlohmann::json::parse(v.dump()); }

[[maybe_unused]] Handler later(Feature f) {
  return [f](const Invocation&) -> Reply { return Error{not_available::text(f)}; };
}

// Builds the handler for a command that passes one boolean to a setter and reports its Status. The
// setter is a plain function pointer, so its signature has to match exactly; a function with more
// parameters or another return type needs its own lambda in the table. The key given here must be
// the one declared in the same row, because the accessor assumes a declared key of the matching
// kind.
Handler flag_setter(Status (*set)(bool), const char* key) {
  // Both captures are pointers copied into the handler. The handler lives as long as the table
  // does, so the key has to be a string literal or something else that lasts as long; a pointer
  // into a temporary string would dangle by the first call.
  return [set, key](const Invocation& in) { return done(set(in.args.flag(key))); };
}
// The same pattern for one unsigned number. No range is applied here beyond the type's own: 0 and
// 4294967295 both go to the setter as they are, and a refusal comes back as its Status text.
Handler u32_setter(Status (*set)(uint32_t), const char* key) {
  return [set, key](const Invocation& in) { return done(set(in.args.u32(key))); };
}
// The same pattern for one text. The setter takes a const reference, and the temporary that text()
// returns lives until the call ends, so a setter that wants to keep the text has to copy it.
Handler text_setter(Status (*set)(const std::string&), const char* key) {
  return [set, key](const Invocation& in) { return done(set(in.args.text(key))); };
}

// Record arguments that have a reader in the settings module are checked by that reader,
// so a command refuses exactly what the settings file would refuse.
template <class T>
ArgSpec settings_record(const char* key, const char* name) {
  // The lambda captures nothing, since the record type T is fixed by the template. Each use of
  // settings_record with another T therefore yields its own check, stored in the row's ArgSpec.
  RecordCheck check = [](const Json& v) -> std::optional<std::string> {
    // The value is written out as text and parsed again because the settings reader works on its
    // own module's JSON nodes and not on the bridge's Json. Should that parse fail, its error
    // becomes the reason the argument is refused.
    auto node = settings::json::parse(v.dump());
    if (!node) return node.error();
    // A throwaway record: read_value needs somewhere to write, but only its answer counts here.
    // Nothing of the record is kept, so a handler that wants the typed value reads it again with
    // settings_record_value.
    T out{};
    return settings::read_value(*node, out);
  };
  // The fields are given in ArgSpec's order: key, kind, record name, check. The last one, choices,
  // stays at its empty default because only OneOf uses it.
  return ArgSpec{key, Record, name, std::move(check)};
}

// The record of an argument `settings_record` has already checked.
template <class T>
T settings_record_value(const Invocation& in, const char* key) {
  // Starts from T's default values, so the result is fully initialised even on the path where the
  // parse below gives no node and nothing is read.
  T out{};
  // The same text round trip as in the check, on the same argument, so a record that passed there
  // reads the same way here. The reason returned by read_value is dropped for that cause. Using
  // this with a key that was not declared through settings_record for the same T would hide a
  // refusal and hand back a partly filled or default record.
  if (auto node = settings::json::parse(in.args.value(key).dump())) (void)settings::read_value(*node, out);
  return out;
}

// The body and headers are checked before the feature's work, which then owns the pixels' view.
Reply set_clipboard_image_raw(const Invocation& in) {
  // The row for this command declares no arguments, since the body holds bytes and not JSON.
  // Width, height and pixels all come from read_rgba_body, and its error text is the reply when
  // they do not fit.
  auto pic = read_rgba_body(in.call);
  if (!pic) return Error{pic.error()};
  // The size of the whole body as it arrived, passed on beside the decoded picture. std::get
  // throws if the body holds JSON, so this line must stay below the check above, which it relies
  // on to have turned such a call away.
  const size_t received = std::get<RawBytes>(in.call.body).bytes.size();
  return done(clipboard::set_clipboard_image(pic->pixels, pic->width, pic->height, received));
}

// WebP files for the pages' saves, whose canvas cannot write WebP: the picture's RGBA pixels
// in, the file as Base64 out. "x-quality" is the encoder's quality, 0 to 100.
Reply encode_webp(const Invocation& in) {
  // The picture is read before the quality header, so a call with both wrong gets the picture's
  // error. Nothing is encoded until both have passed.
  auto pic = read_rgba_body(in.call);
  if (!pic) return Error{pic.error()};
  const std::string* header = find_header(in.call.headers, "x-quality");
  // A missing header and one that cannot be parsed both end as an empty optional, so the next line
  // handles them together. There is no default quality: the page has to send one.
  auto quality = header ? parse_size_header(*header) : std::nullopt;
  // The empty test has to come first, as the comparison reads the value. 100 is accepted, 101 is
  // refused, and a missing, unreadable or too large value all give the same text. For a header of
  // "85" the encoder gets 85.0.
  if (!quality || *quality > 100) return Error{"缺少或非法的 header x-quality"};
  auto file = platform::encode_webp(pic->pixels, pic->width, pic->height, static_cast<float>(*quality));
  if (!file) return Error{file.error()};
  // The encoded file is binary and a JSON string has to be valid UTF-8, so it travels as Base64.
  // That makes the reply about a third longer than the file: 300 bytes become 400 characters.
  return Json(base64::encode(*file));
}

// The page ignores a failure; the log keeps why the pointer did not move.
Reply set_cursor_pos(int32_t x, int32_t y) {
  // warp_pointer answers a reason when it fails and nothing when it succeeds, so entering this
  // branch means the pointer did not move. The page gets a fixed text, while the detailed reason
  // goes to the log only.
  if (auto err = platform::warp_pointer(x, y)) {
    spdlog::warn("[截图] 移动鼠标指针失败: {}", *err);
    return Error{"SetCursorPos 失败"};
  }
  return Json(nullptr);
}

// Like the other raw-body commands, this one is declared with an empty argument list and takes its
// input from the call itself. The PNG is checked first, so the editor is not called for a body
// that read_png_body refuses, and what the editor returns is the reply.
Reply save_pending_capture(const Invocation& in) {
  auto png = read_png_body(in.call);
  if (!png) return Error{png.error()};
  return answer(editor::save_pending_capture(*png));
}

// "frame" is the recorded region and "shown" the part of the hit area that is drawn, each as
// [x, y, w, h]; anything else draws no frame, or the whole hit area.
Reply enter_record_overlay(const Invocation& in) {
  // Reads one optional rectangle by its key. It needs exactly four numbers: [10, 20, 300, 200]
  // gives x 10, y 20, width 300, height 200. A missing key, a null, or a list of three or five
  // numbers gives no rectangle and no error. The size test also guards the four index reads that
  // follow it.
  auto rect_arg = [&](const char* name) -> std::optional<geometry::Rect> {
    if (auto f = in.args.opt_i32_list(name); f && f->size() == 4) return geometry::Rect{(*f)[0], (*f)[1], (*f)[2], (*f)[3]};
    return std::nullopt;
  };
  // x and y are signed, as a monitor left of or above the primary one has negative coordinates,
  // while w and h are unsigned. The frame comes before the shown part; both have the same type, so
  // swapping them would still compile.
  return done(recording::enter_record_overlay(in.args.i32("x"), in.args.i32("y"), in.args.u32("w"), in.args.u32("h"),
                                              rect_arg("frame"), rect_arg("shown")));
}

// Hands the page's feedback over as one Submission. The braces fill it by position, so the order
// has to follow the struct's members. "text" and "email" are both plain strings, and the compiler
// would not notice if they changed places. The last two stay optional, so a page may leave out the
// source and its detail.
Reply submit_feedback(const Invocation& in) {
  feedback::Submission sub{in.args.f64("score"), in.args.text("text"), in.args.text("email"),
                           in.args.opt_text_list("source"), in.args.opt_text("sourceDetail")};
  return answer(feedback::submit(sub));
}

// Extraction gives a struct of its own, which ocr::to_json turns into the shape the page receives.
// This step keeps an error as it is and converts only a success, so the table row can pass the
// outcome straight to answer(). The picture's text is moved in because it can be large.
Result<Json> ocr_answer(std::string png_base64) {
  auto r = ocr::extract_text(std::move(png_base64));
  if (!r) return Error{r.error()};
  return ocr::to_json(*r);
}

// Collects the save settings the page sent into one change. Every field is optional, and one that
// is missing or null arrives as an empty optional. False, 0 and an empty text therefore remain
// real values that can be told apart from "not sent". A new setting needs its key in the table row
// as well as a line here, with matching kinds.
Reply set_save_config(const Invocation& in) {
  save_config::SaveConfigChange c;
  c.quality = in.args.opt_i32("quality");
  c.name_template = in.args.opt_text("nameTemplate");
  c.remember_ext = in.args.opt_flag("rememberExt");
  c.quick_dir = in.args.opt_text("quickDir");
  c.quick_notify = in.args.opt_flag("quickNotify");
  c.auto_enabled = in.args.opt_flag("autoEnabled");
  c.auto_dir = in.args.opt_text("autoDir");
  return done(save_config::set_save_config(c));
}

// The notification service is asked on a worker; the page never waits for it.
Reply notify_saved(const Invocation& in) {
  // The captures copy the three values out of the arguments before this function returns. The
  // worker may run after the invocation is gone, so capturing the reference instead could leave it
  // reading freed memory.
  tasks::spawn([ok = in.args.flag("ok"), path = in.args.text("path"), error = in.args.text("error")] {
    save_config::notify_saved(ok, path, error);
  });
  // Answers as soon as the task has been handed over. The page therefore gets null whether or not
  // the notification is shown later, and no error from the worker can reach it through this reply.
  return Json(nullptr);
}

// Gathers the pin's unscaled size and its last view into one request, next to the label that names
// the pin. All ten arguments are required by the table row, so no defaults are filled in here.
Reply close_pin(const Invocation& in) {
  pins::CloseRequest r;
  r.base_w = in.args.f64("baseW");
  r.base_h = in.args.f64("baseH");
  // The view is filled by position: x, y, scale, rotation, the two flips, then opacity. The order
  // has to match the struct's members. Several neighbours share a type, such as x with y and flipH
  // with flipV, so a swap would compile and store the wrong view.
  r.view = {in.args.i32("x"), in.args.i32("y"), in.args.f64("scale"), in.args.i32("rotation"),
            in.args.flag("flipH"), in.args.flag("flipV"), in.args.f64("opacity")};
  return done(pins::close_pin_command(in.args.text("label"), r));
}

// The AI commands' work runs on the blocking pool; a task that does not complete answers its
// command's own prefix with the reason.
template <class Work>
Reply blocking_answer(const char* failed_prefix, Work work) {
  // There are two layers of failure here. The outer Result tells whether the task ran to its end;
  // the inner one is the work's own outcome. The handler waits at this line, which is why the
  // commands using it are declared Async in the table.
  auto r = tasks::await_blocking<Result<std::string>>(std::move(work));
  // Only a task that did not complete gets the prefix. For the background removal command a reason
  // "x" reads "抠图任务异常: x", whereas an error the work itself returned is passed on without it by
  // the line below.
  if (!r) return Error{failed_prefix + r.error()};
  return answer(std::move(*r));
}

Reply ai_remove_bg(const Invocation& in) {
  // The lambda owns its copy of the picture's text, so the work on the pool does not depend on the
  // invocation staying alive.
  return blocking_answer("抠图任务异常: ", [text = in.args.text("pngBase64")] { return cutout::remove_background(text); });
}

Reply ai_erase(const Invocation& in) {
  // The picture comes first and the mask second, and both are Base64 texts of the same type, so
  // their order in this call is the only thing that tells them apart.
  return blocking_answer("擦图任务异常: ", [img = in.args.text("imgBase64"), mask = in.args.text("maskBase64")] {
    return erase::run_inpaint(img, mask);
  });
}

// The recording's long steps (encoder probe, first frame, sound start, joining, GIF pass,
// mux, probes) run on the blocking pool, never on the event loop.
template <class Work>
Reply blocking_status(const char* failed_prefix, Work work) {
  // The variant for work that has no result. Here too r tells whether the task completed, while *r
  // is the Status of the work, where a held value means failure.
  auto r = tasks::await_blocking<Status>(std::move(work));
  if (!r) return Error{failed_prefix + r.error()};
  // The inner Status must go through done() and not be tested like r: an empty one is a success
  // and becomes null.
  return done(*r);
}

// The variant for work that builds its own JSON. The value type is the ordered one, the same as
// the bridge's Json, so the page sees the keys in the order the work wrote them.
template <class Work>
Reply blocking_json(const char* failed_prefix, Work work) {
  auto r = tasks::await_blocking<Result<nlohmann::ordered_json>>(std::move(work));
  if (!r) return Error{failed_prefix + r.error()};
  return answer(std::move(*r));
}

// Collects the update and proxy settings the page sent, with the same rule as for the save
// settings: a missing or null key is an empty optional, so switching something off means sending
// false and not leaving the key out. Every key read here has to be declared in the command's row
// with the matching optional kind.
Reply set_update_config(const Invocation& in) {
  updater::UpdateConfigChange c;
  c.check_on_startup = in.args.opt_flag("checkOnStartup");
  c.interval_enabled = in.args.opt_flag("intervalEnabled");
  c.interval_hours = in.args.opt_u32("intervalHours");
  c.include_beta = in.args.opt_flag("includeBeta");
  c.auto_download = in.args.opt_flag("autoDownload");
  c.silent_install = in.args.opt_flag("silentInstall");
  c.proxy_type = in.args.opt_text("proxyType");
  c.proxy_host = in.args.opt_text("proxyHost");
  // The port is read as a 16-bit number, so the field can hold 0 to 65535 and nothing above.
  c.proxy_port = in.args.opt_u16("proxyPort");
  c.proxy_needs_auth = in.args.opt_flag("proxyNeedsAuth");
  c.proxy_user = in.args.opt_text("proxyUser");
  c.proxy_pass = in.args.opt_text("proxyPass");
  return done(updater::save_update_config(c));
}

// Builds the recording request and fills in the defaults for what the page left out. A call with
// no arguments set asks for no microphone, speaker sound on, and no GIF. Region, quality, format
// and frame rate have no default at this level; they stay empty optionals, and
// recording::start_record sees that they were not given.
Reply start_record(const Invocation& in) {
  recording::StartRequest r;
  r.mic = in.args.opt_flag("mic").value_or(false);
  // The speaker's default is true while the microphone's is false, so a page that wants a silent
  // recording has to send "spk": false.
  r.spk = in.args.opt_flag("spk").value_or(true);
  r.mic_id = in.args.opt_text("micId").value_or("");
  r.spk_id = in.args.opt_text("spkId").value_or("");
  r.region = in.args.opt_i32_list("region");
  r.quality = in.args.opt_text("quality");
  r.format = in.args.opt_text("format");
  r.gif = in.args.opt_flag("gif").value_or(false);
  r.fps = in.args.opt_u32("fps");
  // The request is captured by copy, so the pool works on its own. The text returned on success is
  // the command's result, and the prefix appears only if the task itself did not complete.
  return blocking_answer("录制任务异常: ", [r] { return recording::start_record(r); });
}

// The id is looked up before anything is fetched, so an unknown model is answered at once with a
// text that names it. find_entry gives a null pointer for such an id, which makes this test
// necessary before the entry is dereferenced below.
Reply download_cutout_model(const Invocation& in) {
  const std::string id = in.args.text("model");
  const cutout::CatalogueEntry* entry = cutout::find_entry(id);
  if (!entry) return Error{cutout::unknown_model_text(id)};
  return done(cutout::download_and_select(*entry));
}

// Builds the rows in the order they are written. A key appears twice in most rows with arguments,
// once in the declared list and once in the handler, and nothing at compile time ties the two
// together: renaming a key or changing its kind has to be done in both places. Raw-body commands
// declare an empty list, because their input is not JSON arguments.
std::vector<Command> build_table() {
  // The closed set for set_distribution_kind. The row copies it into its ArgSpec, so this local
  // may go when the function returns. The two empty braces before it in that row stand for the
  // record name and the check, which OneOf does not use.
  const std::vector<std::string> kDistributionKinds = {"deb", "tarball", "portable"};
  return {
      // Application shell
      {"open_log_dir", Sync, {}, [](const Invocation&) { return done(open_log_dir()); }},
      {"export_diagnostics", Sync, {}, [](const Invocation&) { return answer(diagnostics::export_diagnostics()); }},
      {"get_log_level", Sync, {}, [](const Invocation&) { return answer(get_log_level()); }},
      {"set_log_level", Sync, {{"level", Text}}, text_setter(set_log_level, "level")},
      {"dbg_log", Sync, {{"msg", Text}, {"level", OptText}}, [](const Invocation& in) { return done(dbg_log(in.args.text("msg"), in.args.opt_text("level"))); }},
      {"get_about", Sync, {}, [](const Invocation&) { return answer(about::get_about()); }},
      {"get_ai_capability", Sync, {}, [](const Invocation&) { return answer(about::get_ai_capability()); }},
      {"get_admin_autostart", Sync, {}, [](const Invocation&) { return answer(admin::get_admin_autostart()); }},
      {"set_admin_autostart", Async, {{"enabled", Flag}}, [](const Invocation& in) { return done(admin::set_admin_autostart(in.args.flag("enabled"))); }},
      {"set_launch_mode", Async, {{"mode", Text}}, [](const Invocation& in) { return done(admin::set_launch_mode(in.args.text("mode"))); }},
      {"restart_as_admin", Async, {}, [](const Invocation&) { return done(admin::restart_as_admin()); }},

      // Command bridge and page foundation
      {"set_language", Sync, {{"lang", Text}}, text_setter(i18n::set_language, "lang")},
      {"get_language", Sync, {}, [](const Invocation&) { return answer(i18n::get_language()); }},
      {"get_system_locale", Sync, {}, [](const Invocation&) { return answer(i18n::get_system_locale()); }},
      {"set_ui_theme", Sync, {{"theme", Text}}, text_setter(appearance::set_ui_theme, "theme")},
      {"get_ui_theme", Sync, {}, [](const Invocation&) { return answer(appearance::get_ui_theme()); }},
      {"get_system_theme", Async, {}, [](const Invocation&) { return answer(appearance::get_system_theme()); }},
      {"set_tray_icon_theme", Sync, {{"theme", Text}}, text_setter(appearance::set_tray_icon_theme, "theme")},
      {"set_ui_font", Sync, {{"family", Text}, {"size", U32}}, [](const Invocation& in) { return done(appearance::set_ui_font(in.args.text("family"), in.args.u32("size"))); }},
      {"open_url", Sync, {{"url", Text}}, [](const Invocation& in) { return answer(open_url(in.args.text("url"))); }},

      // Settings and persistence: auto-start
      {"set_autostart", Sync, {{"enabled", Flag}}, flag_setter(settings::set_autostart, "enabled")},
      {"get_autostart", Sync, {}, [](const Invocation&) { return answer(settings::get_autostart()); }},

      // Settings and persistence: settings window and settings commands
      {"get_settings", Sync, {}, [](const Invocation&) -> Reply { return settings::get_settings(); }},
      {"open_settings_window", Async, {}, [](const Invocation&) { return done(hotkeys::actions::current().show_settings_window()); }},
      {"refresh_settings_title_bar", Async, {}, [](const Invocation&) -> Reply { hotkeys::actions::current().refresh_settings_title_bar(); return Json(nullptr); }},
      {"set_convert_file_path", Sync, {{"enabled", Flag}}, flag_setter(settings::set_convert_file_path, "enabled")},
      {"set_max_restorable_pins", Sync, {{"count", U32}}, u32_setter(settings::set_max_restorable_pins, "count")},
      {"set_shortcut_hints", Sync, {{"enabled", Flag}}, flag_setter(settings::set_shortcut_hints, "enabled")},
      {"set_toolbar_grip", Sync, {{"enabled", Flag}}, flag_setter(settings::set_toolbar_grip, "enabled")},
      {"set_detect_ui_element", Sync, {{"enabled", Flag}}, flag_setter(settings::set_detect_ui_element, "enabled")},
      {"set_esc_confirm_disabled", Sync, {{"disabled", Flag}}, flag_setter(settings::set_esc_confirm_disabled, "disabled")},
      {"set_hide_ai_entry", Sync, {{"hidden", Flag}}, flag_setter(settings::set_hide_ai_entry, "hidden")},
      {"set_pin_copy_transparency", Sync, {{"mode", Text}}, text_setter(settings::set_pin_copy_transparency, "mode")},
      {"set_uia_hover_anim_ms", Sync, {{"ms", U32}}, u32_setter(settings::set_uia_hover_anim_ms, "ms")},
      {"set_capture_sel_corner_radius", Sync, {{"radius", U32}}, u32_setter(settings::set_capture_sel_corner_radius, "radius")},
      {"set_capture_done_mode", Sync, {{"mode", Text}}, text_setter(settings::set_capture_done_mode, "mode")},
      {"set_capture_page_visited", Sync, {{"visited", Flag}}, flag_setter(settings::set_capture_page_visited, "visited")},
      {"set_auto_ocr_after_capture", Sync, {{"enabled", Flag}}, flag_setter(settings::set_auto_ocr_after_capture, "enabled")},
      {"get_save_config", Sync, {}, [](const Invocation&) -> Reply { return Json(save_config::get_save_config()); }},
      {"set_save_config", Sync, {{"quality", OptI32}, {"nameTemplate", OptText}, {"rememberExt", OptFlag}, {"quickDir", OptText}, {"quickNotify", OptFlag}, {"autoEnabled", OptFlag}, {"autoDir", OptText}}, set_save_config},
      {"remember_save_ext", Sync, {{"ext", Text}}, [](const Invocation& in) -> Reply { save_config::remember_save_ext(in.args.text("ext")); return Json(nullptr); }},
      {"reset_save_config", Sync, {}, [](const Invocation&) { return done(save_config::reset_save_config()); }},
      {"notify_saved", Sync, {{"ok", Flag}, {"path", Text}, {"error", Text}}, notify_saved},
      {"open_folder", Sync, {{"dir", Text}}, [](const Invocation& in) { return done(save_config::open_folder(in.args.text("dir"))); }},

      // Screen capture and capture overlay
      {"start_capture", Async, {}, [](const Invocation&) { return done(capture::start_capture_command(false)); }},
      {"start_capture_copy", Async, {}, [](const Invocation&) { return done(capture::start_capture_command(true)); }},
      {"annotator_ready", Sync, {{"prewarmMs", OptF64}},
       [](const Invocation& in) { return done(capture::annotator_ready_command(in.args.opt_f64("prewarmMs"))); }},
      {"show_annotator", Async, {{"captureId", U64}},
       [](const Invocation& in) -> Reply {
         // The command returns its payload as JSON text and not as a Json value, which is why this
         // row does not simply use answer(): that would send the page one long string with JSON
         // inside it.
         auto t = capture::show_annotator_command(in.args.u64("captureId"));
         if (!t) return Error{t.error()};
         // Parsing turns the text into a real JSON value for the page, with its keys in their
         // written order. Json::parse throws on malformed text, so show_annotator_command has to
         // return well-formed JSON whenever it succeeds.
         return Json::parse(*t);
       }},
      {"capture_presented", Sync, {{"captureId", U64}, {"timing", Record, "FrontendCaptureTiming", capture::check_timing}},
       [](const Invocation& in) {
         // The timing object was declared with capture::check_timing as its reader, so the handler
         // passes it on as sent and does not check it a second time.
         return done(capture::capture_presented_command(in.args.u64("captureId"), in.args.value("timing")));
       }},
      // The page names the capture it hides, so that a late hide never ends a newer capture.
      {"hide_annotator", Async, {{"captureId", OptU64}},
       [](const Invocation& in) { return done(capture::hide_annotator_command(in.args.opt_u64("captureId"))); }},
      {"set_cursor_pos", Sync, {{"x", I32}, {"y", I32}}, [](const Invocation& in) -> Reply { return set_cursor_pos(in.args.i32("x"), in.args.i32("y")); }},
      {"ui_element_from_point", Async, {{"captureId", U64}, {"mouseX", I32}, {"mouseY", I32}, {"originX", I32}, {"originY", I32}},
       [](const Invocation& in) -> Reply {
         // Returned as it is, with neither done() nor answer(), since what the call gives already
         // converts to a Reply. The mouse position precedes the origin, and all four numbers have
         // the same type, so their order matters.
         return ui_automation::ui_element_from_point(in.args.u64("captureId"), in.args.i32("mouseX"), in.args.i32("mouseY"),
                                                     in.args.i32("originX"), in.args.i32("originY"));
       }},
      {"open_custom_shot", Async, {}, [](const Invocation&) { return done(custom_shot::open_custom_shot()); }},
      {"custom_shot_ready", Async, {}, [](const Invocation&) { return done(custom_shot::custom_shot_ready()); }},
      {"custom_shot_screen_bounds", Sync, {}, [](const Invocation&) { return answer(custom_shot::custom_shot_screen_bounds()); }},
      {"get_custom_shot_prefs", Sync, {}, [](const Invocation&) { return answer(custom_shot::get_custom_shot_prefs()); }},
      {"set_custom_shot_prefs", Sync, {settings_record<settings::CustomShotPrefs>("prefs", "CustomShotPrefs")},
       [](const Invocation& in) { return done(custom_shot::set_custom_shot_prefs(in.args.value("prefs"))); }},
      {"custom_shot_capture", Async, {settings_record<settings::CustomShotPrefs>("prefs", "CustomShotPrefs")},
       [](const Invocation& in) { return done(custom_shot::custom_shot_capture(in.args.value("prefs"))); }},
      {"custom_shot_cancel", Async, {settings_record<settings::CustomShotPrefs>("prefs", "CustomShotPrefs")},
       [](const Invocation& in) { return done(custom_shot::custom_shot_cancel(in.args.value("prefs"))); }},

      // Annotation engine and image editor
      {"open_editor_window", Async, {{"filePath", OptText}}, [](const Invocation& in) { return done(editor::show_editor_for_page(in.args.opt_text("filePath"))); }},
      {"editor_ready", Async, {}, [](const Invocation&) -> Reply { editor::editor_ready(); return Json(nullptr); }},
      {"save_pending_capture", Async, {}, save_pending_capture},
      {"encode_webp", Async, {}, encode_webp},

      // Pins and clipboard
      {"pin_image", Async, {{"pngBase64", Text}, {"physX", I32}, {"physY", I32}, {"physW", U32}, {"physH", U32}}, [](const Invocation& in) { return done(pins::pin_image_command(in.args.text("pngBase64"), in.args.i32("physX"), in.args.i32("physY"), in.args.u32("physW"), in.args.u32("physH"))); }},
      {"paste_pin", Async, {}, [](const Invocation&) { return done(pins::paste()); }},
      {"restore_last_pin", Async, {}, [](const Invocation&) { return done(pins::restore_last_pin()); }},
      {"get_paste_content", Sync, {{"label", Text}}, [](const Invocation& in) { return answer(pins::get_paste_content(in.args.text("label"))); }},
      {"place_pin", Sync, {{"label", Text}, {"cx", I32}, {"cy", I32}, {"wCss", F64}, {"hCss", F64}}, [](const Invocation& in) { return done(pins::place_pin_command(in.args.text("label"), in.args.i32("cx"), in.args.i32("cy"), in.args.f64("wCss"), in.args.f64("hCss"))); }},
      {"place_pin_at", Sync, {{"label", Text}, {"x", I32}, {"y", I32}, {"wCss", F64}, {"hCss", F64}}, [](const Invocation& in) { return done(pins::place_pin_at_command(in.args.text("label"), in.args.i32("x"), in.args.i32("y"), in.args.f64("wCss"), in.args.f64("hCss"))); }},
      {"close_pin", Sync, {{"label", Text}, {"baseW", F64}, {"baseH", F64}, {"x", I32}, {"y", I32}, {"scale", F64}, {"rotation", I32}, {"flipH", Flag}, {"flipV", Flag}, {"opacity", F64}}, close_pin},
      {"destroy_pin", Sync, {{"label", Text}}, [](const Invocation& in) { return done(pins::destroy_pin_command(in.args.text("label"))); }},
      {"toggle_hide_all_pins", Sync, {}, [](const Invocation&) { return done(pins::toggle_hide_all_pins()); }},
      {"toggle_pin_passthrough", Sync, {}, [](const Invocation&) { return done(pins::toggle_pin_passthrough()); }},
      {"get_color_card_expanded", Sync, {}, [](const Invocation&) -> Reply { return Json(pins::get_color_card_expanded()); }},
      {"set_color_card_expanded", Sync, {{"expanded", Flag}}, [](const Invocation& in) -> Reply { pins::set_color_card_expanded(in.args.flag("expanded")); return Json(nullptr); }},
      {"set_clipboard_text", Sync, {{"text", Text}}, [](const Invocation& in) { return done(clipboard::set_clipboard_text(in.args.text("text"))); }},
      {"set_clipboard_image_raw", Async, {}, set_clipboard_image_raw},

      // Hot keys, tray and presentation mode
      {"set_capture_shortcut", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_capture_shortcut, "shortcut")},
      {"set_capture_copy_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_capture_copy_hotkey, "shortcut")},
      {"set_custom_shot_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_custom_shot_hotkey, "shortcut")},
      {"set_paste_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_paste_hotkey, "shortcut")},
      {"set_hide_all_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_hide_all_hotkey, "shortcut")},
      {"set_passthrough_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_passthrough_hotkey, "shortcut")},
      {"set_demo_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_demo_hotkey, "shortcut")},
      {"get_shortcut_status", Sync, {}, [](const Invocation&) { return answer(hotkeys::get_shortcut_status()); }},
      {"reset_hotkeys", Sync, {}, [](const Invocation&) { return answer(hotkeys::reset_hotkeys()); }},
      // The desktop commands run off the main thread: the desktop may take its time.
      {"desktop_get_state", Async, {}, [](const Invocation&) -> Reply { return Json(desktop::get_state()); }},
      {"desktop_get_demo", Async, {}, [](const Invocation&) -> Reply { return Json(desktop::demo_state()); }},
      {"desktop_set_icons_hidden", Async, {{"hidden", Flag}}, [](const Invocation& in) { return done(desktop::set_icons_hidden(in.args.flag("hidden"))); }},
      {"desktop_apply_theme", Async, {{"mode", Text}, {"wallpaper", Flag}}, [](const Invocation& in) { return done(desktop::apply_theme(in.args.text("mode"), in.args.flag("wallpaper"))); }},
      {"desktop_set_taskbar_autohide", Async, {{"autohide", Flag}}, [](const Invocation& in) { return done(desktop::set_taskbar_autohide(in.args.flag("autohide"))); }},
      {"desktop_set_hide_badges", Async, {{"hide", Flag}}, [](const Invocation& in) { return done(desktop::set_hide_badges(in.args.flag("hide"))); }},
      {"desktop_set_preset", Async, {settings_record<settings::DesktopPreset>("preset", "DesktopPreset")}, [](const Invocation& in) { return done(desktop::set_preset(settings_record_value<settings::DesktopPreset>(in, "preset"))); }},
      {"desktop_restore", Async, {}, [](const Invocation&) { return done(desktop::restore()); }},
      {"desktop_toggle_demo", Async, {{"on", Flag}}, [](const Invocation& in) { return done(desktop::toggle_demo(in.args.flag("on"))); }},

      // Text extraction and AI image tools
      {"ocr_extract_text", Async, {{"pngBase64", Text}}, [](const Invocation& in) { return answer(ocr_answer(in.args.text("pngBase64"))); }},
      {"ai_remove_bg", Async, {{"pngBase64", Text}}, ai_remove_bg},
      {"ai_erase", Async, {{"imgBase64", Text}, {"maskBase64", Text}}, ai_erase},
      {"list_cutout_models", Sync, {}, [](const Invocation&) { return Reply(Json(cutout::list_models())); }},
      {"get_cutout_model", Sync, {}, [](const Invocation&) { return Reply(Json(cutout::current_model())); }},
      {"set_cutout_model", Sync, {{"model", Text}}, [](const Invocation& in) { return done(cutout::set_model(in.args.text("model"))); }},
      {"is_cutout_model_ready", Sync, {{"model", Text}}, [](const Invocation& in) { return answer(cutout::is_model_ready_command(in.args.text("model"))); }},
      {"download_cutout_model", Async, {{"model", Text}}, download_cutout_model},
      {"online_translate_image", Async, {{"pngBase64", Text}}, [](const Invocation& in) { return answer(online_translate::online_translate_image(in.args.text("pngBase64"))); }},
      {"test_translate_credential", Async, {{"provider", Text}, {"appKey", Text}, {"appSecret", Text}}, [](const Invocation& in) { return done(online_translate::test_translate_credential(in.args.text("provider"), in.args.text("appKey"), in.args.text("appSecret"))); }},
      {"set_translate_provider", Sync, {{"provider", Text}}, text_setter(settings::set_translate_provider, "provider")},
      {"set_translate_langs", Sync, {{"provider", Text}, {"source", Text}, {"target", Text}}, [](const Invocation& in) { return done(settings::set_translate_langs(in.args.text("provider"), in.args.text("source"), in.args.text("target"))); }},
      {"set_translate_credentials", Sync, {{"provider", Text}, {"appKey", Text}, {"appSecret", Text}}, [](const Invocation& in) { return done(settings::set_translate_credentials(in.args.text("provider"), in.args.text("appKey"), in.args.text("appSecret"))); }},
      {"get_translate_stats", Sync, {}, [](const Invocation&) -> Reply { return Json(settings::get_translate_stats()); }},

      // Screen recording
      {"start_record", Async, {{"mic", OptFlag}, {"spk", OptFlag}, {"micId", OptText}, {"spkId", OptText}, {"region", OptI32List}, {"quality", OptText}, {"format", OptText}, {"gif", OptFlag}, {"fps", OptU32}}, start_record},
      {"stop_record", Async, {{"discard", OptFlag}}, [](const Invocation& in) { return blocking_answer("录制任务异常: ", [d = in.args.opt_flag("discard").value_or(false)] { return recording::stop_record(d); }); }},
      {"set_record_paused", Async, {{"paused", Flag}}, [](const Invocation& in) { return blocking_status("录制任务异常: ", [p = in.args.flag("paused")] { return recording::set_record_paused(p); }); }},
      // Off the main thread: the recorder is held while an encoder starts or a pause ends one,
      // and a mute pressed meanwhile would freeze every window until then.
      {"set_record_audio", Async, {{"mic", OptFlag}, {"spk", OptFlag}}, [](const Invocation& in) { return blocking_status("录制任务异常: ", [m = in.args.opt_flag("mic"), s = in.args.opt_flag("spk")] { return recording::set_record_audio(m, s); }); }},
      {"enter_record_overlay", Sync, {{"x", I32}, {"y", I32}, {"w", U32}, {"h", U32}, {"frame", OptI32List}, {"shown", OptI32List}}, enter_record_overlay},
      {"leave_record_overlay", Sync, {}, [](const Invocation&) { return recording::leave_record_overlay(), Reply(Json(nullptr)); }},
      {"pause_overlay_hit", Sync, {}, [](const Invocation&) { return recording::pause_overlay_hit(), Reply(Json(nullptr)); }},
      {"open_recording", Sync, {{"path", Text}}, [](const Invocation& in) { return done(recording::open_recording(in.args.text("path"))); }},
      {"save_recording_as", Sync, {{"src", Text}, {"dest", Text}}, [](const Invocation& in) { return answer(recording::save_recording_as(in.args.text("src"), in.args.text("dest"))); }},
      {"save_recording_default", Sync, {{"src", Text}}, [](const Invocation& in) { return answer(recording::save_recording_default(in.args.text("src"))); }},
      {"save_recording_copy", Sync, {{"src", Text}, {"dest", Text}}, [](const Invocation& in) { return answer(recording::save_recording_copy(in.args.text("src"), in.args.text("dest"))); }},
      {"rename_recording", Sync, {{"src", Text}, {"newStem", Text}}, [](const Invocation& in) { return answer(recording::rename_recording(in.args.text("src"), in.args.text("newStem"))); }},
      {"reveal_in_folder", Async, {{"path", Text}}, [](const Invocation& in) { return done(recording::reveal_in_folder(in.args.text("path"))); }},
      {"delete_tmp_recording", Sync, {{"path", Text}}, [](const Invocation& in) { return done(recording::delete_tmp_recording(in.args.text("path"))); }},
      {"probe_recording", Async, {{"path", Text}}, [](const Invocation& in) { return blocking_json("录制任务异常: ", [p = in.args.text("path")] { return recording::probe_recording(p); }); }},
      {"list_audio_devices", Async, {}, [](const Invocation&) { return answer(audio::list_audio_devices()); }},

      // Updates and distribution
      {"check_update", Async, {{"includeBeta", OptFlag}}, [](const Invocation& in) { return answer(updater::check_update(in.args.opt_flag("includeBeta"))); }},
      {"start_update_download", Sync, {}, [](const Invocation&) { return done(updater::start_update_download()); }},
      {"resume_update_download", Sync, {}, [](const Invocation&) { return done(updater::resume_update_download()); }},
      {"cancel_update_download", Sync, {}, [](const Invocation&) { return done(updater::cancel_update_download()); }},
      {"get_update_state", Sync, {}, [](const Invocation&) -> Reply { return Json(updater::get_update_state()); }},
      {"apply_update", Async, {}, [](const Invocation&) { return done(updater::apply_update()); }},
      {"set_distribution_kind", Sync, {{"kind", OneOf, {}, {}, kDistributionKinds}}, [](const Invocation& in) { return done(updater::set_distribution_kind(in.args.text("kind"))); }},
      {"get_distribution_kind", Sync, {}, [](const Invocation&) -> Reply { return Json(updater::get_distribution_kind()); }},
      {"open_store_page", Sync, {}, [](const Invocation&) { return done(updater::open_store_page()); }},
      {"get_eol_notice", Sync, {}, [](const Invocation&) -> Reply { return Json(updater::get_eol_notice()); }},
      {"dismiss_eol_notice", Sync, {}, [](const Invocation&) { return done(updater::dismiss_eol_notice()); }},
      {"get_update_badge", Sync, {}, [](const Invocation&) -> Reply { return Json(updater::get_update_badge()); }},
      {"mark_update_seen", Sync, {}, [](const Invocation&) { return done(updater::mark_update_seen()); }},
      {"get_update_config", Sync, {}, [](const Invocation&) -> Reply { return Json(updater::get_update_config()); }},
      {"set_update_config", Sync, {{"checkOnStartup", OptFlag}, {"intervalEnabled", OptFlag}, {"intervalHours", OptU32}, {"includeBeta", OptFlag}, {"autoDownload", OptFlag}, {"silentInstall", OptFlag}, {"proxyType", OptText}, {"proxyHost", OptText}, {"proxyPort", OptU16}, {"proxyNeedsAuth", OptFlag}, {"proxyUser", OptText}, {"proxyPass", OptText}}, set_update_config},

      // Telemetry, feedback and notices
      {"set_telemetry", Sync, {{"enabled", Flag}}, flag_setter(settings::set_telemetry, "enabled")},
      {"track_event_cmd", Sync, {{"name", Text}, {"props", OptObject}}, [](const Invocation& in) -> Reply {
         // Props that are missing or null become an empty optional, so an event without properties
         // stays different from one with an empty object {}.
         auto props = in.args.opt_value("props");
         // The keys are sorted on the way: {"b":1,"a":2} is sent as {"a":2,"b":1}. Wrapping the
         // sorted value in std::optional gives both sides of the conditional a common type.
         telemetry::analytics::send_event(in.args.text("name"), props ? std::optional(sorted_json(*props)) : std::nullopt);
         return Json(nullptr);
       }},
      {"track_save", Sync, {{"destPath", Text}, {"ext", Text}, {"customized", Flag}, {"kind", Text}}, [](const Invocation& in) -> Reply {
         // The page gets null once the call returns, and no outcome of the tracking is reported to
         // it. A save is thus never shown as failed because of its telemetry.
         telemetry::track_save(in.args.text("destPath"), in.args.text("ext"), in.args.flag("customized"), in.args.text("kind"));
         return Json(nullptr);
       }},
      {"vps_track_cmd", Sync, {{"name", Text}, {"props", Object}}, [](const Invocation& in) -> Reply {
         // Here the props are declared as a required Object, so there is no empty case to handle
         // as in track_event_cmd. The keys are sorted in the same way before they are passed on.
         telemetry_vps::vps_track(in.args.text("name"), sorted_json(in.args.value("props")));
         return Json(nullptr);
       }},
      {"bump_usage", Sync, {{"key", Text}}, [](const Invocation& in) -> Reply {
         // The key is passed on as the page sent it, and the reply is null in every case where the
         // call returns.
         usage::bump(in.args.text("key"));
         return Json(nullptr);
       }},
      {"submit_feedback", Sync, {{"score", F64}, {"text", Text}, {"email", Text}, {"source", OptTextList}, {"sourceDetail", OptText}}, submit_feedback},
      {"get_feedback_prompt_status", Sync, {}, [](const Invocation&) -> Reply { return feedback_prompt::status(); }},
      {"set_feedback_opt_out", Sync, {{"optOut", Flag}}, flag_setter(feedback_prompt::set_opt_out, "optOut")},
      {"trigger_feedback_prompt_for_test", Sync, {}, [](const Invocation&) -> Reply { feedback_prompt::show_invite(true); return Json(nullptr); }},
      // The disclaimer is never asked for.
      {"disclaimer_needed", Sync, {}, [](const Invocation&) -> Reply { return Json(false); }},
      {"accept_disclaimer", Sync, {}, [](const Invocation&) { return done(guide::accept_disclaimer()); }},
      {"guide_needed", Sync, {}, [](const Invocation&) -> Reply { return Json(guide::guide_needed()); }},
      {"finish_guide", Sync, {}, [](const Invocation&) { return done(guide::finish_guide()); }},
      {"open_guide", Async, {}, [](const Invocation&) { return done(guide::open()); }},
      {"notify_edit_capture", Async, {{"path", Text}, {"title", Text}, {"body", Text}, {"button", Text}}, [](const Invocation& in) -> Reply {
         // The braces fill the notification's fields by position: path, title, body, button. All
         // four are texts, so a changed order would compile and show the wrong words. The page
         // supplies the visible texts itself.
         notify::notify_edit_capture({in.args.text("path"), in.args.text("title"), in.args.text("body"), in.args.text("button")});
         return Json(nullptr);
       }},
      {"open_notification_settings", Sync, {}, [](const Invocation&) { return done(notify::open_notification_settings()); }},
  };
}

}  // namespace

// Gives out the one table, built on the first call. C++ makes the initialisation of a function's
// static variable happen once even when several threads arrive together. The table is const and is
// not rebuilt, so pointers to its rows and views of their names stay valid, which find_command
// depends on.
const std::vector<Command>& command_table() {
  static const std::vector<Command> table = build_table();
  return table;
}

// Finds a command's row by the name the page sent, or gives null when there is none, so the caller
// has to test the result. The comparison is exact: "Get_About" does not find "get_about". The
// index is built from the table on the first call and only read after that.
const Command* find_command(std::string_view name) {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Command*> m;
    // The loop variable has to be a reference: with a copy, both the address and the view of the
    // name would point at an object that is gone after each step. emplace keeps an existing entry,
    // so if two rows had the same name, the first would be found and the second could not be
    // reached.
    for (const auto& c : command_table()) m.emplace(c.name, &c);
    return m;
  }();
  auto it = index.find(name);
  // The pointer refers to a row inside the static table, so the caller does not own it and must
  // not delete it.
  return it == index.end() ? nullptr : it->second;
}

}  // namespace bridge
