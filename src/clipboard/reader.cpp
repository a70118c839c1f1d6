/*
 * Each from_ helper turns one clipboard form into a PasteContent, or returns nullopt to hand
 * control to the next helper. Files and pictures both go through a decoder and then encode_png, so
 * every image leaves as a freshly encoded PNG. The overload that opens the clipboard only adds
 * that step and passes the open reading on.
 */
#include "clipboard/reader.h"

#include <array>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "clipboard/colour_text.h"
#include "clipboard/html_text.h"
#include "common/unicode_space.h"
#include "common/utf8.h"
#include "platform/png_encode.h"

namespace clipboard {
namespace {

constexpr std::array<std::string_view, 9> kPictureExtensions = {"png", "jpg", "jpeg", "bmp", "gif",
                                                                "webp", "tif", "tiff", "ico"};

PasteContent image(std::string png) { return {PasteKind::Image, std::move(png)}; }
PasteContent text(std::string t) { return {PasteKind::Text, std::move(t)}; }

std::optional<PasteContent> from_files(platform::ClipboardReading& clipboard, bool convert) {
  auto files = clipboard.files();
  if (!files || files->empty()) return std::nullopt;
  // Only a lone file is converted. With two files, or with convert off, no file is opened and the
  // paths are joined below.
  if (files->size() == 1 && convert && has_picture_extension(files->front())) {
    auto png = file_to_png(files->front());
    if (png) return image(std::move(*png));
    // A failed conversion still ends the search: the path is pasted, and the clipboard's picture,
    // text and HTML are not asked for.
    spdlog::warn("图片文件转 PNG 失败({})，回退为文本路径", png.error());
    return text(utf8::lossy(files->front()));
  }
  // A name that is not UTF-8 is opened as it stands, and only its text is made valid.
  std::string joined;
  for (const auto& f : *files) {
    // The separator goes before every name but the first, so the text has no trailing line break.
    if (!joined.empty()) joined += "\r\n";
    joined += utf8::lossy(f);
  }
  return text(std::move(joined));
}

std::optional<PasteContent> from_picture(platform::ClipboardReading& clipboard) {
  auto bytes = clipboard.picture();
  if (!bytes) return std::nullopt;
  auto decoded = platform::decode_picture(*bytes);
  if (!decoded) {
    // Both warnings here start alike; the inner text tells a failed decode from a failed encode.
    // Either way the text form gets its turn.
    spdlog::warn("剪贴板图像解码失败: {}", fmt::format("解码图片失败: {}", decoded.error()));
    return std::nullopt;
  }
  auto png = encode_png(*decoded);
  if (!png) {
    spdlog::warn("剪贴板图像解码失败: {}", png.error());
    return std::nullopt;
  }
  return image(std::move(*png));
}

std::optional<PasteContent> from_text(platform::ClipboardReading& clipboard) {
  auto t = clipboard.text();
  if (!t) return std::nullopt;
  // Text ends at its first NUL. The cut comes before the blank test, so a text that starts with a
  // NUL counts as empty and gives way to HTML.
  if (auto nul = t->find('\0'); nul != std::string::npos) t->resize(nul);
  if (t->empty() || unicode_space::is_blank(*t)) return std::nullopt;
  // The colour test sees the whole text. When it finds none, the text is pasted with its
  // surrounding blanks and line breaks untouched.
  if (auto colour = colour_of_text(*t)) return PasteContent{PasteKind::Color, std::move(*colour)};
  return text(std::move(*t));
}

std::optional<PasteContent> from_html(platform::ClipboardReading& clipboard) {
  auto data = clipboard.html();
  if (!data) return std::nullopt;
  auto t = html_fragment_text(*data);
  // Bounds that do not fit and markup without text end the same way: nothing is left to paste.
  if (!t || t->empty()) return std::nullopt;
  return text(std::move(*t));
}

}  // namespace

bool has_picture_extension(const std::string& path) {
  // The directories go first, so the dot in "/a.png/b" does not count.
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    // Only ASCII letters are lowered, which keeps the result independent of the locale: "JPeG"
    // becomes "jpeg".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (auto e : kPictureExtensions) {
    if (ext == e) return true;
  }
  return false;
}

Result<std::string> encode_png(const platform::Picture& picture) {
  // The layout must match the bytes per pixel in the buffer: four with alpha, three without.
  const auto layout = picture.has_alpha ? platform::PixelLayout::Rgba : platform::PixelLayout::Rgb;
  const std::string_view pixels(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());
  auto png = platform::encode_png(pixels, picture.width, picture.height, layout);
  if (!png) return Error{fmt::format("编码 PNG 失败: {}", png.error())};
  return png;
}

Result<std::string> file_to_png(const std::filesystem::path& path) {
  auto decoded = platform::decode_picture_file(path);
  if (!decoded) return Error{fmt::format("打开图片失败: {}", decoded.error())};
  return encode_png(*decoded);
}

PasteContent read_paste_content(platform::ClipboardReading& clipboard, bool convert_file_path_to_image) {
  // A later form is read only after the earlier ones gave nothing, so this order is also the order
  // of the clipboard requests.
  if (auto c = from_files(clipboard, convert_file_path_to_image)) return std::move(*c);
  if (auto c = from_picture(clipboard)) return std::move(*c);
  if (auto c = from_text(clipboard)) return std::move(*c);
  if (auto c = from_html(clipboard)) return std::move(*c);
  return {};
}

PasteContent read_paste_content(bool convert_file_path_to_image) {
  auto clipboard = platform::open_clipboard_for_reading();
  if (!clipboard) {
    spdlog::warn("打开剪贴板失败: {}", clipboard.error());
    return {};
  }
  return read_paste_content(**clipboard, convert_file_path_to_image);
}

}  // namespace clipboard
