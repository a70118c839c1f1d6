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
  enum class Kind { NoInstance, Delivered, Failed };
  Kind kind = Kind::NoInstance;
  long peer_pid = 0;   // the holder's process id, once connected
  std::string detail;  // why it failed
};

// Sends `payload` to the holder of the guard `name` and waits for its receipt, all
// within `timeout`. NoInstance when nobody holds the guard.
DeliverOutcome deliver_to_instance(const std::string& name, std::string_view payload,
                                   std::chrono::milliseconds timeout);

class InstanceGuard {
 public:
  // Called on the guard's own listening thread, once per message, from a process of the
  // same user only.
  using Receiver = std::function<void(std::string payload)>;

  // Takes the guard and starts listening. Answers a null guard when another process holds
  // it, an error when the guard cannot be set up at all.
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
