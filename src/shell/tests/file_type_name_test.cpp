#include "shell/file_type_name.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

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

TEST(FileTypeName, TypeFollowsTheNamesExtension) {
  const std::vector<std::vector<std::string>> types = {{"png"}, {"jpg", "jpeg"}, {"webp"}, {"bmp"}};
  EXPECT_EQ(type_of_name("Vantrix_1.png", types), 0u);
  EXPECT_EQ(type_of_name("Vantrix_1.jpeg", types), 1u);
  EXPECT_EQ(type_of_name("a.b.WEBP", types), 2u);
  EXPECT_EQ(type_of_name("shot.gif", types), std::nullopt);
  EXPECT_EQ(type_of_name("shot", types), std::nullopt);
  EXPECT_EQ(type_of_name(".bmp", types), std::nullopt);
}

}  // namespace
}  // namespace shell
