/*
 * Runs one detached thread that makes, uses and destroys the accessibility tree, and feeds it
 * through a locked queue. Callers reach the queue through a process-wide Service; a query carries
 * a promise that the worker fulfils while the caller waits on its future for a limited time.
 * Because one thread takes requests in order, a preparation is finished before any query pushed
 * after it is looked at. Stopping closes the channel, lets the queue drain and waits for the
 * thread's end signal.
 */
#include "ui_automation/worker.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include <spdlog/spdlog.h>

#include "telemetry_vps/reports.h"
#include "ui_automation/lookup.h"

namespace ui_automation {
namespace {

// The promise is shared because the caller may give up first: a late answer then lands in a
// promise that still exists and is simply not read.
struct QueryRequest {
  Query query;
  std::shared_ptr<std::promise<UiElementQueryResult>> reply;
};
using Request = std::variant<Prepare, QueryRequest>;

// Unbounded, first in first out; closing wakes the receiver once the queue is empty.
class Channel {
 public:
  void push(Request r) {
    {
      std::lock_guard lock(mu_);
      queue_.push_back(std::move(r));
    }
    cv_.notify_one();
  }
  std::optional<Request> pop() {
    std::unique_lock lock(mu_);
    // The predicate covers spurious wake-ups and a push or close that happened before the wait
    // began.
    cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    // An empty queue here means closed; requests queued before close() are still handed out first.
    if (queue_.empty()) return std::nullopt;
    // Built in place in the answer: GCC 12 warns falsely (-Wmaybe-uninitialized) when a
    // moved-from variant is returned through a local.
    std::optional<Request> r(std::in_place, std::move(queue_.front()));
    queue_.pop_front();
    return r;
  }
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Request> queue_;
  bool closed_ = false;
};

// `mu` guards both other members. A null `channel` means that no worker is running.
struct Service {
  std::mutex mu;
  std::shared_ptr<Channel> channel;
  std::shared_future<void> ended;  // for tests that end the worker
};

Service& service() {
  static Service s;
  return s;
}

// A second set_value throws; it is swallowed because an exception leaving the thread function
// would end the process.
void answer(QueryRequest& q, UiElementQueryResult r) {
  try {
    q.reply->set_value(std::move(r));
  } catch (const std::future_error&) {
  }
}

void worker_loop(const std::shared_ptr<Channel>& channel, const TreeFactory& make_tree) {
  pthread_setname_np(pthread_self(), "uia-worker");
  std::unique_ptr<platform::AccessibilityTree> tree = make_tree();
  // A Status that holds a value is an error text, so a null tree and a failed connect take the
  // same path below.
  Status setup = tree ? tree->connect() : Status("无障碍接口不可用");
  if (setup) {
    // Degraded for the rest of the process: preparations vanish, queries get the empty answer.
    spdlog::error("[UIA] 初始化失败，元素识别不可用: {}", *setup);
    telemetry_vps::report_app_error(false, "uia_init_fail", "uia", "init", *setup);
    // The loop keeps draining after a failed set-up so that queries are answered at once instead
    // of running into the caller's time limit.
    while (auto r = channel->pop()) {
      if (auto* q = std::get_if<QueryRequest>(&*r)) answer(*q, {{}, q->query.capture_id, false});
    }
    return;
  }
  spdlog::info("[UIA] 无障碍接口已连接，元素识别可用");
  // Declared after `tree`, so it is destroyed before the tree it was given.
  ElementLookup lookup(*tree);
  while (auto r = channel->pop()) {
    if (auto* p = std::get_if<Prepare>(&*r)) {
      lookup.prepare(*p);
      continue;
    }
    auto& q = std::get<QueryRequest>(*r);
    // With capture 6 prepared, a query for capture 5 gets an empty record marked 6, which tells
    // the caller which capture is current.
    if (q.query.capture_id != lookup.current_capture()) {
      answer(q, {{}, lookup.current_capture(), false});
      continue;
    }
    answer(q, lookup.query(q.query));
  }
}

Status push(Request r) {
  Service& s = service();
  // Held across the push, so stop_worker_for_tests() cannot close the channel between the null
  // check and the push.
  std::lock_guard lock(s.mu);
  if (!s.channel) return std::string(kWorkerUnavailable);
  s.channel->push(std::move(r));
  return kOk;
}

}  // namespace

void start_worker(TreeFactory make_tree) {
  Service& s = service();
  std::lock_guard lock(s.mu);
  if (s.channel) return;
  auto channel = std::make_shared<Channel>();
  auto done = std::make_shared<std::promise<void>>();
  s.ended = done->get_future().share();
  // Not joined: the worker lives as long as the process.
  std::thread([channel, done, make_tree = std::move(make_tree)] {
    worker_loop(channel, make_tree);
    // Signalled after worker_loop() has returned, when the tree and the lookup are already
    // destroyed.
    done->set_value();
  }).detach();
  // Set last: if creating the thread throws, `channel` stays null and a later start can try again.
  s.channel = std::move(channel);
}

Status send(Prepare request) { return push(std::move(request)); }

UiElementQueryResult query_element(const Query& q, std::chrono::milliseconds wait) {
  const UiElementQueryResult empty{{}, q.capture_id, false};
  auto reply = std::make_shared<std::promise<UiElementQueryResult>>();
  auto future = reply->get_future();
  if (push(QueryRequest{q, reply})) return empty;
  if (future.wait_for(wait) != std::future_status::ready) {
    spdlog::warn("[UIA] 元素查询 {}ms 内未得到回答，按无元素处理 capture={} q=({},{})", wait.count(), q.capture_id,
                 q.point.x, q.point.y);
    return empty;
  }
  try {
    return future.get();
  } catch (const std::future_error&) {
    return empty;
  }
}

void stop_worker_for_tests() {
  Service& s = service();
  std::shared_future<void> ended;
  {
    std::lock_guard lock(s.mu);
    if (!s.channel) return;
    s.channel->close();
    s.channel.reset();
    // Copied out so that the wait happens without the lock and does not block other callers.
    ended = s.ended;
  }
  ended.wait();
}

}  // namespace ui_automation
