/*
 * Drives the editor's open, ready, fallback and tray paths against a fake host, with no real
 * window or thread. The fixture clears the module's shared state around a test and installs a
 * fresh fake. A test then plays the page by calling editor_ready and plays the fallback thread by
 * running the stored body. Results are read from the recorded operations, the sent paths and the
 * staged path.
 */
#include "editor/window.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Records every window operation in order; each can be told to fail.
class FakeHost final : public editor::EditorHost {
 public:
  // Turned on by a successful create_window; tests turn it off by hand to play a closed window.
  bool exists = false;
  bool is_visible = false;
  std::optional<std::string> create_error, post_error, visible_error;
  std::vector<std::string> ops;
  std::vector<std::string> emitted;
  std::vector<std::string> allowed;
  std::vector<std::function<void()>> delayed;
  std::vector<std::chrono::milliseconds> waits;

  bool window_exists() override { return exists; }
  Status create_window() override {
    ops.push_back("create");
    if (create_error) return *create_error;
    exists = true;
    return kOk;
  }
  Status show() override { ops.push_back("show"); is_visible = true; return kOk; }
  // The error answer makes the tests that expect kActivation also prove that a failed unminimize
  // does not stop the later steps.
  Status unminimize() override { ops.push_back("unminimize"); return "no window manager"; }
  Status focus() override { ops.push_back("focus"); return kOk; }
  Result<bool> visible() override {
    if (visible_error) return Error{*visible_error};
    return is_visible;
  }
  Status post_bring_to_front() override {
    ops.push_back("front");
    if (post_error) return *post_error;
    return kOk;
  }
  Status emit_load_image(const std::string& path) override {
    emitted.push_back(path);
    return "emit refused";  // dropped by every caller
  }
  void allow_file(const std::string& path) override { allowed.push_back(path); }
  // Nothing runs here: the body waits in `delayed` until a test calls it, so no test has to sleep.
  void start_delayed(std::chrono::milliseconds wait, std::function<void()> body) override {
    waits.push_back(wait);
    delayed.push_back(std::move(body));
  }
};

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::reset_for_test();
    host = std::make_shared<FakeHost>();
    editor::install_host(host);
  }
  void TearDown() override {
    // The body stored by the fake captures a shared pointer to that same fake, a cycle that would
    // keep both alive if the list were not emptied.
    host->delayed.clear();  // they hold the host
    editor::reset_for_test();
  }
  std::shared_ptr<FakeHost> host;
};

const std::vector<std::string> kActivation = {"show", "unminimize", "front", "focus"};

TEST_F(EditorWindow, ClosedEditorWithAFileLoadsItOnlyOnceThePageIsReady) {
  EXPECT_EQ(editor::show_editor("/pics/a%20b.png"), kOk);
  EXPECT_EQ(host->ops, std::vector<std::string>{"create"});  // built hidden, not shown yet
  EXPECT_TRUE(host->emitted.empty());
  EXPECT_EQ(host->allowed, std::vector<std::string>{"/pics/a%20b.png"});
  EXPECT_EQ(editor::staged_path_for_test(), "/pics/a%20b.png");

  editor::editor_ready();
  std::vector<std::string> want = {"create"};
  want.insert(want.end(), kActivation.begin(), kActivation.end());
  EXPECT_EQ(host->ops, want);
  EXPECT_EQ(host->emitted, std::vector<std::string>{"/pics/a%20b.png"});  // the path exactly as given
  EXPECT_EQ(editor::staged_path_for_test(), std::nullopt);
}

TEST_F(EditorWindow, FallbackShowsAHiddenWindowAfterItsWaitAndLeavesAShownOneAlone) {
  ASSERT_EQ(editor::show_editor(std::nullopt), kOk);
  ASSERT_EQ(host->delayed.size(), 1u);
  EXPECT_EQ(host->waits[0], std::chrono::milliseconds(1500));
  // Creating the window left is_visible false, so the fallback finds it hidden and activates it.
  host->delayed[0]();
  EXPECT_EQ(host->ops, (std::vector<std::string>{"create", "show", "unminimize", "front", "focus"}));

  host->ops.clear();
  editor::show_fallback(*host);  // visible now
  EXPECT_TRUE(host->ops.empty());

  // is_visible is still true here, so the activation below can only come from the error.
  host->visible_error = "gone";  // an error counts as not visible
  editor::show_fallback(*host);
  EXPECT_EQ(host->ops, kActivation);
}

