#include "clipboard/html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>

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

bool skipped_element(const xmlNode* node) {
  // What scripts and style sheets hold is no text a person copied.
  return node->type == XML_ELEMENT_NODE && node->name &&
         (xmlStrcasecmp(node->name, BAD_CAST "script") == 0 || xmlStrcasecmp(node->name, BAD_CAST "style") == 0);
}

// Walks the tree without recursion: copied markup may nest as deep as it likes.
void append_text(const xmlNode* root, std::string& out) {
  const xmlNode* node = root;
  while (node) {
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
      out += reinterpret_cast<const char*>(node->content);
    }
    if (node->children && !skipped_element(node)) {
      node = node->children;
      continue;
    }
    while (node && !node->next) {
      node = node->parent;
      if (node == nullptr || node->type == XML_HTML_DOCUMENT_NODE || node->type == XML_DOCUMENT_NODE) return;
    }
    if (node) node = node->next;
  }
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

// The text of an HTML fragment as a browser's parser reads it: markup, comments, scripts
// and style sheets left out, every entity decoded.
std::optional<std::string> parsed_text(std::string_view fragment) {
  if (fragment.empty()) return std::string();
  if (fragment.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  static const bool ready = (xmlInitParser(), true);
  (void)ready;
  using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
  Doc doc(htmlReadMemory(fragment.data(), static_cast<int>(fragment.size()), nullptr, "UTF-8",
                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
          xmlFreeDoc);
  std::string text;
  if (doc) append_text(doc->children, text);
  // A no-break space reads as a plain one once the markup is gone.
  replace_all(text, "\xC2\xA0", " ");
  return text;
}

}  // namespace

std::optional<std::string> html_fragment_text(std::string_view data) {
  if (!utf8::is_valid(data)) return std::nullopt;
  const Bounds b = header_bounds(data);
  const std::size_t end = b.end.value_or(data.size());
  if (b.start > end || end > data.size()) return std::nullopt;
  if (!on_boundary(data, b.start) || !on_boundary(data, end)) return std::nullopt;

  auto text = parsed_text(data.substr(b.start, end - b.start));
  if (!text) return std::nullopt;
  return std::string(unicode_space::trim(*text));
}

}  // namespace clipboard
