/*
 * Collects a stream in chunks of up to 64 KiB until it ends, fails or would pass the cap.
 */
#include "shell/limited_read.h"

#include <fmt/format.h>

namespace shell {

Result<std::string> read_limited(GInputStream* in, uint64_t cap) {
  std::string out;
  // A null stream reads as an empty body, not an error.
  if (!in) return out;
  char buf[64 * 1024];
  for (;;) {
    GError* err = nullptr;
    gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, &err);
    if (n < 0) {
      std::string text = err ? err->message : "read failed";
      g_clear_error(&err);
      return Error{"读取请求体失败: " + text};
    }
    if (n == 0) return out;
    // Checked before appending, so `out` never outgrows `cap`; exactly `cap` bytes still pass.
    if (out.size() + static_cast<uint64_t>(n) > cap) return Error{fmt::format("请求体超过上限 {} 字节", cap)};
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace shell
