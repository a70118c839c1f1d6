#pragma once
// Runs one piece of work on the blocking pool and waits for its answer. When the work
// throws, or is dropped because the pools stop at exit, the answer is the error text that
// describes why it did not complete.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "common/result.h"
#include "tasks/tasks.h"

namespace tasks {

template <class T>
Result<T> call_blocking(std::function<T()> work) {
  auto job = std::make_shared<std::packaged_task<T()>>(std::move(work));
  std::future<T> answer = job->get_future();
  spawn_blocking([job] { (*job)(); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return Error{"任务未执行即被取消"};
  } catch (const std::exception& e) {
    return Error{e.what()};
  } catch (...) {
    return Error{"未知异常"};
  }
}

}  // namespace tasks
