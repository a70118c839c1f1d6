#pragma once
// Inside the shell: the one web context, the web views of the windows, and the two ways a
// page calls native code (script messages with reply, and raw request bodies on the
// "vantrix-ipc" scheme).
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/call.h"

namespace shell::web {

inline constexpr const char* kPageOrigin = "app://localhost";
inline constexpr const char* kCallScheme = "vantrix-ipc";

// Answers false for a command name nobody serves (the caller then answers "not found").
using InvokeHandler = std::function<bool(bridge::Call call, bridge::ReplyFn reply)>;
// A shell page operation ("window.hide", "event.emit", ...) from the window `label`.
using OpHandler =
    std::function<void(const std::string& label, const std::string& op, const bridge::Json& args, bridge::ReplyFn reply)>;

// A shell page operation whose bytes came as a raw body. It takes the call and the reply
// (moving from them) only when it serves the name, and answers whether it did.
using RawOpHandler = std::function<bool(bridge::Call& call, bridge::ReplyFn& reply)>;

// Whether the shell page operation of a raw-body call would refuse it on its headers alone
// (a path the page may not write): the refusal text, or nullopt. Asked for every piece of a
// body sent in pieces, so nothing is held for a call that cannot go on. Runs off the main
// thread.
using RawCheck = std::function<std::optional<std::string>(const bridge::Call& call)>;

void set_invoke_handler(InvokeHandler handler);
void set_op_handler(OpHandler handler);
void set_raw_op_handler(RawOpHandler handler);
void set_raw_check(RawCheck check);

// Hands a call to the installed handler; false when nobody serves its name.
bool invoke(bridge::Call call, bridge::ReplyFn reply);
// Hands a raw-body call to the page operations, then to the commands; false when neither
// serves its name.
bool invoke_raw(bridge::Call call, bridge::ReplyFn reply);
// The installed raw check's answer; nullopt when none is installed.
std::optional<std::string> check_raw(const bridge::Call& call);

// The "vantrix-ipc" scheme's request handler.
void serve_call_scheme(WebKitURISchemeRequest* request, gpointer);

// Builds the web context once: website data under the data folder, the page scheme with
// its content security policy, the call scheme and every registered scheme.
void init_context(bool automation_allowed);
WebKitWebContext* context();
bool automation_allowed();

// A web view for the window `label`, with its own message channel. Not yet loaded.
// Every page is painted by its web process straight into the view, never composited: a
// composited page pays a start-up of its own in every new web process (a pin opened on a
// machine that renders in software showed its first frame seconds later), and a composited
// desktop-sized overlay composes and copies the whole window again each frame (about three
// times the CPU of a capture painted directly) while holding a GL context with its buffers.
// WebGL still draws in the web process. When its web process dies the page is loaded again,
// unless it died within kCrashReloadGapMs of the last such reload.
inline constexpr int kCrashReloadGapMs = 10000;
// With `share_process_of`, the page runs in that view's web process instead of one of its own.
WebKitWebView* create_view(const std::string& label, WebKitWebView* share_process_of = nullptr);
std::string page_uri(const std::string& page);

// Answers a scheme request with a body held in memory, the status and headers given.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
                    const std::vector<std::pair<std::string, std::string>>& headers);

// The label of a view made by create_view; empty for any other.
std::string label_of(WebKitWebView* view);

// Delivers a reply to whichever thread asked, on the main thread, exactly once.
void deliver_on_main(std::function<void()> task);

}  // namespace shell::web
