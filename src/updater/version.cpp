/*
 * Parses, prints and orders version numbers. parse_version cuts the text into core, pre-release
 * and build parts, checks each by the grammar and stops at the first error; compare_versions walks
 * the same parts in order of weight and ends at the first difference. Both rest on the small
 * character and identifier helpers at the top. A "v" in front is refused by the parser, so such
 * text has to go through strip_version_prefix first.
 */
#include "updater/version.h"

#include <fmt/format.h>

#include "common/unicode_space.h"

namespace updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }
// Empty text is not a number, hence the check after the loop.
bool all_digits(std::string_view s) {
  for (char c : s) if (!is_digit(c)) return false;
  return !s.empty();
}

Result<uint64_t> parse_core_number(std::string_view s, const char* which) {
  if (s.empty()) return Error{fmt::format("{} 为空", which)};
  if (!all_digits(s)) return Error{fmt::format("{} 含有非数字字符", which)};
  if (s.size() > 1 && s[0] == '0') return Error{fmt::format("{} 不能有前导零", which)};
  uint64_t n = 0;
  for (char c : s) {
    const uint64_t d = uint64_t(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap unnoticed. With n =
    // 1844674407370955161 the digit 5 still fits and gives UINT64_MAX; for the digit 6 the bound
    // drops to 1844674407370955160 and the number is refused.
    if (n > (UINT64_MAX - d) / 10) return Error{fmt::format("{} 超出范围", which)};
    n = n * 10 + d;
  }
  return n;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // Running to i == s.size() closes the last piece. Empty pieces are kept, so "1..2" gives three
  // and empty text gives one, which lets the callers refuse them. The pieces are views into `s`.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view s, bool pre) {
  std::vector<std::string> out;
  for (std::string_view id : split(s, '.')) {
    if (id.empty()) return Error{pre ? "预发布标识为空" : "构建元数据标识为空"};
    for (char c : id) {
      if (!is_ident_char(c)) return Error{pre ? "预发布标识含有非法字符" : "构建元数据标识含有非法字符"};
    }
    // Only pure numbers are held to this: "rc.01" fails, "rc.0" and "rc.0a" pass.
    if (pre && id.size() > 1 && id[0] == '0' && all_digits(id)) return Error{"数字预发布标识不能有前导零"};
    out.emplace_back(id);
  }
  return out;
}

// Numeric identifiers by value; leading zeros (allowed in build metadata) do not count, and
// between equal values the shorter text comes first.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  auto strip = [](std::string_view s) {
    while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
    return s;
  };
  const std::string_view x = strip(a), y = strip(b);
  // Without leading zeros the longer number is the larger, so "12" beats "9" here, before a text
  // comparison could put "9" last. No conversion takes place, so identifiers of any length can be
  // compared.
  if (x.size() != y.size()) return x.size() <=> y.size();
  if (auto c = x.compare(y); c != 0) return c <=> 0;
  return a.size() <=> b.size();
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool na = all_digits(a[i]), nb = all_digits(b[i]);
    std::strong_ordering c = std::strong_ordering::equal;
    // Two numbers go by value, a number stands below a word, and two words go by character code:
    // "2" < "10" < "alpha" < "beta".
    if (na && nb) c = compare_numeric(a[i], b[i]);
    else if (na != nb) c = na ? std::strong_ordering::less : std::strong_ordering::greater;
    else c = a[i].compare(b[i]) <=> 0;
    if (c != 0) return c;
  }
  return a.size() <=> b.size();
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  if (text.empty()) return Error{"版本号为空"};
  std::string_view rest = text;
  std::string_view build_part, pre_part;
  bool has_build = false, has_pre = false;
  // The "+" must be cut off first, because build metadata may contain "-": in "1.0.0+a-b" the dash
  // belongs to the build part.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    build_part = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    has_build = true;
  }
  // Only the first dash separates; later ones stay in the identifiers, so "1.0.0-rc-1" has the
  // single identifier "rc-1".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre_part = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    has_pre = true;
  }
  const auto core = split(rest, '.');
  if (core.size() != 3) return Error{fmt::format("版本号 {} 需要三段数字", text)};
  Version v;
  auto major = parse_core_number(core[0], "主版本号");
  if (!major) return Error{major.error()};
  auto minor = parse_core_number(core[1], "次版本号");
  if (!minor) return Error{minor.error()};
  auto patch = parse_core_number(core[2], "修订号");
  if (!patch) return Error{patch.error()};
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  // The flag, not the part's length, decides: "1.0.0-" has an empty part that must be refused, not
  // taken for a plain release.
  if (has_pre) {
    auto ids = parse_identifiers(pre_part, true);
    if (!ids) return Error{ids.error()};
    v.pre = std::move(*ids);
  }
  if (has_build) {
    auto ids = parse_identifiers(build_part, false);
    if (!ids) return Error{ids.error()};
    v.build = std::move(*ids);
  }
  return v;
}

std::string version_text(const Version& v) {
  std::string out = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
  for (size_t i = 0; i < v.pre.size(); ++i) out += (i == 0 ? "-" : ".") + v.pre[i];
  for (size_t i = 0; i < v.build.size(); ++i) out += (i == 0 ? "+" : ".") + v.build[i];
  return out;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A pre-release comes before its release: 7.6.0-rc.1 < 7.6.0. For build metadata below, the side
  // without any is the lower one.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_identifiers(a.build, b.build);
}

std::string_view strip_version_prefix(std::string_view text) {
  std::string_view s = unicode_space::trim(text);
  while (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  return s;
}

}  // namespace updater
