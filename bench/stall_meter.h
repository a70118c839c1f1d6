#pragma once
// The main loop's longest gap between two firings of a 1 ms timer: how long the loop could
// not run anything else. Shared by the benchmarks that judge work against the GTK thread.
#include <glib.h>

#include <algorithm>

namespace bench {

struct StallMeter {
  gint64 last_tick = 0;
  gint64 widest = 0;

  // Starts the timer on the default main context at the given priority.
  void start(gint priority = G_PRIORITY_DEFAULT) {
    g_timeout_add_full(priority, 1, &StallMeter::on_tick, this, nullptr);
  }
  // Forgets what was seen, so that the next reading covers only what follows.
  void reset() { last_tick = widest = 0; }
  double widest_ms() const { return static_cast<double>(widest) / 1000.0; }

 private:
  static gboolean on_tick(gpointer self) {
    auto* m = static_cast<StallMeter*>(self);
    const gint64 now = g_get_monotonic_time();
    if (m->last_tick) m->widest = std::max(m->widest, now - m->last_tick);
    m->last_tick = now;
    return G_SOURCE_CONTINUE;
  }
};

}  // namespace bench
