/*
 * Drives read_paste_content with a fake clipboard, so the order of the forms and the fallbacks
 * between them can be checked without a display. The codecs and the files are real: pictures are
 * encoded here or written to a temporary home, then decoded again to check pixels. Where a
 * fallback should warn, the captured log is checked along with the result.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "clipboard/reader.h"
#include "platform/png_encode.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace clipboard {
namespace {

// What a clipboard offers, form by form; a form left empty is not offered.
struct FakeClipboard : platform::ClipboardReading {
  std::optional<std::vector<std::string>> file_list;
  std::optional<std::string> picture_bytes, text_value, html_value;
  // Names the forms in the order they were requested, including those that had nothing to offer.
  // It is not cleared between readings.
  std::vector<std::string> asked;

  std::optional<std::vector<std::string>> files() override {
    asked.push_back("files");
    return file_list;
  }
  std::optional<std::string> picture() override {
    asked.push_back("picture");
    return picture_bytes;
  }
  std::optional<std::string> text() override {
    asked.push_back("text");
    return text_value;
  }
  std::optional<std::string> html() override {
    asked.push_back("html");
    return html_value;
  }
};

// A 2 × 1 PNG: one red pixel, one half-transparent blue one.
std::string small_png(bool alpha = true) {
  // The explicit lengths are needed because the bytes contain zeros: two pixels take 8 bytes with
  // alpha and 6 without.
  const std::string rgba = alpha ? std::string("\xff\x00\x00\xff\x00\x00\xff\x80", 8) : std::string("\xff\x00\x00\x00\x00\xff", 6);
  return *platform::encode_png(rgba, 2, 1, alpha ? platform::PixelLayout::Rgba : platform::PixelLayout::Rgb);
}

// A 1 × 1 24-bit BMP holding a green pixel, as a picture copied from another program may be.
std::string small_bmp() {
  std::string b = "BM";
  // Shifting writes the low byte first, the order BMP files use, whatever the host's own byte
  // order.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff); };
  // File size 58 is 54 bytes of headers plus 4 of pixel data, and the pixels start at 54: a
  // 14-byte file header, then the 40-byte one below.
  u32(58); u32(0); u32(54);
  u32(40); u32(1); u32(1); u16(1); u16(24); u32(0); u32(4); u32(0); u32(0); u32(0); u32(0);
  b += std::string("\x00\xff\x00\x00", 4);  // B, G, R and the row's padding
  return b;
}

std::string write_file(const std::filesystem::path& p, const std::string& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before the path is handed on.
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

// Searching backwards from position 0 can only match at the start, which makes this a prefix test.
bool is_png(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

TEST(Reader, APictureWinsOverTextAndFilesWinOverAPicture) {
  FakeClipboard c;
  c.picture_bytes = small_png();
  c.text_value = "the spreadsheet's text";
  auto got = read_paste_content(c, true);
  EXPECT_EQ(got.kind, PasteKind::Image);
  EXPECT_TRUE(is_png(got.value));
  // The list ends at the picture: once it is usable, the text is not even requested.
  EXPECT_EQ(c.asked, (std::vector<std::string>{"files", "picture"}));

  // The picture is still on offer here, so the result shows that files go first. The extension is
  // no picture's, so the path need not exist.
  c.file_list = std::vector<std::string>{"/tmp/a.txt"};
  EXPECT_EQ(read_paste_content(c, true), (PasteContent{PasteKind::Text, "/tmp/a.txt"}));
}

TEST(Reader, PicturesOfOtherFormatsBecomePngWithTheSameSignatureEachTime) {
  FakeClipboard c;
  c.picture_bytes = small_bmp();
  auto first = read_paste_content(c, true);
  ASSERT_EQ(first.kind, PasteKind::Image);
  auto decoded = platform::decode_picture(first.value);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 1u);
  EXPECT_FALSE(decoded->has_alpha);
  // The file stores blue, green, red; the decoder gives red, green, blue, three bytes per pixel
  // without alpha.
  EXPECT_EQ(decoded->pixels, (std::vector<uint8_t>{0, 255, 0}));
  // The same clipboard read twice must give the same bytes, so pastes can be compared by value.
  EXPECT_EQ(read_paste_content(c, true).value, first.value);

  // Transparency survives the conversion.
  c.picture_bytes = small_png();
  auto with_alpha = platform::decode_picture(read_paste_content(c, true).value);
  ASSERT_TRUE(with_alpha);
  EXPECT_TRUE(with_alpha->has_alpha);
  // Index 7 is the alpha of the second pixel: 4 bytes for the first, then offset 3.
  EXPECT_EQ(with_alpha->pixels[7], 0x80);
}

TEST(Reader, ACopiedPictureFileBecomesItsPicture) {
  TempHome home;
  FakeClipboard c;
  // The upper-case extension also checks that letter case does not keep a file from being
  // converted.
  c.file_list = std::vector<std::string>{write_file(home.root() / "shot.PNG", small_png())};
  auto got = read_paste_content(c, true);
  EXPECT_EQ(got.kind, PasteKind::Image);
  EXPECT_TRUE(is_png(got.value));
  // The setting off, or two files: the paths as text.
  EXPECT_EQ(read_paste_content(c, false), (PasteContent{PasteKind::Text, c.file_list->front()}));
  // This second path need not exist: with two files none is opened.
  c.file_list->push_back("/b c/d.png");
  EXPECT_EQ(read_paste_content(c, true), (PasteContent{PasteKind::Text, c.file_list->front() + "\r\n/b c/d.png"}));
}

TEST(Reader, AFileNameThatIsNotUtf8IsOpenedAsItStandsAndPastedAsValidText) {
  TempHome home;
  FakeClipboard c;
  // A lone byte E9 starts a three-byte UTF-8 sequence that never follows, so the name is invalid
  // as text but still a usable file name on Linux. Getting an image proves that the raw bytes
  // reached the file system.
  c.file_list = std::vector<std::string>{write_file(home.root() / "caf\xe9.png", small_png())};
  auto got = read_paste_content(c, true);
  EXPECT_EQ(got.kind, PasteKind::Image);
  EXPECT_TRUE(is_png(got.value));

  // The missing file makes the conversion fail, which leads to the single-path fallback. Adding a
  // second file then takes the branch that joins paths. Both have to replace the bad byte with
  // U+FFFD, the bytes EF BF BD.
  const std::string missing = (home.root() / "gon\xe9.png").string();
  c.file_list = std::vector<std::string>{missing};
  const std::string shown = (home.root() / "gon\xef\xbf\xbd.png").string();
  EXPECT_EQ(read_paste_content(c, true), (PasteContent{PasteKind::Text, shown}));
  c.file_list->push_back("/a/\xe9.txt");
  EXPECT_EQ(read_paste_content(c, true), (PasteContent{PasteKind::Text, shown + "\r\n/a/\xef\xbf\xbd.txt"}));
}

TEST(Reader, APictureFileThatIsNotAPictureIsPastedAsItsPath) {
  TempHome home;
  LogCapture log;
  FakeClipboard c;
  // The extension passes the name check, so the failure comes from decoding the content.
  c.file_list = std::vector<std::string>{write_file(home.root() / "photo.jpg", "not a picture at all")};
  EXPECT_EQ(read_paste_content(c, true), (PasteContent{PasteKind::Text, c.file_list->front()}));
  EXPECT_EQ(log.count_containing("图片文件转 PNG 失败(打开图片失败: "), 1u);
  // This is the end of the same warning: the error's text stands between the two parts that are
  // matched.
  EXPECT_EQ(log.count_containing("，回退为文本路径"), 1u);
}

// A copied path that names no regular file: a paste must neither wait for a writer on a
// named pipe nor read a device without end, and pastes the path instead.
TEST(Reader, ACopiedPipeOrDeviceIsPastedAsItsPathWithoutWaiting) {
  TempHome home;
  const std::filesystem::path fifo = home.root() / "pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path device = home.root() / "device.png";
  // The link gives the device a picture extension, without which the reader would paste the path
  // and never try to open it.
  std::filesystem::create_symlink("/dev/null", device);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {fifo, "打开图片失败: 不是普通文件（命名管道）"},
      {device, "打开图片失败: 不是普通文件（字符设备）"},
  };
  for (const auto& [path, why] : cases) {
    // A fresh capture for each case keeps the count below to this case's own warning.
    LogCapture log;
    FakeClipboard c;
    c.file_list = std::vector<std::string>{path.string()};
    PasteContent got;
    std::atomic<bool> done{false};
    // The paste runs on its own thread so that a blocked open shows up as a failure after the
    // deadline instead of hanging the test.
    std::thread paste([&] {
      got = read_paste_content(c, true);
      done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      ADD_FAILURE() << "the paste still waits on " << path;
      // Opening the pipe for writing wakes a reader blocked in open, and closing it gives that
      // reader end of file. O_NONBLOCK keeps this call from blocking when no reader is there.
      // Without this step the join below could wait forever.
      close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));  // lets it end
    }
    // The join comes before got is read, so the worker's write to it is complete and visible.
    paste.join();
    EXPECT_EQ(got, (PasteContent{PasteKind::Text, path.string()}));
    EXPECT_EQ(log.count_containing(why), 1u) << why;
  }
}

// The refused names each miss in their own way: no dot, only a leading dot, a dot in the
// directory, an unlisted extension, a trailing space that counts as part of the extension, and
// nothing after the dot.
TEST(Reader, ExtensionsCountAfterTheLastDotOfTheName) {
  for (const char* yes : {"/a/b.png", "/a/b.JPeG", "x.tar.gif", "/d.ir/f.ico", "f.TIFF", "f.webp", "f.bmp"}) {
    EXPECT_TRUE(has_picture_extension(yes)) << yes;
  }
  for (const char* no : {"/a/b", "/a/.png", "/a.png/b", "f.svg", "f.png ", "f."}) {
    EXPECT_FALSE(has_picture_extension(no)) << no;
  }
}

TEST(Reader, AnUnreadablePictureGivesWayToTheText) {
  LogCapture log;
  FakeClipboard c;
  c.picture_bytes = "garbage";
  c.text_value = "fallback";
  EXPECT_EQ(read_paste_content(c, true), (PasteContent{PasteKind::Text, "fallback"}));
  // The fallback is not silent: the undecodable picture leaves exactly one warning.
  EXPECT_EQ(log.count_containing("剪贴板图像解码失败: "), 1u);
}

// Each row sets only text and HTML, so files and picture pass first with nothing. The NUL row
// gives its length, 8, because the literal would otherwise end at "cut". An empty want is the
// default PasteContent, Nothing with an empty value.
TEST(Reader, TextsColoursAndHtml) {
  struct Case {
    const char* what;
    std::optional<std::string> text, html;
    PasteContent want;
  } cases[] = {
      {"a colour notation", "  #abc  ", std::nullopt, {PasteKind::Color, "#AABBCC"}},
      {"text kept as read", "  two\r\nlines \n", std::nullopt, {PasteKind::Text, "  two\r\nlines \n"}},
      {"cut at a NUL", std::string("cut\0here", 8), std::nullopt, {PasteKind::Text, "cut"}},
      {"blank text falls through to HTML", " \n\t", "<b>bold</b>", {PasteKind::Text, "bold"}},
      {"blank text and no HTML is nothing", " \n\t", std::nullopt, {}},
      {"HTML with only tags is nothing", std::nullopt, "<br>", {}},
      {"nothing offered", std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // A new fake for each row keeps one row's forms from leaking into the next.
    FakeClipboard fake;
    fake.text_value = c.text;
    fake.html_value = c.html;
    EXPECT_EQ(read_paste_content(fake, true), c.want) << c.what;
  }
}

}  // namespace
}  // namespace clipboard
