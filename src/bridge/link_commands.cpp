#include "bridge/link_commands.h"

#include <array>
#include <string_view>

#include "common/unicode_space.h"
#include "platform/file_browser.h"

namespace bridge {

namespace {

// Schemes a page may hand to the desktop: never "file:" or script links, which would run or
// open local content on a page's word.
constexpr std::array<std::string_view, 5> kLinkPrefixes = {"http://", "https://", "mailto:", "tel:", "ftp://"};

}  // namespace

Result<std::string> open_url(const std::string& url) {
  std::string link(unicode_space::trim(url));
  bool allowed = false;
  for (std::string_view prefix : kLinkPrefixes) allowed = allowed || std::string_view(link).starts_with(prefix);
  if (!allowed) return Error{"仅支持 http/https/mailto/tel/ftp 链接"};
  if (auto err = platform::open_link(link)) return Error{"打开链接失败: " + *err};
  return std::string("ok");
}

}  // namespace bridge