// Any page may ask for any path: asking must not open that file to the pages' reads and writes.
TEST_F(EditorWindow, APathAPageAskedForIsSentButNotAllowed) {
  EXPECT_EQ(editor::show_editor_for_page("/home/u/.bashrc"), kOk);
  EXPECT_TRUE(host->allowed.empty());
  EXPECT_EQ(editor::staged_path_for_test(), "/home/u/.bashrc");
}

TEST_F(EditorWindow, OpenEditorWithReadyPageGetsTheFileByEventAtOnce) {
  ASSERT_EQ(editor::show_editor(std::nullopt), kOk);
  // With nothing staged this sends no event; it only activates the window and marks the page
  // ready, which the next open depends on.
  editor::editor_ready();
  host->ops.clear();
  EXPECT_EQ(editor::show_editor("/b.png"), kOk);
  EXPECT_EQ(host->ops, kActivation);
  EXPECT_EQ(host->emitted, std::vector<std::string>{"/b.png"});
  EXPECT_EQ(editor::staged_path_for_test(), std::nullopt);
}

TEST_F(EditorWindow, AFileSentBeforeThePageIsReadyIsKeptForItsReadyCall) {
  ASSERT_EQ(editor::show_editor("/first.png"), kOk);
  // This takes the branch for an existing window, where the unready page makes the second path
  // replace the first.
  ASSERT_EQ(editor::show_editor("/second.png"), kOk);  // window exists, page still loading
  EXPECT_TRUE(host->emitted.empty());
  editor::editor_ready();
  EXPECT_EQ(host->emitted, std::vector<std::string>{"/second.png"});
}

TEST_F(EditorWindow, TrayOpenOfAClosedEditorDropsAnEarlierStagedFile) {
  ASSERT_EQ(editor::show_editor("/a.png"), kOk);
  // This clears the ready flag but leaves "/a.png" staged; the tray's open then builds a window
  // and overwrites it with no path.
  editor::on_window_gone("editor");
  host->exists = false;
  editor::open_from_tray();
  editor::editor_ready();
  EXPECT_TRUE(host->emitted.empty());
}

TEST_F(EditorWindow, ReadyWithoutAWindowKeepsTheStagedPath) {
  ASSERT_EQ(editor::show_editor("/a.png"), kOk);
  host->exists = false;
  host->ops.clear();
  editor::editor_ready();
  EXPECT_TRUE(host->ops.empty());
  EXPECT_EQ(editor::staged_path_for_test(), "/a.png");
}

TEST_F(EditorWindow, ABuildFailureIsAnsweredAndNothingIsStaged) {
  host->create_error = "no display";
  // The answer is a fixed prefix plus the host's own error. Staging and the fallback start come
  // after a successful build, so neither has happened.
  EXPECT_EQ(editor::show_editor("/a.png"), Status("创建编辑器窗口失败: no display"));
  EXPECT_EQ(editor::staged_path_for_test(), std::nullopt);
  EXPECT_TRUE(host->delayed.empty());
}

TEST_F(EditorWindow, AFailedForegroundPostStillShowsAndFocuses) {
  host->post_error = "queue closed";
  editor::activate_editor(*host);
  EXPECT_EQ(host->ops, kActivation);
}

TEST_F(EditorWindow, WithoutAShellTheOpenIsAnError) {
  // Dropping the host installed by SetUp makes the open stop at its first check; a Status that
  // holds a value is an error.
  editor::reset_for_test();
  EXPECT_TRUE(editor::show_editor(std::nullopt).has_value());
}

}  // namespace
