// The X11 clipboard ("CLIPBOARD" selection), read over a connection of its own so that any
// thread can read without the GTK main loop: each form is asked of the selection's owner
// (ConvertSelection) and arrives in a property of a hidden window, in one piece or in the
// incremental protocol for large data. Every wait has a deadline.
#include <glib.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "common/utf8.h"
#include "platform/clipboard_reader.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the owner may take to answer one request, and to hand over one form in all.
constexpr auto kAnswerLimit = 1500ms;
constexpr auto kTransferLimit = 8s;
// Larger data is refused rather than held in memory.
constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

// Picture forms in the order they are preferred; PNG first, as it needs no conversion.
constexpr const char* kPictureTypes[] = {"image/png", "image/bmp",  "image/x-bmp", "image/jpeg",
                                         "image/webp", "image/tiff", "image/gif",  "image/x-icon",
                                         "image/vnd.microsoft.icon"};

// An atom that could not be had stays XCB_NONE, which offers() rejects, so that form simply counts
// as not offered.
struct Atoms {
  xcb_atom_t clipboard = XCB_NONE, targets = XCB_NONE, incr = XCB_NONE, property = XCB_NONE;
  xcb_atom_t uri_list = XCB_NONE, gnome_files = XCB_NONE;
  xcb_atom_t utf8_string = XCB_NONE, text_utf8 = XCB_NONE, text_plain = XCB_NONE;
  xcb_atom_t html = XCB_NONE;
  std::vector<xcb_atom_t> pictures;
};

// Owns the connection and the window. The list of offered forms is fetched once, in the
// constructor, and each reader checks it before asking for data, so a form that is not listed
// costs no wait.
class X11ClipboardReading final : public ClipboardReading {
 public:
  X11ClipboardReading(xcb_connection_t* c, xcb_window_t window, Atoms atoms)
      : c_(c), window_(window), atoms_(std::move(atoms)) {
    // If the owner does not answer here, offered_ stays empty and every reader returns none.
    if (auto t = convert(atoms_.targets)) {
      const std::size_t n = t->size() / sizeof(xcb_atom_t);
      offered_.resize(n);
      std::memcpy(offered_.data(), t->data(), n * sizeof(xcb_atom_t));
    }
  }

  ~X11ClipboardReading() override {
    xcb_destroy_window(c_, window_);
    xcb_disconnect(c_);
  }

  std::optional<std::vector<std::string>> files() override {
    if (offers(atoms_.uri_list)) {
      // A list that arrives decides the answer: if paths_of refuses it, the other form is not
      // tried. Only a failed conversion falls through.
      if (auto data = convert(atoms_.uri_list)) return paths_of(*data, false);
    }
    if (offers(atoms_.gnome_files)) {
      if (auto data = convert(atoms_.gnome_files)) return paths_of(*data, true);
    }
    return std::nullopt;
  }

  std::optional<std::string> picture() override {
    for (xcb_atom_t type : atoms_.pictures) {
      if (!offers(type)) continue;
      // An empty answer moves on to the next type. The bytes are returned as the owner encoded
      // them, without their type.
      if (auto data = convert(type); data && !data->empty()) return data;
    }
    return std::nullopt;
  }

  std::optional<std::string> text() override {
    for (xcb_atom_t type : {atoms_.utf8_string, atoms_.text_utf8, atoms_.text_plain}) {
      if (!offers(type)) continue;
      // Unlike for pictures, an empty answer is accepted here as the text.
      if (auto data = convert(type)) return utf8::lossy(*data);
    }
    if (offers(XCB_ATOM_STRING)) {
      if (auto data = convert(XCB_ATOM_STRING)) return latin1_to_utf8(*data);
    }
    return std::nullopt;
  }

