#include <gtest/gtest.h>

#include "shell/file_drops.h"

namespace shell {
namespace {

TEST(FileDrops, FileUrisBecomePathsOthersAreSkipped) {
  const std::vector<std::string> uris = {
      "file:///home/u/a%20b.png",      // an encoded space is the URI's, not the name's
      "file:///home/u/a%2520b.png",    // the name holds "%20" itself
      "# a comment line",
      "https://example.com/x.png",
      "file:///home/u/%E5%9B%BE.png",
      "",
      "not a uri",
  };
  EXPECT_EQ(dropped_paths(uris),
            (std::vector<std::string>{"/home/u/a b.png", "/home/u/a%20b.png", "/home/u/图.png"}));
}

}  // namespace
}  // namespace shell
