// The clipboard as another program sees it: xclip reads what the writer put there, while
// this process serves it from its event loop. Runs inside a private X server.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "clipboard/writer.h"
#include "platform/tray_icon.h"
#include "settings/settings_file.h"
#include "tasks/tasks.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;

// Keeps the event loop turning until `done` or 10 s.
void pump_until(const std::atomic<bool>& done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done && std::chrono::steady_clock::now() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
}

// What xclip prints for one target of the clipboard.
std::string read_clipboard(const std::string& target) {
  std::atomic<bool> done{false};
  std::string out;
  std::thread reader([&] {
    const std::string cmd = "timeout 10 xclip -selection clipboard -o -t " + target + " 2>/dev/null";
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      pclose(f);
    }
    done = true;
  });
  pump_until(done);
  reader.join();
  return out;
}

// Runs `write` on a worker thread, as the asynchronous command does, with the loop turning.
Status from_worker(const std::function<Status()>& write) {
  std::atomic<bool> done{false};
  Status result;
  std::thread worker([&] {
    result = write();
    done = true;
  });
  pump_until(done);
  worker.join();
  return result;
}

std::string rgba(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::vector<uint8_t> decoded_pixels(const std::string& png) {
  auto image = platform::decode_png(png);
  EXPECT_TRUE(image.ok()) << (image ? "" : image.error());
  return image ? image->pixels : std::vector<uint8_t>{};
}

class ClipboardX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    tasks::mark_main_thread();
  }
  void use_transparency(const std::string& mode) {
    ASSERT_FALSE(settings::update_settings([&](settings::Settings& s) { s.pin_copy_transparency = mode; }));
  }
  TempHome home_;
};

// Two pixels: opaque red and half-transparent black.
const std::string kPicture = rgba({255, 0, 0, 255, 0, 0, 0, 128});

TEST_F(ClipboardX11, APictureIsOfferedAsPngAndReadBackExactly) {
  const std::string opaque = rgba({255, 0, 0, 255, 1, 2, 3, 255, 9, 8, 7, 255, 0, 0, 0, 255});
  ASSERT_FALSE(from_worker([&] { return clipboard::set_clipboard_image(opaque, 2, 2, opaque.size() + 5); }));
  EXPECT_NE(read_clipboard("TARGETS").find("image/png"), std::string::npos);
  const std::string png = read_clipboard("image/png");
  ASSERT_EQ(png.substr(1, 3), "PNG");
  auto image = platform::decode_png(png);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(std::string(image->pixels.begin(), image->pixels.end()), opaque);
  // Still there for a second reader: the program keeps owning the clipboard.
  EXPECT_EQ(read_clipboard("image/png"), png);
}

TEST_F(ClipboardX11, TransparencyIsKeptUnlessTheUserWantsWhite) {
  use_transparency("preserve");
  ASSERT_FALSE(from_worker([&] { return clipboard::set_clipboard_image(kPicture, 2, 1, kPicture.size()); }));
  auto kept = decoded_pixels(read_clipboard("image/png"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), kPicture);

  use_transparency("white");
  ASSERT_FALSE(from_worker([&] { return clipboard::set_clipboard_image(kPicture, 2, 1, kPicture.size()); }));
  auto flat = decoded_pixels(read_clipboard("image/png"));
  EXPECT_EQ(std::string(flat.begin(), flat.end()), rgba({255, 0, 0, 255, 127, 127, 127, 255}));
}

TEST_F(ClipboardX11, TextsArriveAsUtf8IncludingCharactersBeyondTheBasicPlane) {
  const std::string text = "rgb(255, 0, 0) 截图 😀";
  ASSERT_FALSE(clipboard::set_clipboard_text(text));
  EXPECT_EQ(read_clipboard("UTF8_STRING"), text);
  EXPECT_EQ(read_clipboard("text/plain\\;charset=utf-8"), text);

  ASSERT_FALSE(clipboard::set_clipboard_text(""));
  EXPECT_EQ(read_clipboard("UTF8_STRING"), "");
  // A picture replaces the text.
  ASSERT_FALSE(from_worker([&] { return clipboard::set_clipboard_image(kPicture, 2, 1, kPicture.size()); }));
  EXPECT_EQ(read_clipboard("TARGETS").find("UTF8_STRING"), std::string::npos);
}

}  // namespace
