#pragma once
// The first-run tour ("guide" window, page "guide.html") and the notice ("disclaimer"): the
// start-up opener and the commands behind them.
#include "common/result.h"

namespace guide {

// Shows the tour, making its window when missing; "创建引导窗口失败: {}" when that fails.
Status open();

// Thread body of the start-up hook (the caller waits 1.5 s first): opens the tour until it
// has been finished once.
void open_on_start();

bool guide_needed();
// Stores `guide_shown`, then closes the tour; a failed save is answered and leaves it open.
Status finish_guide();
// The same with `disclaimer_accepted` and the notice's window.
Status accept_disclaimer();

}  // namespace guide
