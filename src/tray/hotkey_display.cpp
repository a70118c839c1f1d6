/*
 * Turns a stored hot-key text into its label. hotkey_display_text splits the text at each "+",
 * hotkey_token_label names each piece, and the labels are joined again. Aliases are matched in
 * lower case, but a piece that is not a modifier keeps its own letters.
 */
#include "tray/hotkey_display.h"

#include <glib.h>

#include "common/unicode_space.h"

namespace tray {
namespace {

std::string lower(std::string_view s) {
  gchar* down = g_utf8_strdown(s.data(), static_cast<gssize>(s.size()));
  std::string out(down);
  g_free(down);
  return out;
}

std::size_t char_count(std::string_view s) { return g_utf8_strlen(s.data(), static_cast<gssize>(s.size())); }

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Without the first `n` characters (not bytes: a Kelvin sign lower-cases to "k").
std::string drop_chars(std::string_view s, long n) {
  // Walks without checking the end, so s must have at least n characters; the callers test the
  // length first.
  const gchar* rest = g_utf8_offset_to_pointer(s.data(), n);
  return std::string(rest, s.data() + s.size());
}

}  // namespace

std::string hotkey_token_label(std::string_view piece) {
  const std::string_view t = unicode_space::trim(piece);
  const std::string l = lower(t);
  if (l == "alt" || l == "option") return "Alt";
  if (l == "ctrl" || l == "control") return "Ctrl";
  if (l == "shift") return "Shift";
  if (l == "win" || l == "cmd" || l == "meta" || l == "super" || l == "command") return "Win";
  // Something must follow the prefix: "KeyA" becomes "A", while "Key" alone stays as it is.
  if (char_count(t) >= 4 && starts_with(l, "key")) return drop_chars(t, 3);
  if (char_count(t) >= 6 && starts_with(l, "digit")) return drop_chars(t, 5);
  return std::string(t);
}

std::string hotkey_display_text(std::string_view text) {
  if (unicode_space::is_blank(text)) return "";
  std::string out;
  for (std::size_t start = 0;;) {
    const auto plus = text.find('+', start);
    // Tests the position and not whether out is empty, so "+A" keeps its empty first piece and
    // gives " + A".
    if (start > 0) out += " + ";
    out += hotkey_token_label(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return out;
}

}  // namespace tray
