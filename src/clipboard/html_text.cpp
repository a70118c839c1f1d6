#include "clipboard/html_text.h"

#include <charconv>
#include <cstdint>

#include "common/unicode_space.h"
#include "common/utf8.h"

namespace clipboard {
namespace {

struct Bounds {
  std::size_t start = 0;
  std::optional<std::size_t> end;
};

std::optional<std::size_t> parse_offset(std::string_view v) {
  while (!v.empty() && v.front() == '0') v.remove_prefix(1);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return static_cast<std::size_t>(n);
}

// The "Key:value" lines before the markup; a line without a colon, or an offset that does
// not read as a number, ends them.
Bounds header_bounds(std::string_view data) {
  Bounds b;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t nl = data.find('\n', pos);
    std::string_view line = data.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? data.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) break;
    const std::string_view key = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    value = value.substr(0, value.find(':'));
    if (key != "StartFragment" && key != "EndFragment") continue;
    auto n = parse_offset(value);
    if (!n) break;
    if (key == "StartFragment") {
      b.start = *n;
    } else {
      b.end = *n;
    }
  }
  return b;
}

bool on_boundary(std::string_view s, std::size_t i) {
  return i == 0 || i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

std::string strip_tags(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_tag = false;
  for (char c : s) {
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      out += c;
    }
  }
  return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

}  // namespace

std::optional<std::string> html_fragment_text(std::string_view data) {
  if (!utf8::is_valid(data)) return std::nullopt;
  const Bounds b = header_bounds(data);
  const std::size_t end = b.end.value_or(data.size());
  if (b.start > end || end > data.size()) return std::nullopt;
  if (!on_boundary(data, b.start) || !on_boundary(data, end)) return std::nullopt;

  std::string text = strip_tags(data.substr(b.start, end - b.start));
  // "&amp;" last, so that an escaped entity stays an entity.
  replace_all(text, "&nbsp;", " ");
  replace_all(text, "&lt;", "<");
  replace_all(text, "&gt;", ">");
  replace_all(text, "&quot;", "\"");
  replace_all(text, "&#39;", "'");
  replace_all(text, "&amp;", "&");
  return std::string(unicode_space::trim(text));
}

}  // namespace clipboard
