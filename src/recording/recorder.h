#pragma once
// The one running recording: its encoder (one process per recorded stretch, so that a pause
// leaves nothing of itself in the file), its sound captures and its files, from
// "start_record" to "stop_record".
#include <chrono>
#include <string>

#include "common/result.h"
#include "recording/plan.h"

namespace recording {

// Starts the encoder and waits until it writes its first frame (an encoder that dies at once
// answers its own error), then the sound captures. Answers the path the finished file will
// have. Blocks for the encoder probe on the first call of the process: not for the main
// thread.
Result<std::string> start_record(const StartRequest& request);

// Sent to the pages when the encoder of a running recording ended without being asked to (the
// recorded area left the screen, a crash), with {"reason": the encoder's last words}. The
// recording is still there: its stop answers the failure and keeps what was recorded.
inline constexpr char kEncoderEndedEvent[] = "record-encoder-ended";

// Ends the recording: the encoder is asked to finish, the captures stop, and the GIF pass or
// the sound mux make the finished file, whose path is answered ("" after a discard). A
// file that cannot be played is never answered; when a step fails, the recorded material
// is kept and the answer says where it is.
Result<std::string> stop_record(bool discard);

// Pausing ends the running stretch's encoder and drops the sound; resuming starts a new
// stretch. The finished file joins the stretches, so it holds nothing of the pause.
Status set_record_paused(bool paused);

// Switches the recorded sound of a running recording off (silence of the same length is
// written) or on again; a source not captured since the start is left alone.
Status set_record_audio(std::optional<bool> mic, std::optional<bool> spk);

// At the program's exit: a recording still running has its encoder ended (briefly waited
// for) and its captures stopped, so nothing of it runs on; its files are kept and logged.
// A stopped one whose file is still being made is waited for at most `finish_wait`, then
// its pass is ended and its partial output removed; where the recording is, is logged.
void end_at_exit(std::chrono::milliseconds finish_wait = std::chrono::seconds(5));

// Whether a recording is running (other areas' test of whether the program is busy).
bool is_recording();

}  // namespace recording