  std::optional<std::string> html() override {
    if (!offers(atoms_.html)) return std::nullopt;
    auto data = convert(atoms_.html);
    if (!data) return std::nullopt;
    // Some programs offer HTML as UTF-16 with a byte-order mark.
    if (data->size() >= 2 && static_cast<unsigned char>((*data)[0]) == 0xFF &&
        static_cast<unsigned char>((*data)[1]) == 0xFE) {
      // The length is in 16-bit units after the two mark bytes, and an odd last byte is dropped: 7
      // bytes give (7 - 2) / 2 = 2 units. Invalid UTF-16 yields null, and so no HTML.
      gchar* converted = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(data->data() + 2),
                                         static_cast<glong>((data->size() - 2) / 2), nullptr, nullptr, nullptr);
      if (!converted) return std::nullopt;
      std::string out(converted);
      g_free(converted);
      return out;
    }
    if (data->rfind("\xEF\xBB\xBF", 0) == 0) data->erase(0, 3);
    return data;
  }

 private:
  bool offers(xcb_atom_t type) const {
    return type != XCB_NONE && std::find(offered_.begin(), offered_.end(), type) != offered_.end();
  }

  // The next event that `want` accepts, or null when the deadline passes first.
  xcb_generic_event_t* wait_for(Clock::time_point deadline, const std::function<bool(xcb_generic_event_t*)>& want) {
    for (;;) {
      // The queue is emptied before sleeping, because xcb may already have read an event from the
      // socket while fetching a reply, and poll would not wake for it. Events that are not wanted
      // are freed and lost; an accepted one is the caller's to free.
      while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
        if (want(ev)) return ev;
        std::free(ev);
      }
      // A broken connection has to end the loop here, since its descriptor could wake poll at
      // once, again and again, until the deadline.
      if (xcb_connection_has_error(c_)) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return nullptr;
      pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
      // The result does not matter: after data, a time-out or a signal, the loop looks at the
      // queue and the clock again.
      poll(&fd, 1, static_cast<int>(left));
    }
  }

  struct Chunk {
    xcb_atom_t type = XCB_NONE;
    std::string bytes;
  };

  std::optional<Chunk> take_property() {
    // The 1 deletes the property once it has been read to its end. The length is in units of four
    // bytes, so UINT32_MAX / 4 asks for the whole value in one read.
    auto cookie = xcb_get_property(c_, 1, window_, atoms_.property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c_, cookie, nullptr);
    if (!reply) return std::nullopt;
    Chunk out;
    out.type = reply->type;
    const int len = xcb_get_property_value_length(reply);
    if (len > 0) out.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<std::size_t>(len));
    std::free(reply);
    return out;
  }

  // The owner's data for one form, or none when it has no such form, fails or is too slow.
  std::optional<std::string> convert(xcb_atom_t target) {
    // Clears what an earlier conversion may have left, so that it cannot be taken for this answer.
    xcb_delete_property(c_, window_, atoms_.property);
    xcb_convert_selection(c_, window_, atoms_.clipboard, target, atoms_.property, XCB_CURRENT_TIME);
    // xcb only buffers requests; without the flush the wait could run out before the owner was
    // ever asked.
    xcb_flush(c_);
    const auto started = Clock::now();
    xcb_generic_event_t* ev = wait_for(started + kAnswerLimit, [&](xcb_generic_event_t* e) {
      // The top bit marks an event sent by another client, as the owner's answer is: 159 & 0x7F =
      // 31, XCB_SELECTION_NOTIFY.
      if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
      auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
      return n->requestor == window_ && n->selection == atoms_.clipboard;
    });
    if (!ev) return std::nullopt;
    const bool refused = reinterpret_cast<xcb_selection_notify_event_t*>(ev)->property == XCB_NONE;
    std::free(ev);
    if (refused) return std::nullopt;

    auto first = take_property();
    if (!first) return std::nullopt;
    // Any type but INCR means the property held the data itself, complete and possibly empty.
    if (first->type != atoms_.incr) return std::move(first->bytes);

    // Incremental: deleting the property (done by the read above) asks for the next piece;
    // an empty piece ends the transfer.
    xcb_flush(c_);
    std::string all;
    const auto deadline = started + kTransferLimit;
    for (;;) {
      xcb_generic_event_t* change = wait_for(deadline, [&](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        // Our own deletions raise this event too, with another state, and must be passed over. The
        // event for the INCR announcement came before the owner's answer and was discarded by the
        // first wait.
        return p->window == window_ && p->atom == atoms_.property && p->state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!change) return std::nullopt;
      std::free(change);
      auto piece = take_property();
      xcb_flush(c_);
      if (!piece) return std::nullopt;
      if (piece->bytes.empty()) return all;
      if (all.size() + piece->bytes.size() > kMaxBytes) return std::nullopt;
      all += piece->bytes;
    }
  }

  // Local paths of a URI list; none when any entry is not a local file.
  static std::optional<std::vector<std::string>> paths_of(const std::string& data, bool gnome) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    bool first = true;
    while (pos < data.size()) {
      std::size_t nl = data.find('\n', pos);
      std::string line = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      pos = nl == std::string::npos ? data.size() : nl + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Cutting at a NUL turns a line that holds nothing else into an empty one, which is skipped
      // instead of failing as a bad URI.
      if (line.find('\0') != std::string::npos) line.resize(line.find('\0'));
      const bool action_line = gnome && first;
      first = false;
      if (action_line || line.empty() || line[0] == '#') continue;
      gchar* host = nullptr;
      gchar* path = g_filename_from_uri(line.c_str(), &host, nullptr);
      const bool local = path && (!host || g_strcmp0(host, "localhost") == 0 || g_strcmp0(host, g_get_host_name()) == 0);
      if (local) out.push_back(path);
      g_free(path);
      g_free(host);
      if (!local) return std::nullopt;
    }
    if (out.empty()) return std::nullopt;
    return out;
  }

  static std::string latin1_to_utf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char ch : s) {
      if (ch < 0x80) {
        out += static_cast<char>(ch);
      } else {
        // Latin-1 codes equal Unicode's, so two bytes are enough: 0xE9 becomes 0xC0 | 3 = 0xC3,
        // then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
      }
    }
    return out;
  }

  xcb_connection_t* c_;
  xcb_window_t window_;
  Atoms atoms_;
  std::vector<xcb_atom_t> offered_;
};

