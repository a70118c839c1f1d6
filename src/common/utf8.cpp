#include "common/utf8.h"

#include <glib.h>

namespace utf8 {
namespace {

// GLib's checks stop at a NUL byte; a NUL is valid UTF-8, so each piece between NULs is
// handed over on its own.
template <class Piece>
void for_each_piece(std::string_view s, Piece piece) {
  while (true) {
    const std::size_t nul = s.find('\0');
    piece(s.substr(0, nul));
    if (nul == std::string_view::npos) return;
    s.remove_prefix(nul + 1);
  }
}

}  // namespace

bool is_valid(std::string_view s) {
  bool ok = true;
  for_each_piece(s, [&](std::string_view p) { ok = ok && g_utf8_validate_len(p.data(), p.size(), nullptr); });
  return ok;
}

std::string lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool first = true;
  for_each_piece(s, [&](std::string_view p) {
    if (!first) out += '\0';
    first = false;
    gchar* valid = g_utf8_make_valid(p.data(), static_cast<gssize>(p.size()));
    out += valid;
    g_free(valid);
  });
  return out;
}

}  // namespace utf8
