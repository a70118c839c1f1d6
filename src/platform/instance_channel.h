#pragma once
// The per-user channel between the running instance of the program and later starts:
// a guard that only one process of the user holds at a time, and a way for other
// processes of the same user to hand the holder a message.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

struct DeliverOutcome {
  enum class Kind {
    NoInstance,  // nobody holds the guard
    Delivered,   // the holder took the message
    Busy,        // the holder is there but did not take the message in time
    Failed,      // the holder refused it, or is not to be trusted (another user's process)
    Unusable,    // the guard's place cannot be used at all: whether anyone holds it is unknown
  };
  Kind kind = Kind::NoInstance;
  long peer_pid = 0;   // the holder's process id, once connected
  std::string detail;  // why it was not delivered
};

// Sends `payload` to the holder of the guard `name` and waits for its receipt, all
// within `timeout`. A holder that took the message after the sender gave up drops it, so
// that anything but Delivered means nothing was handed over.
DeliverOutcome deliver_to_instance(const std::string& name, std::string_view payload,
                                   std::chrono::milliseconds timeout);

class InstanceGuard {
 public:
  // Called on the guard's own listening thread, once per message, from a process of the
  // same user only. It must not block: while it runs, no other sender is served.
  using Receiver = std::function<void(std::string payload)>;

  // Takes the guard and starts listening. Answers a null guard when another process holds
  // it, an error when the guard cannot be set up at all. Senders are served side by side,
  // each within a time limit of its own, so one that connects and stalls delays no other.
  static Result<std::unique_ptr<InstanceGuard>> acquire(const std::string& name, Receiver receiver);

  // Stops listening and gives the guard up, so that a new start becomes the holder.
  ~InstanceGuard();

  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  struct State;
  explicit InstanceGuard(std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform
