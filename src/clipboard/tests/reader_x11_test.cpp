// The clipboard reader against a real X server, with xclip owning the clipboard the way
// another program would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "clipboard/reader.h"
#include "platform/png_encode.h"
#include "support/temp_home.h"

namespace clipboard {
namespace {

using namespace std::chrono_literals;

struct ReaderX11 : ::testing::Test {
  TempHome home;

  // xclip takes the clipboard with `bytes` under `target` and serves it from the background.
  // `shown` is what xclip itself prints for it, when that differs (it converts UTF-16).
  void offer(const std::string& target, const std::string& bytes, std::optional<std::string> shown = std::nullopt) {
    const auto file = home.root() / "offer";
    const auto expect = home.root() / "expect";
    std::ofstream(file, std::ios::binary) << bytes;
    std::ofstream(expect, std::ios::binary) << shown.value_or(bytes);
    // xclip takes the clipboard after it has gone to the background: wait until it serves.
    const std::string sel = "xclip -selection clipboard -t '" + target + "'";
    const std::string cmd = sel + " -i '" + file.string() + "' && for i in $(seq 100); do " + sel +
                            " -o 2>/dev/null | cmp -s - '" + expect.string() + "' && exit 0; sleep 0.05; done; exit 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  std::unique_ptr<platform::ClipboardReading> open() {
    auto r = platform::open_clipboard_for_reading();
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? std::move(*r) : nullptr;
  }
};

TEST_F(ReaderX11, AnEmptyClipboardOffersNothing) {
  auto c = open();
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->files());
  EXPECT_FALSE(c->picture());
  EXPECT_FALSE(c->text());
  EXPECT_FALSE(c->html());
  EXPECT_EQ(read_paste_content(true), PasteContent{});
}

TEST_F(ReaderX11, TextComesAsUtf8AndColoursAreRecognised) {
  offer("UTF8_STRING", "  héllo 世界\n");
  auto c = open();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->text(), "  héllo 世界\n");
  EXPECT_FALSE(c->picture());
  offer("UTF8_STRING", " rgb(255, 128, 0) ");
  EXPECT_EQ(read_paste_content(true), (PasteContent{PasteKind::Color, "#FF8000"}));
}

TEST_F(ReaderX11, LargePicturesArriveWhole) {
  // Far above what one property holds: the owner hands it over in pieces.
  std::string big(6 << 20, '\0');
  std::mt19937 rng(7);
  for (char& ch : big) ch = static_cast<char>(rng());
  offer("image/png", big);
  auto c = open();
  ASSERT_TRUE(c);
  auto got = c->picture();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), big.size());
  EXPECT_TRUE(*got == big);

  const std::string png = *platform::encode_png(std::string(300 * 200 * 3, '\x40'), 300, 200, platform::PixelLayout::Rgb);
  offer("image/png", png);
  auto pasted = read_paste_content(true);
  ASSERT_EQ(pasted.kind, PasteKind::Image);
  auto decoded = platform::decode_picture(pasted.value);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 300u);
  EXPECT_EQ(decoded->height, 200u);
}

TEST_F(ReaderX11, CopiedFilesAreLocalPaths) {
  offer("text/uri-list", "file:///tmp/a%20b.png\r\n# a comment\r\nfile://localhost/x/y.txt\r\nfile:///caf%E9\r\n");
  auto c = open();
  ASSERT_TRUE(c);
  // A name that is not UTF-8 is kept as the file system has it, to be opened.
  EXPECT_EQ(c->files(), (std::vector<std::string>{"/tmp/a b.png", "/x/y.txt", "/caf\xe9"}));
  // A list with a web address is not a file list.
  offer("text/uri-list", "file:///tmp/a\r\nhttps://example.org/\r\n");
  c = open();
  EXPECT_FALSE(c->files());
  // A copied picture file is pasted as its picture.
  const auto shot = home.root() / "shot.png";
  std::ofstream(shot, std::ios::binary) << *platform::encode_png(std::string(4 * 3, '\x10'), 2, 2, platform::PixelLayout::Rgb);
  offer("text/uri-list", "file://" + shot.string() + "\r\n");
  EXPECT_EQ(read_paste_content(true).kind, PasteKind::Image);
  EXPECT_EQ(read_paste_content(false), (PasteContent{PasteKind::Text, shot.string()}));
}

TEST_F(ReaderX11, HtmlIsReadAsOfferedOrFromUtf16) {
  offer("text/html", "<meta charset='utf-8'><b>bold</b> &amp; more");
  auto c = open();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->html(), "<meta charset='utf-8'><b>bold</b> &amp; more");
  EXPECT_EQ(read_paste_content(true), (PasteContent{PasteKind::Text, "bold & more"}));
  // UTF-16 with a byte-order mark, as some browsers offer it.
  std::string utf16 = "\xff\xfe";
  for (char16_t ch : std::u16string(u"<i>é</i>")) {
    utf16 += static_cast<char>(ch & 0xff);
    utf16 += static_cast<char>(ch >> 8);
  }
  offer("text/html", utf16, "<i>é</i>");
  EXPECT_EQ(read_paste_content(true), (PasteContent{PasteKind::Text, "é"}));
}

}  // namespace
}  // namespace clipboard
