#pragma once
// The "uia-worker" thread: the only user of the accessibility tree. It serves per-capture
// preparations and point queries one at a time, in arrival order, from one channel.
#include <chrono>
#include <functional>
#include <memory>

#include "common/result.h"
#include "platform/accessibility.h"
#include "ui_automation/records.h"

namespace ui_automation {

// Every call to another program is bounded by this limit; a program that runs into it is
// not asked again in that capture.
inline constexpr std::chrono::milliseconds kCallLimit{250};
// How long the query command waits for the worker before answering the empty record.
inline constexpr std::chrono::milliseconds kQueryWait{1000};
inline constexpr const char* kWorkerUnavailable = "UIA 工作线程不可用";

using TreeFactory = std::function<std::unique_ptr<platform::AccessibilityTree>()>;

// Starts the worker once per process; a second call does nothing. The tree is made and
// connected on the worker thread.
void start_worker(TreeFactory make_tree);

// Hands a preparation to the worker; "UIA 工作线程不可用" when there is none.
Status send(Prepare request);

// A point query: the worker's answer, or the empty, not retryable record with the query's
// own capture id when there is no worker or it does not answer within `wait`.
UiElementQueryResult query_element(const Query& q, std::chrono::milliseconds wait = kQueryWait);

// Ends the worker and forgets it (tests; the program's worker lives until the process ends).
void stop_worker_for_tests();

}  // namespace ui_automation
