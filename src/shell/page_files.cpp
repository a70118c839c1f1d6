#include "shell/page_files.h"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "common/base64.h"
#include "common/utf8.h"
#include "platform/fs.h"
#include "shell/file_scope.h"
#include "shell/op_args.h"
#include "tasks/tasks.h"

namespace shell {
namespace {

using bridge::Json;
using bridge::Reply;

namespace fs = std::filesystem;
using platform::Links;

// A path the page named, and where it leads once the page file scope allowed it: the path
// to open, with links refused.
struct PagePath {
  std::string named;
  fs::path real;
};

// The "path" argument, once the page file scope allows `use` of it.
Result<PagePath> path_arg(const Json& args, FileUse use) {
  auto path = text_arg(args, "path");
  if (!path) return Error{path.error()};
  auto real = page_path(current_file_scope(), *path, use);
  if (!real) return Error{real.error()};
  return PagePath{std::move(*path), std::move(*real)};
}

// Saved files get the usual permissions for a user's documents.
unsigned document_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

void on_blocking(const Json& args, bridge::ReplyFn reply, Reply (*work)(const Json&)) {
  tasks::spawn_blocking([args, reply = std::move(reply), work] { reply(work(args)); });
}

Reply do_exists(const Json& args) {
  auto path = path_arg(args, FileUse::Look);
  if (!path) return Error{path.error()};
  std::error_code ec;
  return Json(fs::symlink_status(path->real, ec).type() != fs::file_type::not_found && !ec);
}

Reply do_read(const Json& args) {
  auto path = path_arg(args, FileUse::Read);
  if (!path) return Error{path.error()};
  auto bytes = platform::read_file(path->real, {}, Links::Refuse);
  if (!bytes) return Error{fmt::format("读取文件失败: {}", bytes.error())};
  return Json(base64::encode(*bytes));
}

Reply do_read_text(const Json& args) {
  auto path = path_arg(args, FileUse::Read);
  if (!path) return Error{path.error()};
  auto bytes = platform::read_file(path->real, {}, Links::Refuse);
  if (!bytes) return Error{fmt::format("读取文件失败: {}", bytes.error())};
  // A NUL byte is valid UTF-8 but no part of a text file.
  if (bytes->find('\0') != std::string::npos || !utf8::is_valid(*bytes)) {
    return Error{"读取文件失败: 不是 UTF-8 文本"};
  }
  return Json(std::move(*bytes));
}

// A file put in place of another keeps its permissions: a picture the user keeps private
// stays private after the editor saves over it.
unsigned replacing_mode(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return document_mode();
}

// A file the user made read-only is refused, as writing into it would be.
Reply write_bytes(const PagePath& path, std::string_view bytes) {
  if (auto err = platform::check_writable(path.real)) return Error{fmt::format("写入文件失败: {}", *err)};
  if (auto err = platform::write_file_atomic(path.real, bytes, replacing_mode(path.real), Links::Refuse)) {
    return Error{fmt::format("写入文件失败: {}", *err)};
  }
  // The save put a new file in place of the chosen one.
  remember_replaced_chosen(path.real);
  return Json(nullptr);
}

// The "base64" argument as bytes.
Result<std::string> bytes_arg(const Json& args) {
  auto data = text_arg(args, "base64");
  if (!data) return Error{data.error()};
  auto bytes = base64::decode(*data);
  if (!bytes) return Error{fmt::format("base64 解码失败: {}", bytes.error())};
  return bytes;
}

Reply do_write(const Json& args) {
  auto path = path_arg(args, FileUse::Replace);
  if (!path) return Error{path.error()};
  auto bytes = bytes_arg(args);
  if (!bytes) return Error{bytes.error()};
  return write_bytes(*path, *bytes);
}

// Answers the name written in the folder the page named, as the page named it.
Reply write_new_bytes(const PagePath& path, std::string_view bytes) {
  auto written = platform::write_new_file(path.real, bytes, replacing_mode(path.real), Links::Refuse);
  if (!written) return Error{fmt::format("写入文件失败: {}", written.error())};
  remember_made_beside_chosen(path.real, *written);
  fs::path named(path.named);
  if (!named.has_filename()) named = named.parent_path();
  return Json((named.parent_path() / written->filename()).string());
}

Reply do_write_new(const Json& args) {
  auto path = path_arg(args, FileUse::Create);
  if (!path) return Error{path.error()};
  auto bytes = bytes_arg(args);
  if (!bytes) return Error{bytes.error()};
  return write_new_bytes(*path, *bytes);
}

// The path a raw-body write names in its header, as arguments for path_arg.
Json raw_path_args(const bridge::Call& call) {
  const std::string* v = bridge::find_header(call.headers, kPathHeader);
  if (!v) return Json::object();
  char* decoded = g_uri_unescape_string(v->c_str(), nullptr);
  if (!decoded) return Json::object();
  Json args = {{"path", decoded}};
  g_free(decoded);
  return args;
}

Status check_raw_path(const bridge::Call& call, FileUse use) {
  auto path = path_arg(raw_path_args(call), use);
  if (!path) return path.error();
  return kOk;
}

void on_blocking_raw(bridge::Call call, bridge::ReplyFn reply, FileUse use,
                     Reply (*write)(const PagePath&, std::string_view)) {
  tasks::spawn_blocking([call = std::move(call), reply = std::move(reply), use, write] {
    const auto* raw = std::get_if<bridge::RawBytes>(&call.body);
    if (!raw) return reply(Error{"写入文件需要二进制请求体"});
    auto path = path_arg(raw_path_args(call), use);
    if (!path) return reply(Error{path.error()});
    reply(write(*path, raw->bytes));
  });
}

Reply do_write_text(const Json& args) {
  auto path = path_arg(args, FileUse::Replace);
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

void write_file_raw(bridge::Call call, bridge::ReplyFn reply) {
  on_blocking_raw(std::move(call), std::move(reply), FileUse::Replace, write_bytes);
}
void write_new_file_raw(bridge::Call call, bridge::ReplyFn reply) {
  on_blocking_raw(std::move(call), std::move(reply), FileUse::Create, write_new_bytes);
}

Status check_write_file_raw(const bridge::Call& call) { return check_raw_path(call, FileUse::Replace); }
Status check_write_new_file_raw(const bridge::Call& call) { return check_raw_path(call, FileUse::Create); }

}  // namespace shell
