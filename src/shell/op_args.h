#pragma once
// Reading the arguments of a page operation. A page sends whatever its script makes, so a
// value of another type than the operation reads counts as missing and is never converted.
#include <string>

#include <fmt/format.h>

#include "bridge/call.h"
#include "common/result.h"

namespace shell {

inline Result<std::string> text_arg(const bridge::Json& args, const char* key) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return Error{fmt::format("页面操作缺少文本参数 {}", key)};
}

// True only for the boolean true.
inline bool flag_arg(const bridge::Json& args, const char* key) {
  return args.is_object() && args.contains(key) && args[key].is_boolean() && args[key].get<bool>();
}

}  // namespace shell
