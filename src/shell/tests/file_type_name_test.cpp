/*
 * Checks the helpers that tie a file name to a file type: giving a name the type's extension,
 * finding the type a name belongs to, and building a glob that takes an extension in any case. The
 * tests share no state, and the globs are run through fnmatch, so what they match is tested as
 * well as how they are spelled.
 */
#include "shell/file_type_name.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

namespace shell {
namespace {

// The first extension in the list is the one given; the others are only accepted, so
// "Vantrix_1.jpeg" keeps its ending while "Vantrix_1.png" becomes ".jpg".
TEST(FileTypeName, NameTakesThePickedTypesExtension) {
  const std::vector<std::string> jpeg = {"jpg", "jpeg"};
  const struct {
    std::string name;
    std::vector<std::string> extensions;
    std::string want;
  } cases[] = {
      {"Vantrix_1.png", jpeg, "Vantrix_1.jpg"},
      {"Vantrix_1.jpeg", jpeg, "Vantrix_1.jpeg"},  // already of the type
      {"Shot.JPG", jpeg, "Shot.JPG"},              // any case
      {"shot", jpeg, "shot.jpg"},                  // none yet
      {"shot.", jpeg, "shot.jpg"},
      {"my.shot.png", {"webp"}, "my.shot.webp"},   // only the last part is the extension
      {".hidden", {"png"}, ".hidden.png"},
      {"", jpeg, ""},
      {"shot.png", {}, "shot.png"},                // a type without extensions
  };
  for (const auto& c : cases) EXPECT_EQ(name_for_type(c.name, c.extensions), c.want) << c.name;
}

// The answer is an index into the types, so "jpeg" gives 1 through the second entry. No match has
// to be nullopt, because 0 already means png. A leading dot starts no extension, hence none for
// ".bmp".
TEST(FileTypeName, TypeFollowsTheNamesExtension) {
  const std::vector<std::vector<std::string>> types = {{"png"}, {"jpg", "jpeg"}, {"webp"}, {"bmp"}};
  EXPECT_EQ(type_of_name("Vantrix_1.png", types), 0u);
  EXPECT_EQ(type_of_name("Vantrix_1.jpeg", types), 1u);
  EXPECT_EQ(type_of_name("a.b.WEBP", types), 2u);
  EXPECT_EQ(type_of_name("shot.gif", types), std::nullopt);
  EXPECT_EQ(type_of_name("shot", types), std::nullopt);
  EXPECT_EQ(type_of_name(".bmp", types), std::nullopt);
}

TEST(FileTypeName, PatternsMatchTheExtensionInAnyCase) {
  const struct {
    std::string extension;
    std::string pattern;
    std::vector<std::string> matched;
    std::vector<std::string> missed;
  } cases[] = {
      {"jpg", "*.[jJ][pP][gG]", {"DSC_0001.JPG", "a.jpg", "Shot.Jpg"}, {"a.jpeg", "a.jpg.txt", "jpg"}},
      {"PNG", "*.[pP][nN][gG]", {"Shot.Png", "a.png"}, {"a.gif"}},
      {"mp4", "*.[mM][pP]4", {"CLIP.MP4"}, {"a.mp3"}},
      {"tar.gz", "*.[tT][aA][rR].[gG][zZ]", {"A.TAR.GZ"}, {"a.tgz"}},
  };
  for (const auto& c : cases) {
    const std::string pattern = any_case_pattern(c.extension);
    EXPECT_EQ(pattern, c.pattern);
    for (const auto& name : c.matched) EXPECT_EQ(fnmatch(pattern.c_str(), name.c_str(), 0), 0) << pattern << " " << name;
    // The glob must cover the whole name including the dot, so "a.jpg.txt" and "jpg" both miss.
    for (const auto& name : c.missed) EXPECT_NE(fnmatch(pattern.c_str(), name.c_str(), 0), 0) << pattern << " " << name;
  }
}

}  // namespace
}  // namespace shell
