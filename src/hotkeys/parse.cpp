/*
 * Turns a written shortcut into modifiers plus one key. parse() trims the text, splits it at each
 * plus sign, upper-cases the pieces and looks them up in two tables, one for modifiers and one for
 * keys; parse_shortcut() turns a refusal into an error that quotes the text. Both tables are built
 * on first use and only read afterwards.
 */
#include "hotkeys/parse.h"

#include <glib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/unicode_space.h"
#include "common/utf8.h"

namespace hotkeys {
namespace {

using platform::Key;

// Names are stored in upper case because lookups go through upper(). The "command or control"
// spellings mean Control here, while "CMD" and "COMMAND" alone mean Super.
const std::map<std::string, platform::Modifiers, std::less<>>& modifier_names() {
  static const std::map<std::string, platform::Modifiers, std::less<>> names = {
      {"ALT", platform::kAlt},
      {"OPTION", platform::kAlt},
      {"CTRL", platform::kControl},
      {"CONTROL", platform::kControl},
      {"CMDORCTRL", platform::kControl},
      {"CMDORCONTROL", platform::kControl},
      {"COMMANDORCTRL", platform::kControl},
      {"COMMANDORCONTROL", platform::kControl},
      {"SHIFT", platform::kShift},
      {"SUPER", platform::kSuper},
      {"CMD", platform::kSuper},
      {"COMMAND", platform::kSuper},
  };
  return names;
}

// Relies on the enumerators of each run (letters, digits, numpad digits, function keys) being
// consecutive and in order: offset(Key::KeyA, 2) has to be KeyC.
Key offset(Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); }

std::map<std::string, Key, std::less<>> build_key_names() {
  std::map<std::string, Key, std::less<>> k;
  for (int i = 0; i < 26; ++i) {
    const std::string letter(1, static_cast<char>('A' + i));
    // Both spellings get the same key, so "A" and "KeyA" parse alike. References into a std::map
    // survive later insertions, which keeps the chained assignment sound.
    k[letter] = k["KEY" + letter] = offset(Key::KeyA, i);
  }
  for (int i = 0; i < 10; ++i) {
    const std::string d = std::to_string(i);
    // A bare digit is the key of the main row: "1" gives Digit1, while "Num1" and "Numpad1" give
    // Numpad1.
    k[d] = k["DIGIT" + d] = offset(Key::Digit0, i);
    k["NUM" + d] = k["NUMPAD" + d] = offset(Key::Numpad0, i);
  }
  // The names count from 1 but the offset from 0, so F1 is offset 0 and F24 is offset 23.
  for (int i = 1; i <= 24; ++i) k[std::string(1, 'F').append(std::to_string(i))] = offset(Key::F1, i - 1);
  const std::pair<std::vector<const char*>, Key> named[] = {
      {{"NUMADD", "NUMPLUS", "NUMPADADD", "NUMPADPLUS"}, Key::NumpadAdd},
      {{"NUMSUBTRACT", "NUMPADSUBTRACT"}, Key::NumpadSubtract},
      {{"NUMMULTIPLY", "NUMPADMULTIPLY"}, Key::NumpadMultiply},
      {{"NUMDIVIDE", "NUMPADDIVIDE"}, Key::NumpadDivide},
      {{"NUMDECIMAL", "NUMPADDECIMAL"}, Key::NumpadDecimal},
      {{"NUMENTER", "NUMPADENTER"}, Key::NumpadEnter},
      {{"NUMEQUAL", "NUMPADEQUAL"}, Key::NumpadEqual},
      {{"NUMLOCK"}, Key::NumLock},
      {{"UP", "ARROWUP"}, Key::ArrowUp},
      {{"DOWN", "ARROWDOWN"}, Key::ArrowDown},
      {{"LEFT", "ARROWLEFT"}, Key::ArrowLeft},
      {{"RIGHT", "ARROWRIGHT"}, Key::ArrowRight},
      {{"HOME"}, Key::Home},
      {{"END"}, Key::End},
      {{"PAGEUP"}, Key::PageUp},
      {{"PAGEDOWN"}, Key::PageDown},
      {{"INSERT"}, Key::Insert},
      {{"DELETE"}, Key::Delete},
      {{"BACKSPACE"}, Key::Backspace},
      {{"TAB"}, Key::Tab},
      {{"ENTER"}, Key::Enter},
      {{"SPACE"}, Key::Space},
      {{"ESC", "ESCAPE"}, Key::Escape},
      {{"CAPSLOCK"}, Key::CapsLock},
      {{"SCROLLLOCK"}, Key::ScrollLock},
      {{"PRINTSCREEN"}, Key::PrintScreen},
      {{"PAUSE", "PAUSEBREAK"}, Key::Pause},
      {{"`", "BACKQUOTE"}, Key::Backquote},
      {{"\\", "BACKSLASH"}, Key::Backslash},
      {{"[", "BRACKETLEFT"}, Key::BracketLeft},
      {{"]", "BRACKETRIGHT"}, Key::BracketRight},
      {{",", "COMMA"}, Key::Comma},
      {{"=", "EQUAL"}, Key::Equal},
      {{"-", "MINUS"}, Key::Minus},
      {{".", "PERIOD"}, Key::Period},
      {{"'", "QUOTE"}, Key::Quote},
      {{";", "SEMICOLON"}, Key::Semicolon},
      {{"/", "SLASH"}, Key::Slash},
      {{"VOLUMEUP", "AUDIOVOLUMEUP"}, Key::AudioVolumeUp},
      {{"VOLUMEDOWN", "AUDIOVOLUMEDOWN"}, Key::AudioVolumeDown},
      {{"VOLUMEMUTE", "AUDIOVOLUMEMUTE"}, Key::AudioVolumeMute},
      {{"MEDIAPLAY"}, Key::MediaPlay},
      {{"MEDIAPAUSE"}, Key::MediaPause},
      {{"MEDIAPLAYPAUSE"}, Key::MediaPlayPause},
      {{"MEDIASTOP"}, Key::MediaStop},
      {{"MEDIATRACKNEXT"}, Key::MediaTrackNext},
      {{"MEDIATRACKPREV", "MEDIATRACKPREVIOUS"}, Key::MediaTrackPrevious},
  };
  for (const auto& [names, key] : named) {
    for (const char* n : names) k[n] = key;
  }
  return k;
}

const std::map<std::string, Key, std::less<>>& key_names() {
  static const auto names = build_key_names();
  return names;
}

// Unicode upper case, so that every spelling a person could mean compares equal.
std::string upper(std::string_view piece) {
  // The length is passed because a view need not end in a null byte. GLib allocates the result,
  // hence the g_free after copying.
  gchar* up = g_utf8_strup(piece.data(), static_cast<gssize>(piece.size()));
  std::string out(up);
  g_free(up);
  return out;
}

std::optional<platform::HotKey> parse(std::string_view text) {
  // Checked first because g_utf8_strup expects valid UTF-8.
  if (!utf8::is_valid(text)) return std::nullopt;
  const std::string_view whole = unicode_space::trim(text);

  std::vector<std::string_view> pieces;
  // Empty pieces are kept, so that a doubled or trailing plus is refused below: "Ctrl++" splits
  // into "Ctrl", "" and "". A text without a plus yields a single piece, even when it is empty.
  for (std::size_t start = 0;;) {
    const auto plus = whole.find('+', start);
    pieces.push_back(whole.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }

  // A lone piece is looked up among the keys only, so "F1" passes without modifiers, while "Ctrl"
  // and the empty text are refused.
  if (pieces.size() == 1) {
    auto it = key_names().find(upper(pieces[0]));
    if (it == key_names().end()) return std::nullopt;
    return platform::make_hotkey(0, it->second);
  }

  platform::Modifiers mods = 0;
  std::optional<Key> key;
  for (std::string_view raw : pieces) {
    const std::string_view piece = unicode_space::trim(raw);
    // Once a key has been found, any further piece is refused, so the key must come last:
    // "Shift+A" passes, "A+Shift" and "A+B" do not.
    if (piece.empty() || key) return std::nullopt;
    const std::string name = upper(piece);
    if (auto m = modifier_names().find(name); m != modifier_names().end()) {
      // A repeated modifier changes nothing, so "Ctrl+Control+A" equals "Ctrl+A".
      mods |= m->second;
    } else if (auto k = key_names().find(name); k != key_names().end()) {
      key = k->second;
    } else {
      return std::nullopt;
    }
  }
  // Reached without a key when all pieces were modifiers, as in "Ctrl+Alt".
  if (!key) return std::nullopt;
  return platform::make_hotkey(mods, *key);
}

}  // namespace

Result<platform::HotKey> parse_shortcut(std::string_view text) {
  if (auto hotkey = parse(text)) return *hotkey;
  return Error{"无法识别的快捷键: " + std::string(text)};
}

}  // namespace hotkeys
