/*
 * Runs the operations pages call by name: a table maps each name to a function that gets the
 * calling window's label, the JSON arguments and the reply callback. Some entries compute their
 * answer and reply before returning, others pass the callback on to dialogs or file work that
 * replies later. A second table for automated runs is consulted only after the first has missed
 * and only when automation is allowed. Calls with a raw binary body take their own path: their
 * tables hold a check of the call and the function that then consumes it.
 */
#include "shell/page_ops.h"

#include <functional>
#include <map>

#include <fmt/format.h>

#include "editor/window.h"
#include "events/events.h"
#include "shell/op_args.h"
#include "shell/page_dialogs.h"
#include "shell/page_files.h"
#include "shell/shell.h"
#include "shell/web.h"
#include "shell/windows.h"
#include "tasks/tasks.h"

namespace shell {
namespace {

using bridge::Json;
using bridge::Reply;

// Both members refer to the caller's objects and are good only until the operation returns. Work
// that goes on afterwards must copy what it needs, as test.openEditor does with its path.
struct OpCall {
  const std::string& label;  // the calling window
  const Json& args;
};

// Most operations answer at once; dialogs and file access answer later.
using Op = std::function<void(const OpCall&, bridge::ReplyFn)>;

// Wraps a function that returns its answer: it runs on the calling thread, and the reply is made
// before the operation returns, so `f` must not wait for the user or for slow work.
Op now(std::function<Reply(const OpCall&)> f) {
  return [f = std::move(f)](const OpCall& c, bridge::ReplyFn reply) { reply(f(c)); };
}

// For functions that need the calling window, such as the dialogs that attach to it. The signature
// of the function passed picks between the two overloads.
Op later(void (*f)(const std::string&, const Json&, bridge::ReplyFn)) {
  return [f](const OpCall& c, bridge::ReplyFn reply) { f(c.label, c.args, std::move(reply)); };
}

// For functions that work from the arguments alone, such as file access; the window's label is
// dropped.
Op later(void (*f)(const Json&, bridge::ReplyFn)) {
  return [f](const OpCall& c, bridge::ReplyFn reply) { f(c.args, std::move(reply)); };
}

// A Status holds a message only on failure, so an empty one is success and becomes null for the
// page.
Reply from_status(const Status& s) {
  if (s) return Error{*s};
  return Json(nullptr);
}

// A missing key, a string and a fraction such as 1.5 all give the same error, which names the key.
Result<int> int_arg(const OpCall& c, const char* key) {
  if (c.args.is_object() && c.args.contains(key) && c.args[key].is_number_integer()) {
    // Read as 64 bits first: 3000000000 is then seen to be too large for an int and refused, where
    // a direct conversion would turn it into a negative number.
    auto v = c.args[key].get<int64_t>();
    if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
  }
  return Error{fmt::format("页面操作缺少整数参数 {}", key)};
}

// An event without a payload carries null. A payload given is written out as text and parsed
// again, which yields a separate nlohmann::json value that does not depend on the call's
// arguments.
nlohmann::json payload_of(const OpCall& c) {
  if (!c.args.is_object() || !c.args.contains("payload")) return nullptr;
  return nlohmann::json::parse(c.args["payload"].dump());
}

// Sends the page's event to every receiver or, with `to_one`, to the window named in the
// arguments, which need not be the caller. A missing name or label is an error and nothing is
// sent. Null means the event was handed on, not that a window listened for it.
Reply emit(const OpCall& c, bool to_one) {
  auto event = text_arg(c.args, "event");
  if (!event) return Error{event.error()};
  if (!to_one) {
    events::emit_all(*event, payload_of(c));
    return Json(nullptr);
  }
  auto label = text_arg(c.args, "label");
  if (!label) return Error{label.error()};
  events::emit_to(*label, *event, payload_of(c));
  return Json(nullptr);
}

Json monitor_list() {
  Json list = Json::array();
  for (const auto& m : monitor_rects()) list.push_back(Json{{"x", m.x}, {"y", m.y}, {"w", m.width}, {"h", m.height}});
  return list;
}

// Wraps a window function so that it acts on the calling window: the label comes from the call,
// not from the page's arguments, so a page cannot name another window through it.
Op own_window(Status (*fn)(const std::string&)) {
  return now([fn](const OpCall& c) { return from_status(fn(c.label)); });
}

// Built on the first call and kept for the life of the program, so iterators and references into
// it stay valid.
const std::map<std::string, Op>& page_ops() {
  static const std::map<std::string, Op> ops = {
      {"event.emit", now([](const OpCall& c) { return emit(c, false); })},
      {"event.emit_to", now([](const OpCall& c) { return emit(c, true); })},
      {"window.label", now([](const OpCall& c) -> Reply { return Json(c.label); })},
      {"window.close", own_window(close_window)},
      {"window.hide", own_window(hide_window)},
      {"window.show", own_window(show_window)},
      {"window.setFocus", own_window(focus_window)},
      {"window.unminimize", own_window(unminimize_window)},
      {"window.startDragging", own_window(start_window_drag)},
      {"window.isVisible", now([](const OpCall& c) -> Reply {
         auto v = window_visible(c.label);
         if (!v) return Error{v.error()};
         return Json(*v);
       })},
      {"window.scaleFactor", now([](const OpCall& c) -> Reply {
         auto v = window_scale_factor(c.label);
         if (!v) return Error{v.error()};
         return Json(*v);
       })},
      {"window.outerPosition", now([](const OpCall& c) -> Reply {
         auto p = window_outer_position(c.label);
         if (!p) return Error{p.error()};
         return Json{{"x", p->x}, {"y", p->y}};
       })},
      {"window.setTitle", now([](const OpCall& c) -> Reply {
         auto t = text_arg(c.args, "title");
         if (!t) return Error{t.error()};
         return from_status(set_window_title(c.label, *t));
       })},
      {"window.setPosition", now([](const OpCall& c) -> Reply {
         auto x = int_arg(c, "x");
         auto y = int_arg(c, "y");
         // Both values are read before either is used, so the window never moves on one axis
         // alone. When both are missing, the error names x.
         if (!x || !y) return Error{!x ? x.error() : y.error()};
         return from_status(set_window_position(c.label, *x, *y));
       })},
      {"window.setSize", now([](const OpCall& c) -> Reply {
         auto w = int_arg(c, "width");
         auto h = int_arg(c, "height");
         // As for the position: no resize unless both are there, and the width is reported first.
         if (!w || !h) return Error{!w ? w.error() : h.error()};
         return from_status(set_window_size(c.label, *w, *h));
       })},
      {"dialog.message", later(message_dialog)},
      {"dialog.confirm", later(confirm_dialog)},
      {"dialog.open", later(open_dialog)},
      {"dialog.save", later(save_dialog)},
      {"fs.exists", later(file_exists)},
      {"fs.readFile", later(read_file)},
      {"fs.readTextFile", later(read_text_file)},
      {"fs.writeFile", later(write_file)},
      {"fs.writeTextFile", later(write_text_file)},
      {"fs.writeNewFile", later(write_new_file)},
      // Every monitor in physical pixels, for the overlay's monitor of the pointer.
      {"window.monitors", now([](const OpCall&) -> Reply { return monitor_list(); })},
      {"window.setIgnoreCursorEvents", now([](const OpCall& c) -> Reply {
         return from_status(set_window_click_through(c.label, flag_arg(c.args, "ignore")));
       })},
  };
  return ops;
}

// Only for end-to-end runs: the driver needs to make the native side emit and to open
// windows of every kind. Never served unless automation was allowed at start.
const std::map<std::string, Op>& test_ops() {
  static const std::map<std::string, Op> ops = {
      {"test.emit", now([](const OpCall& c) -> Reply {
         auto event = text_arg(c.args, "event");
         if (!event) return Error{event.error()};
         auto label = text_arg(c.args, "label");
         // The label is optional here, unlike in event.emit_to: without one the event goes to all.
         if (label) {
           events::emit_to(*label, *event, payload_of(c));
         } else {
           events::emit_all(*event, payload_of(c));
         }
         return Json(nullptr);
       })},
      {"test.openWindow", now([](const OpCall& c) -> Reply {
         auto label = text_arg(c.args, "label");
         if (!label) return Error{label.error()};
         // The window's kind is worked out from its label, so a label that fits no kind is refused
         // before anything opens.
         auto kind = window_kind(*label);
         if (!kind) return Error{fmt::format("未知窗口类型: {}", *label)};
         // A copy, so that forcing the window visible changes this one opening and not the options
         // of its kind.
         WindowOptions o = kind->options;
         o.visible = true;
         return from_status(open_window(*label, o));
       })},
      {"test.closeWindow", now([](const OpCall& c) -> Reply {
         // Closes whichever window the arguments name, whereas window.close acts on the caller's
         // own.
         auto label = text_arg(c.args, "label");
         if (!label) return Error{label.error()};
         return from_status(close_window(*label));
       })},
      {"test.windows", now([](const OpCall&) -> Reply { return Json(window_labels()); })},
      // The editor on a file, as a notice of the program opens it: unlike the page command,
      // this lets the pages read and replace that file.
      {"test.openEditor", [](const OpCall& c, bridge::ReplyFn reply) {
         auto path = text_arg(c.args, "path");
         if (!path) return reply(Error{path.error()});
         // Off the main thread: opening waits on window operations that run there.
         tasks::spawn([path = *path, reply = std::move(reply)] { reply(from_status(editor::show_editor(path))); });
       }},
      {"test.quit", now([](const OpCall&) -> Reply {
         request_exit();
         return Json(nullptr);
       })},
  };
  return ops;
}

// Picture bytes as they are: the JSON form of these operations carries them as base64 text,
// which the main thread would have to take apart first.
const std::map<std::string, void (*)(bridge::Call, bridge::ReplyFn)>& raw_page_ops() {
  // The names repeat those in page_ops on purpose: the form of the call's body decides which table
  // serves it. The functions take the call by value, since the bytes must stay alive on the
  // blocking pool after the caller has returned.
  static const std::map<std::string, void (*)(bridge::Call, bridge::ReplyFn)> ops = {
      {"fs.writeFile", write_file_raw},
      {"fs.writeNewFile", write_new_file_raw},
  };
  return ops;
}

// Keep the names equal to those of raw_page_ops. An operation without an entry here is not refused
// early; its path would first be tested when the operation runs.
const std::map<std::string, Status (*)(const bridge::Call&)>& raw_page_checks() {
  static const std::map<std::string, Status (*)(const bridge::Call&)> checks = {
      {"fs.writeFile", check_write_file_raw},
      {"fs.writeNewFile", check_write_new_file_raw},
  };
  return checks;
}

}  // namespace

// Returns the refusal's text. An empty result means that the check passed or that the name has no
// check, so it does not prove that the operation exists.
std::optional<std::string> check_raw_page_op(const bridge::Call& call) {
  auto it = raw_page_checks().find(call.name);
  if (it == raw_page_checks().end()) return std::nullopt;
  return it->second(call);
}

// Takes both arguments by reference so that false leaves them untouched and the caller can still
// answer or try elsewhere. After true both have been moved from, and the operation owns the reply.
bool run_raw_page_op(bridge::Call& call, bridge::ReplyFn& reply) {
  auto it = raw_page_ops().find(call.name);
  if (it == raw_page_ops().end()) return false;
  it->second(std::move(call), std::move(reply));
  return true;
}

// In the map's order, sorted by name. The operations for automated runs are left out, even when
// they are allowed.
std::vector<std::string> page_op_names() {
  std::vector<std::string> names;
  for (const auto& [name, op] : page_ops()) names.push_back(name);
  return names;
}

// These names also appear in page_op_names; this list tells which of them accept a raw body.
std::vector<std::string> raw_page_op_names() {
  std::vector<std::string> names;
  for (const auto& [name, op] : raw_page_ops()) names.push_back(name);
  return names;
}

// `label` and `args` need to live only until this returns. The reply is moved into the one
// operation found, or used here for the error, so no call is answered by two branches.
void run_page_op(const std::string& label, const std::string& op, const Json& args, bridge::ReplyFn reply) {
  OpCall call{label, args};
  if (auto it = page_ops().find(op); it != page_ops().end()) {
    it->second(call, std::move(reply));
    return;
  }
  // With automation off, a test operation gets the same answer as a name that does not exist.
  if (web::automation_allowed()) {
    if (auto it = test_ops().find(op); it != test_ops().end()) {
      it->second(call, std::move(reply));
      return;
    }
  }
  reply(Error{fmt::format("未知页面操作: {}", op)});
}

}  // namespace shell
