#pragma once
// The process-wide answer to a reader that has gone. Our output may go into a pipe that a
// terminal or a log viewer has already closed; by default the first write there would end the
// whole program without a word, before even its crash record could be written. Ignored, such
// a write only fails, and the line is lost as any line with nowhere to go.

namespace platform {

// Call first in main. Programs we start get the default handling back, as they expect.
void ignore_broken_pipes();

}  // namespace platform