Atoms intern_atoms(xcb_connection_t* c) {
  // The order is fixed by the indexes below: ten names first, then the picture types from index 10
  // in their order of preference.
  std::vector<std::string> names = {"CLIPBOARD",   "TARGETS",     "INCR",
                                    "VANTRIX_CLIPBOARD_READ",     "text/uri-list",
                                    "x-special/gnome-copied-files", "UTF8_STRING",
                                    "text/plain;charset=utf-8",   "text/plain", "text/html"};
  for (const char* p : kPictureTypes) names.emplace_back(p);
  std::vector<xcb_intern_atom_cookie_t> cookies;
  // All requests go out before any reply is awaited, which saves a round trip to the server for
  // each name.
  for (const auto& n : names) cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(n.size()), n.c_str()));
  std::vector<xcb_atom_t> got;
  for (auto cookie : cookies) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    // A failed reply still takes its place, or the later atoms would shift to the wrong fields.
    got.push_back(r ? r->atom : XCB_NONE);
    std::free(r);
  }
  Atoms a;
  a.clipboard = got[0];
  a.targets = got[1];
  a.incr = got[2];
  a.property = got[3];
  a.uri_list = got[4];
  a.gnome_files = got[5];
  a.utf8_string = got[6];
  a.text_utf8 = got[7];
  a.text_plain = got[8];
  a.html = got[9];
  a.pictures.assign(got.begin() + 10, got.end());
  return a;
}

}  // namespace

Result<std::unique_ptr<ClipboardReading>> open_clipboard_for_reading() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (!c || xcb_connection_has_error(c)) {
    // xcb_connect returns an object even when it fails, and that has to be released as well.
    if (c) xcb_disconnect(c);
    return Error{"无法连接 X 显示服务器"};
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return Error{"X 显示服务器没有屏幕"};
  }
  const xcb_window_t window = xcb_generate_id(c);
  // Without this mask the server would not report property changes, and incremental transfers
  // would wait until their deadline.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  Atoms atoms = intern_atoms(c);
  // Every conversion needs these two.
  if (atoms.clipboard == XCB_NONE || atoms.property == XCB_NONE) {
    xcb_destroy_window(c, window);
    xcb_disconnect(c);
    return Error{"无法取得剪贴板原子"};
  }
  // The reader now owns connection and window. Its constructor already asks for the offered forms,
  // so this can block for as long as a conversion may.
  return std::unique_ptr<ClipboardReading>(new X11ClipboardReading(c, window, std::move(atoms)));
}

}  // namespace platform
