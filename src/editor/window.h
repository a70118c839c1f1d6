#pragma once
// The image editor's window: opening it or bringing it to the front, handing its page the
// file to show, and showing it anyway when the page is late.
//
// A file meant for a page that has not reported ready is staged, never only emitted: an
// event sent before the page listens would be lost.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "editor/editor_host.h"

namespace editor {

inline constexpr const char* kLabel = "editor";
inline constexpr const char* kPage = "editor.html";
inline constexpr const char* kTitle = "图片编辑器 - Vantrix";
inline constexpr int kWidth = 1200;
inline constexpr int kHeight = 800;
inline constexpr std::chrono::milliseconds kFallbackWait{1500};

void install_host(std::shared_ptr<EditorHost> host);

// Opens or focuses the editor window and gets `path` to its page. The path is one the
// program chose, so the pages may read and replace that file from then on.
Status show_editor(const std::optional<std::string>& path);

// The same for a path a page asked for: the page gets it to open, but the pages' file scope
// stays as it is, so asking cannot make any file readable or writable to them.
Status show_editor_for_page(const std::optional<std::string>& path);

// Show, unminimize, bring to the front, focus; errors ignored.
void activate_editor(EditorHost& host);

// The page has mounted and listens for files: the window is shown and a staged file sent.
void editor_ready();

// The body of the fallback thread, after its wait: shows a window the page left hidden.
void show_fallback(EditorHost& host);

// The window is gone: its page is no longer ready.
void on_window_gone(const std::string& label);

// The tray's opener; it logs its own failure.
void open_from_tray();

// The staged path, for tests.
std::optional<std::string> staged_path_for_test();
void reset_for_test();

}  // namespace editor
