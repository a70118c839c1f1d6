#pragma once
// The paste's reading of the clipboard: copied files, then a picture, then text (a colour
// notation becomes a colour), then HTML as text. The first form that yields something wins.
#include <filesystem>
#include <string>

#include "clipboard/paste_content.h"
#include "common/result.h"
#include "platform/clipboard_reader.h"
#include "platform/picture_codec.h"

namespace clipboard {

// Never fails: a clipboard that cannot be opened or read reads as nothing, and a form that
// cannot be used gives way to the next one. Problems are logged as warnings.
PasteContent read_paste_content(bool convert_file_path_to_image);

// The same over an open reading (tests hand in their own).
PasteContent read_paste_content(platform::ClipboardReading& clipboard, bool convert_file_path_to_image);

// A picture file as PNG: "打开图片失败: {}" when it cannot be opened or decoded, else the
// error of encode_png.
Result<std::string> file_to_png(const std::filesystem::path& path);

// "编码 PNG 失败: {}" with the codec's text on failure.
Result<std::string> encode_png(const platform::Picture& picture);

// Whether a file name's extension (after its last dot, the name's first character not
// counting) is one of the picture extensions, in any letter case.
bool has_picture_extension(const std::string& path);

}  // namespace clipboard
