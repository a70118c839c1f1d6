#pragma once
// Reading what the clipboard offers, in the forms a paste uses: a list of copied files, an
// encoded picture, a text and an HTML fragment. Each form is fetched only when asked for.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

class ClipboardReading {
 public:
  virtual ~ClipboardReading() = default;

  // Paths of the copied local files, in the order offered, as the file system names them
  // (not necessarily UTF-8); none when the clipboard holds no file list or it cannot be read.
  virtual std::optional<std::vector<std::string>> files() = 0;
  // One picture as an image file's bytes (PNG, BMP, JPEG, ...), the best form offered.
  virtual std::optional<std::string> picture() = 0;
  // The text, as UTF-8 (invalid sequences replaced by U+FFFD).
  virtual std::optional<std::string> text() = 0;
  // The HTML data as offered; UTF-8 is expected but not checked here.
  virtual std::optional<std::string> html() = 0;
};

// Opens the clipboard for reading; the error is the system's reason. Any thread; the
// reading belongs to the calling thread until it is dropped.
Result<std::unique_ptr<ClipboardReading>> open_clipboard_for_reading();

}  // namespace platform
