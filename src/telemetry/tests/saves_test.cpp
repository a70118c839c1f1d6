/*
 * Checks how a save destination is sorted into folder kinds, using made-up folders so that the
 * result does not depend on the machine.
 */
#include <gtest/gtest.h>

#include "telemetry/saves.h"

using telemetry::classify_save_dir;

// A named folder counts only for files directly in it, so Pictures/trip is "custom", while the
// temporary folder counts at any depth. Letter case does not matter.
TEST(SaveDestination, OnlyTheFolderItselfOrTheTemporaryTree) {
  telemetry::SaveFolders f{"/home/u/Desktop", "/home/u/Videos",    "/home/u/Pictures",
                           "/home/u/Documents", "/home/u/Downloads", "/tmp"};
  struct Case {
    const char* path;
    const char* kind;
  } cases[] = {
      {"/home/u/Pictures/a.png", "pictures"}, {"/HOME/U/PICTURES/a.png", "pictures"},
      {"/home/u/Pictures/trip/a.png", "custom"}, {"/home/u/Desktop/a.png", "desktop"},
      {"/home/u/Videos/r.mp4", "videos"},      {"/home/u/Documents/a.png", "documents"},
      {"/home/u/Downloads/a.png", "downloads"}, {"/tmp/a.png", "temp"},
      {"/tmp/x/y/a.png", "temp"},             {"/tmpfiles/a.png", "custom"},
      {"a.png", "custom"},                    {"/srv/a.png", "custom"},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_save_dir(c.path, f), c.kind) << c.path;
}
