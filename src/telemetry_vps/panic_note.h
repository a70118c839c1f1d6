#pragma once
// Panics as usage reports. A panic ends the process before anything queued can leave it, so
// its "app_error" waits in a small note (".panic" beside ".session") that the next start
// turns into the event.
#include <filesystem>
#include <optional>
#include <string_view>

namespace telemetry_vps {

// ".panic" in the settings folder; absent when that folder is unknown.
std::optional<std::filesystem::path> panic_note_path();

// Keeps the panic's message (user folder hidden) for the next start, when the program is up,
// the ingest channel is on and the user lets usage statistics go; otherwise nothing.
void keep_panic_note(std::string_view message);

// Makes every panic from now on keep its note.
void install_panic_note();

// At start: a note left by the previous run becomes its "app_error" ("panic", "unknown",
// "runtime"), queued only with consent; the note is removed either way.
void queue_panic_note();

}  // namespace telemetry_vps
