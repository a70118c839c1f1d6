#pragma once
// The main loop's longest gap between two firings of a 1 ms timer: how long the loop could
// not run anything else. Shared by the benchmarks that judge work against the GTK thread.
// Of the widest gap it also keeps how the loop's thread spent it: processor time of its own
// (work on the loop), time inside the loop's poll (asleep; with a timer due every
// millisecond, a poll that lasts longer is a thread woken late, the machine's cost) and the
// rest (blocked elsewhere, or waiting for a processor in the middle of work), with the
// thread's context switches outside the poll in it: voluntary ones (it blocked: a lock, a
// read, a round trip to another process) and forced ones (another thread took its processor).
// A gap of neither is time the whole machine lost (a virtual machine not running).
#include <glib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>

namespace bench {

struct StallMeter {
  gint64 last_tick = 0;
  gint64 last_cpu = 0;
  gint64 last_polled = 0;
  gint64 widest = 0;
  gint64 widest_cpu = 0;     // the thread's processor time within the widest gap
  gint64 widest_polled = 0;  // the time the thread spent in the loop's poll within it
  long widest_blocks = 0;    // voluntary context switches outside the poll within it
  long widest_preempts = 0;  // forced context switches within it
  gint64 busiest = 0;        // the most processor time the thread spent in any one gap
  long last_switches = 0, last_preempts = 0, last_poll_switches = 0;

  // Starts the timer on the default main context at the given priority.
  void start(gint priority = G_PRIORITY_DEFAULT) {
    g_main_context_set_poll_func(nullptr, &StallMeter::timed_poll);
    g_timeout_add_full(priority, 1, &StallMeter::on_tick, this, nullptr);
  }
  // Forgets what was seen, so that the next reading covers only what follows.
  void reset() {
    last_tick = last_cpu = last_polled = widest = widest_cpu = widest_polled = busiest = 0;
    widest_blocks = widest_preempts = 0;
  }
  double widest_ms() const { return static_cast<double>(widest) / 1000.0; }
  double widest_cpu_ms() const { return static_cast<double>(widest_cpu) / 1000.0; }
  double widest_polled_ms() const { return static_cast<double>(widest_polled) / 1000.0; }
  double busiest_ms() const { return static_cast<double>(busiest) / 1000.0; }

 private:
  // µs the loop's thread has spent inside poll, all told, and its voluntary switches there.
  static gint64& polled() {
    static gint64 total = 0;
    return total;
  }
  static long& poll_switches() {
    static long total = 0;
    return total;
  }

  static rusage thread_usage() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u;
  }

  static gint timed_poll(GPollFD* fds, guint nfds, gint timeout) {
    const long switches = thread_usage().ru_nvcsw;
    const gint64 before = g_get_monotonic_time();
    const gint r = g_poll(fds, nfds, timeout);
    polled() += g_get_monotonic_time() - before;
    poll_switches() += thread_usage().ru_nvcsw - switches;
    return r;
  }

  // µs of processor time the calling thread has used.
  static gint64 thread_cpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<gint64>(ts.tv_sec) * G_USEC_PER_SEC + ts.tv_nsec / 1000;
  }

  static gboolean on_tick(gpointer self) {
    auto* m = static_cast<StallMeter*>(self);
    const gint64 now = g_get_monotonic_time();
    const gint64 cpu = thread_cpu();
    const rusage u = thread_usage();
    if (m->last_tick) {
      const gint64 cpu_gap = cpu - m->last_cpu;
      if (now - m->last_tick > m->widest) {
        m->widest = now - m->last_tick;
        m->widest_cpu = cpu_gap;
        m->widest_polled = polled() - m->last_polled;
        m->widest_blocks = (u.ru_nvcsw - m->last_switches) - (poll_switches() - m->last_poll_switches);
        m->widest_preempts = u.ru_nivcsw - m->last_preempts;
      }
      m->busiest = std::max(m->busiest, cpu_gap);
    }
    m->last_tick = now;
    m->last_cpu = cpu;
    m->last_polled = polled();
    m->last_switches = u.ru_nvcsw;
    m->last_preempts = u.ru_nivcsw;
    m->last_poll_switches = poll_switches();
    return G_SOURCE_CONTINUE;
  }
};

}  // namespace bench
