#include "instance/instance.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <spdlog/spdlog.h>

#include "common/utf8.h"
#include "platform/instance_channel.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace instance {
namespace {

std::mutex g_mu;
std::function<void(Forward)> g_handler;
// A forward that came before any handler: the program was still starting. One is enough,
// since the capture it asks for turns away the others while it starts.
std::optional<Forward> g_held;
// Held until `release`, which the shell calls for a restart and as the last step of its exit,
// once nothing is left that a start in between could race with. Never a static object: the
// listener serves a forward until it is stopped, and must not meet statics already gone.
platform::InstanceGuard* g_guard = nullptr;

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::optional<uint32_t> take_u32(std::string_view& in) {
  if (in.size() < 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return v;
}

std::string working_dir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : cwd.string();
}

void on_message(std::string message) {
  auto forward = decode_forward(message);
  if (!forward) {
    spdlog::warn("[单实例] 收到无法解析的转发消息，已忽略 bytes={}", message.size());
    return;
  }
  forward->received = Clock::now();
  std::function<void(Forward)> handler;
  {
    std::lock_guard lock(g_mu);
    handler = g_handler;
    if (!handler && !g_held) g_held = std::move(*forward);
  }
  if (handler) {
    handler(std::move(*forward));
    return;
  }
  spdlog::info("[单实例] 收到第二次启动的转发，启动完成后请求截图 source={}", kRelaunchSource);
}

}  // namespace

std::string encode_forward(std::string_view working_dir, const std::vector<std::string>& args) {
  std::string out;
  put_u32(out, static_cast<uint32_t>(args.size() + 1));
  put_u32(out, static_cast<uint32_t>(working_dir.size()));
  out.append(working_dir);
  for (const auto& a : args) {
    put_u32(out, static_cast<uint32_t>(a.size()));
    out.append(a);
  }
  return out;
}

std::optional<Forward> decode_forward(std::string_view message) {
  auto count = take_u32(message);
  if (!count || *count == 0) return std::nullopt;
  std::vector<std::string> fields;
  for (uint32_t i = 0; i < *count; ++i) {
    auto len = take_u32(message);
    if (!len || *len > message.size()) return std::nullopt;
    fields.push_back(utf8::lossy(message.substr(0, *len)));
    message.remove_prefix(*len);
  }
  if (!message.empty()) return std::nullopt;
  Forward f;
  f.working_dir = std::move(fields.front());
  f.args.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  return f;
}

std::optional<platform::DeliverOutcome> hand_over(const std::vector<std::string>& args) {
  auto out = platform::deliver_to_instance(kGuardName, encode_forward(working_dir(), args), kForwardTimeout);
  if (out.kind == platform::DeliverOutcome::Kind::NoInstance) return std::nullopt;
  return out;
}

void log_hand_over(const platform::DeliverOutcome& out) {
  using Kind = platform::DeliverOutcome::Kind;
  if (out.kind == Kind::Unusable) {
    spdlog::error("[单实例] 单实例通道不可用，无法确认是否已有实例在运行，本次启动停止: {}", out.detail);
    return;
  }
  spdlog::info("[单实例] 检测到已有实例在运行(进程 pid={})，本进程不再启动，转发截图意图后退出", out.peer_pid);
  if (out.kind == Kind::Busy) {
    spdlog::warn("[单实例] 既有实例正忙，未接收本次转发({})，截图意图未送达，本进程退出", out.detail);
  } else if (out.kind == Kind::Failed) {
    spdlog::warn("[单实例] 向既有实例转发截图意图失败({})，截图意图未送达，本进程退出", out.detail);
  }
}

bool forward_to_running(const std::vector<std::string>& args) {
  auto out = hand_over(args);
  if (out) log_hand_over(*out);
  return out.has_value();
}

GuardOutcome acquire_guard(const std::vector<std::string>& args) {
  auto guard = platform::InstanceGuard::acquire(kGuardName, on_message);
  if (!guard) {
    spdlog::warn("[单实例] 无法建立单实例保护，本进程将不接收转发（不影响功能）: {}", guard.error());
    return GuardOutcome::Unguarded;
  }
  if (*guard) {
    std::lock_guard lock(g_mu);
    g_guard = guard->release();
    return GuardOutcome::Holder;
  }
  // Another start holds the guard: it got past the early forward at the same moment as
  // this one and may not be listening yet.
  const auto deadline = Clock::now() + kForwardTimeout;
  while (Clock::now() < deadline) {
    if (auto out = hand_over(args)) {
      log_hand_over(*out);
      return out->kind == platform::DeliverOutcome::Kind::Delivered ? GuardOutcome::ForwardedToOther
                                                                    : GuardOutcome::ForwardFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  spdlog::warn("[单实例] 既有实例持有单实例保护但未响应，本进程继续启动且不接收转发");
  return GuardOutcome::Unguarded;
}

void set_forward_handler(std::function<void(Forward)> handler) {
  std::optional<Forward> held;
  {
    std::lock_guard lock(g_mu);
    g_handler = handler;
    if (g_handler) held.swap(g_held);
  }
  if (held) handler(std::move(*held));
}

void release() {
  std::unique_ptr<platform::InstanceGuard> guard;
  {
    std::lock_guard lock(g_mu);
    guard.reset(std::exchange(g_guard, nullptr));
  }
  guard.reset();  // stops the listener outside the lock: a forward in progress may need it
}

}  // namespace instance
