#include "shell/page_files.h"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "platform/fs.h"
#include "shell/tasks.h"

namespace shell {
namespace {

using bridge::Json;
using bridge::Reply;

Result<std::string> text_arg(const Json& args, const char* key) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return Error{fmt::format("页面操作缺少文本参数 {}", key)};
}

// Saved files get the usual permissions for a user's documents.
unsigned document_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

void on_blocking(const Json& args, bridge::ReplyFn reply, Reply (*work)(const Json&)) {
  spawn_blocking([args, reply = std::move(reply), work] { reply(work(args)); });
}

Reply do_exists(const Json& args) {
  auto path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  std::error_code ec;
  return Json(std::filesystem::symlink_status(*path, ec).type() != std::filesystem::file_type::not_found && !ec);
}

Reply do_read(const Json& args) {
  auto path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  auto bytes = platform::read_file(*path);
  if (!bytes) return Error{fmt::format("读取文件失败: {}", bytes.error())};
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size());
  Json out(b64);
  g_free(b64);
  return out;
}

Reply do_read_text(const Json& args) {
  auto path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  auto bytes = platform::read_file(*path);
  if (!bytes) return Error{fmt::format("读取文件失败: {}", bytes.error())};
  if (!g_utf8_validate(bytes->data(), static_cast<gssize>(bytes->size()), nullptr)) {
    return Error{"读取文件失败: 不是 UTF-8 文本"};
  }
  return Json(std::move(*bytes));
}

Reply write_bytes(const std::string& path, std::string_view bytes) {
  if (auto err = platform::write_file_atomic(path, bytes, document_mode())) return Error{fmt::format("写入文件失败: {}", *err)};
  return Json(nullptr);
}

// The "base64" argument as bytes.
Result<std::string> bytes_arg(const Json& args) {
  auto data = text_arg(args, "base64");
  if (!data) return Error{data.error()};
  gsize len = 0;
  guchar* raw = g_base64_decode(data->c_str(), &len);
  std::string out(reinterpret_cast<const char*>(raw), len);
  g_free(raw);
  return out;
}

Reply do_write(const Json& args) {
  auto path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  auto bytes = bytes_arg(args);
  if (!bytes) return Error{bytes.error()};
  return write_bytes(*path, *bytes);
}

Reply do_write_new(const Json& args) {
  auto path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  auto bytes = bytes_arg(args);
  if (!bytes) return Error{bytes.error()};
  auto written = platform::write_new_file(*path, *bytes, document_mode());
  if (!written) return Error{fmt::format("写入文件失败: {}", written.error())};
  return Json(written->string());
}

Reply do_write_text(const Json& args) {
  auto path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  auto text = text_arg(args, "text");
  if (!text) return Error{text.error()};
  return write_bytes(*path, *text);
}

}  // namespace

void file_exists(const Json& args, bridge::ReplyFn reply) { on_blocking(args, std::move(reply), do_exists); }
void read_file(const Json& args, bridge::ReplyFn reply) { on_blocking(args, std::move(reply), do_read); }
void read_text_file(const Json& args, bridge::ReplyFn reply) { on_blocking(args, std::move(reply), do_read_text); }
void write_file(const Json& args, bridge::ReplyFn reply) { on_blocking(args, std::move(reply), do_write); }
void write_new_file(const Json& args, bridge::ReplyFn reply) { on_blocking(args, std::move(reply), do_write_new); }
void write_text_file(const Json& args, bridge::ReplyFn reply) { on_blocking(args, std::move(reply), do_write_text); }

}  // namespace shell
