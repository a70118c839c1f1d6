#pragma once
// What the editor needs of the windowing shell: its one window, the page event that hands
// it a file, and the page's right to read that file. The shell provides it at start-up;
// tests provide a fake. Any thread: the shell's side carries window calls to the main thread.
#include <chrono>
#include <functional>
#include <string>

#include "common/result.h"

namespace editor {

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  virtual bool window_exists() = 0;
  // Builds the editor window hidden; the error is the shell's text.
  virtual Status create_window() = 0;
  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual Status focus() = 0;
  virtual Result<bool> visible() = 0;
  // Posts the main-thread routine that forces the window into the foreground.
  virtual Status post_bring_to_front() = 0;
  // Emits "editor-load-image" with the path to the editor page.
  virtual Status emit_load_image(const std::string& path) = 0;
  // Lets the page read (and save over) a file handed to the editor by the program, as a
  // file chosen in a dialog would.
  virtual void allow_file(const std::string& path) = 0;
  // Runs `body` on a plain thread of its own after `wait`.
  virtual void start_delayed(std::chrono::milliseconds wait, std::function<void()> body) = 0;
};

}  // namespace editor
