#pragma once
// Makes every file write of this process fail (EFBIG) while alive. Unlike permissions,
// this also holds when the tests run as root.
#include <signal.h>
#include <sys/resource.h>

class FailingWrites {
 public:
  FailingWrites() {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FailingWrites() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};
