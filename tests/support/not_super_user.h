#pragma once
// File modes do not hold back the super-user: a run as root checks them as nobody, through
// the effective ids, which every thread of the process takes on. Anyone else stays who they are.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

class NotSuperUser {
 public:
  static constexpr uid_t kNobody = 65534;
  NotSuperUser() {
    if (geteuid() != 0 || setegid(kNobody) != 0) return;
    dropped_ = true;
    if (seteuid(kNobody) != 0) return;  // the test then stops at ok()
  }
  // The tests after this one would run with the wrong rights: better none at all.
  ~NotSuperUser() {
    if (dropped_ && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
  }
  NotSuperUser(const NotSuperUser&) = delete;
  NotSuperUser& operator=(const NotSuperUser&) = delete;
  bool ok() const { return geteuid() != 0; }

 private:
  bool dropped_ = false;
};
